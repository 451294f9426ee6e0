/*
 * Checks that a raise leaves the same number and text in the global error state as in the
 * exception it throws, that a type error takes its text from the loaded compiler messages, and
 * that a text can be stored without a throw.
 */
#include "script/compiler/compiler_messages.h"
#include "script/compiler/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

TEST(RuntimeError, RaiseLeavesNumberAndTextAndThrowsThem) {
  // The word is global, so clearing it first ensures that the 167 read below comes from this
  // raise.
  SetErrorWord(0);
  try {
    RaiseErrorText(167, "caption");
    FAIL() << "no exception";
  } catch (const CRuntimeException &e) {
    EXPECT_EQ(e.GetNumber(), 167);
    EXPECT_EQ(e.GetText(), "caption");
    EXPECT_STREQ(e.what(), "run-time error 167:  caption");
  }
  EXPECT_EQ(GetErrorWord(), 167);
  EXPECT_EQ(GetErrorText(), "caption");
  try {
    // RaiseError passes on an empty text, which replaces the "caption" left by the first raise.
    RaiseError(281);
  } catch (const CRuntimeException &e) {
    EXPECT_EQ(e.GetText(), "");
  }
  EXPECT_EQ(GetErrorWord(), 281);
  EXPECT_EQ(GetErrorText(), "");
}

TEST(RuntimeError, TypeErrorCarriesTheCompilerMessage) {
  // Message n is requested under id 20000 + n, so 20136 supplies message 136 and 20001 message 1.
  LoadCompilerMessages([](int id) {
    if (id == 20136) return std::string("Object expected");
    if (id == 20001) return std::string(150, 'x');
    return std::string();
  });
  EXPECT_STREQ(CompilerMessage(136), "Object expected");
  EXPECT_EQ(std::string(CompilerMessage(1)).size(), 99u);  // room for 100 characters
  EXPECT_STREQ(CompilerMessage(161), "");
  EXPECT_STREQ(CompilerMessage(-1), "");
  try {
    RaiseTypeError(136);
    FAIL() << "no exception";
  } catch (const CRuntimeException &e) {
    EXPECT_EQ(e.GetNumber(), 163);
    EXPECT_EQ(e.GetText(), "Object expected");
  }
}

TEST(RuntimeError, SetErrorTextKeepsTextWithoutRaising) {
  EXPECT_EQ(SetErrorText("pending"), "pending");
  EXPECT_EQ(GetErrorText(), "pending");
  // A null pointer is stored as an empty text, so "pending" does not survive it.
  EXPECT_EQ(SetErrorText(nullptr), "");
}
