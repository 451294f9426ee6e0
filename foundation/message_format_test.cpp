/*
 * Checks the message formatter by comparing whole output texts, first for plain formats, which go
 * straight to the printf formatter, then for positional ones, which are rearranged or fall back to
 * the given order. The last test takes its formats from a real resource library, which has to be
 * loaded and set before any text is asked for.
 */
#include "foundation/message_format.h"

#include <gtest/gtest.h>

#include "foundation/resource_library.h"
#include "platform/win32/kernel/module.h"

namespace {

TEST(MessageFormat, FormatsLikePrintf) {
  EXPECT_EQ(FormatMessageText("%s has %d rows (%5.2f%%)", "T", 12, 37.5), "T has 12 rows (37.50%)");
  EXPECT_EQ(FormatMessageText("100%% done"), "100% done");
}

TEST(MessageFormat, PositionalArgumentsTakeTheirPlaces) {
  // The arguments come in position order, whatever order the text wants.
  EXPECT_EQ(FormatMessageText("%2$s is %1$d", 5, "x"), "x is 5");
  // The doubled percent sign lies between two conversions, so the rearranging path has to reduce
  // it to one itself.
  EXPECT_EQ(FormatMessageText("%2$s%%%1$d", 5, "x"), "x%5");
  // Both conversions share one argument, which is read from the list only once.
  EXPECT_EQ(FormatMessageText("%1$s and %1$s", "same"), "same and same");
  // 2.25 is exact in binary, so one decimal is a tie, and the even digit gives 2.2.
  EXPECT_EQ(FormatMessageText("%2$s %1$.1f %3$Lf", 2.25, "v", 1.5L), "v 2.2 1.500000");
  EXPECT_EQ(FormatMessageText("%2$s %1$I64d", 1234567890123LL, "big"), "big 1234567890123");
  // A "*" width takes the argument just before its conversion's.
  EXPECT_EQ(FormatMessageText("[%2$*d] %1$s", "tail", 5, 42), "[   42] tail");
  // Text with percent signs in it goes in as it is.
  EXPECT_EQ(FormatMessageText("%2$s=%1$s", "50%%", "rate"), "rate=50%%");
}

TEST(MessageFormat, PositionsThatCannotBeRearrangedKeepTheGivenOrder) {
  // Position 3 follows 1 directly, so the positions are dropped and the format runs as "%s %s".
  EXPECT_EQ(FormatMessageText("%1$s %3$s", "a", "b"), "a b");  // a gap
  std::string format;
  // The positions run from 33 down to 1, so rearranging would print the letters backwards. The
  // arguments count as 33 x 4 = 132 bytes, under the 256 limit, which leaves the number of
  // conversions as the sole reason to fall back.
  for (int i = 33; i >= 1; --i) format += "%" + std::to_string(i) + "$c";
  std::string text = FormatMessageText(format.c_str(), 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l',
                                       'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 'A', 'B',
                                       'C', 'D', 'E', 'F', 'G');
  EXPECT_EQ(text, "abcdefghijklmnopqrstuvwxyzABCDEFG");  // more than 32 conversions
}

TEST(MessageFormat, ResourceTexts) {
  HMODULE library = LoadLibraryA("VELM0009.DLL");
  ASSERT_NE(library, nullptr);
  SetResourceModule(library);
  EXPECT_EQ(FormatResourceText(20504, 3, 9, "T"), "Waiting for records 3 to 9 of T to be unlocked. Retrying...");
  CString text;
  LoadResourceCString(text, 20575);
  EXPECT_STREQ(text, "Save Changes");
  // The module is unset before its library is freed, so that later lookups do not use a stale
  // handle.
  SetResourceModule(nullptr);
  FreeLibrary(library);
}

}  // namespace
