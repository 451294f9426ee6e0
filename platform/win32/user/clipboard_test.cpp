/*
 * Checks the process clipboard through its public calls: conversion among the three text formats,
 * listing order, registered names, and what happens when it is closed or empty. Most tests put one
 * block in with SetOnly and fetch it with Read, each of which opens and closes the clipboard
 * itself, so neither is called while a test holds it open. The clipboard outlives a single test,
 * so the fixture empties it after each one.
 */
#include "platform/win32/user/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/kernel/global_memory.h"

namespace {

HGLOBAL BlockOf(const std::string &bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// Copies the whole block by its GlobalSize, so comparisons cover the ending NUL and any zero bytes
// inside. A null handle gives a marker text, which makes a missing format show up as a plain
// mismatch.
std::string BytesOf(HANDLE block) {
  if (!block) return "<none>";
  const char *bytes = static_cast<const char *>(GlobalLock(block));
  std::string copy(bytes, GlobalSize(block));
  GlobalUnlock(block);
  return copy;
}

// Sets one format alone and closes the clipboard again.
void SetOnly(UINT format, const std::string &bytes) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Emptying first leaves the new block as the only possible source for a conversion.
  EmptyClipboard();
  // From here the clipboard owns the block, so the tests do not free it.
  ASSERT_NE(SetClipboardData(format, BlockOf(bytes)), nullptr);
  CloseClipboard();
}

std::string Read(UINT format) {
  EXPECT_TRUE(OpenClipboard(nullptr));
  // The block stays the clipboard's, so its bytes are copied out before closing.
  std::string bytes = BytesOf(GetClipboardData(format));
  CloseClipboard();
  return bytes;
}

class Clipboard : public ::testing::Test {
 protected:
  void TearDown() override {
    // EmptyClipboard fails unless the clipboard is open.
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
  }
};

// "Grüße" in each text format, NUL-ended.
const std::string kAnsiGreeting("Gr\xFC\xDF" "e", 6);
// The ü is FC in code page 1252 but 81 in 437, and ß is DF against E1. The literal is split before
// the e, which would otherwise be read as another hex digit.
const std::string kOemGreeting("Gr\x81\xE1" "e", 6);
// The length is given because the zero bytes would end the string early: six units of two bytes
// make 12.
const std::string kWideGreeting("G\0r\0\xFC\0\xDF\0e\0\0\0", 12);

TEST_F(Clipboard, EachTextFormatIsMadeFromTheOneSet) {
  struct Case {
    UINT set;
    std::string bytes;
  };
  const Case cases[] = {{CF_TEXT, kAnsiGreeting}, {CF_OEMTEXT, kOemGreeting}, {CF_UNICODETEXT, kWideGreeting}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    SetOnly(c.set, c.bytes);
    EXPECT_EQ(Read(CF_TEXT), kAnsiGreeting);
    EXPECT_EQ(Read(CF_OEMTEXT), kOemGreeting);
    EXPECT_EQ(Read(CF_UNICODETEXT), kWideGreeting);
    EXPECT_EQ(Read(c.set), c.bytes);  // the block set is handed back as it was
  }
}

TEST_F(Clipboard, ATextSetLaterReplacesWhatWasMadeAndFormatsListInOrder) {
  SetOnly(CF_TEXT, std::string("old", 4));
  // This read has the OEM text made from CF_TEXT, so the later set has a made block to replace.
  EXPECT_EQ(Read(CF_OEMTEXT), std::string("old", 4));
  ASSERT_TRUE(OpenClipboard(nullptr));
  const UINT form = RegisterClipboardFormatA("Forms Object");
  SetClipboardData(form, BlockOf("xyz"));
  SetClipboardData(CF_OEMTEXT, BlockOf(std::string("new", 4)));
  std::vector<UINT> listed;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) listed.push_back(f);
  // CF_OEMTEXT comes after the registered format because it counts from when it was set, not from
  // when it was first made; CF_UNICODETEXT is last as it can only be made.
  EXPECT_EQ(listed, (std::vector<UINT>{CF_TEXT, form, CF_OEMTEXT, CF_UNICODETEXT}));
  EXPECT_EQ(CountClipboardFormats(), 4);
  CloseClipboard();
  EXPECT_EQ(Read(CF_OEMTEXT), std::string("new", 4));
  EXPECT_EQ(Read(CF_TEXT), std::string("old", 4));  // set, so not made
  EXPECT_EQ(EnumClipboardFormats(0), 0u);             // closed
}

TEST_F(Clipboard, ATextBlockWithoutItsNulIsReadToItsEnd) {
  SetOnly(CF_TEXT, "abc");
  // Three characters and an added NUL give four units, 8 bytes.
  EXPECT_EQ(Read(CF_UNICODETEXT), std::string("a\0b\0c\0\0\0", 8));
  SetOnly(CF_UNICODETEXT, std::string("a\0b", 3));  // an odd last byte is no unit
  EXPECT_EQ(Read(CF_TEXT), std::string("a", 2));
}

TEST_F(Clipboard, RegisteredNamesMatchWithoutRegardToCase) {
  const UINT form = RegisterClipboardFormatA("CF_VELMO_FORM_CONTROL");
  EXPECT_GE(form, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("cf_velmo_form_control"), form);
  EXPECT_NE(RegisterClipboardFormatA("CF_VELMO_REPORT_CONTROL"), form);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  char name[64];
  EXPECT_EQ(GetClipboardFormatNameA(form, name, sizeof name), 21);
  EXPECT_STREQ(name, "CF_VELMO_FORM_CONTROL");
  // Room for 6 takes five characters and the NUL.
  EXPECT_EQ(GetClipboardFormatNameA(form, name, 6), 5);
  EXPECT_STREQ(name, "CF_VE");
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
  // Window messages take their numbers from the same table.
  const UINT message = RegisterWindowMessageA("VBX_KORALOBJECT");
  EXPECT_GE(message, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("vbx_koralobject"), message);
  EXPECT_EQ(RegisterClipboardFormatA("VBX_KORALOBJECT"), message);
}

TEST_F(Clipboard, CallsOutsideAnOpenClipboardFailAndNothingIsAvailableAfterEmpty) {
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_FALSE(EmptyClipboard());
  SetOnly(CF_TEXT, std::string("x", 2));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  for (UINT format : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) EXPECT_FALSE(IsClipboardFormatAvailable(format));
}

}  // namespace
