// The output devices' text helpers: thousands separators and the function
// keys' texts.
#include "script/vm/output_devices.h"

#include <gtest/gtest.h>

#include <string>

#include "script/vm/function_keys.h"

namespace {

TEST(InsertThousandsSeparators, GroupsOfThreeFromTheEnd) {
  struct Case {
    const char *text;
    const char *grouped;
  } cases[] = {{"1234567", "1,234,567"}, {"123", "123"}, {"1234", "1,234"}, {"123456", "123,456"}, {"", ""}};
  // The expected texts hold while the settings' separator is a comma; the test does not set it.
  for (const Case &c : cases) {
    std::string text = c.text;
    InsertThousandsSeparators(text);
    EXPECT_EQ(text, c.grouped) << c.text;
  }
  // A text longer than the old 255-character work buffer.
  std::string digits(300, '9');
  InsertThousandsSeparators(digits);
  // 300 digits make 100 groups, with 99 separators between them.
  EXPECT_EQ(digits.size(), 300u + 99u);
  EXPECT_EQ(digits.substr(0, 5), "999,9");
  EXPECT_EQ(digits.substr(digits.size() - 4), ",999");
}

TEST(FunctionKeys, StartUpGivesF1HelpAndEmptiesF2ToF9) {
  // These slots get a text first, to show which ones the defaults overwrite: slot 1 must come out
  // empty, while 9 and 25 must keep theirs.
  for (int slot : {1, 9, 15, 25}) SetFunctionKeyText(slot, "kept?");
  LoadDefaultFunctionKeys();
  EXPECT_EQ(FunctionKeyText(0), "help;");
  EXPECT_EQ(FunctionKeyText(1), "");
  EXPECT_EQ(FunctionKeyText(9), "kept?");
  EXPECT_EQ(FunctionKeyText(25), "kept?");
  EXPECT_EQ(FunctionKeyText(30), "");
  // The defaults leave these slots alone, so the test empties them itself and no "kept?" stays
  // behind for later tests.
  for (int slot : {9, 15, 25}) SetFunctionKeyText(slot, "");
}

}  // namespace
