// Values as a form shows them: by class, under a template and function
// codes, with the DATE format left as it was.
#include "forms/display_format.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/compiler_messages.h"
#include "foundation/dates.h"
#include "foundation/foundation_test_support.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Checks display texts by class of value, and that formatting leaves the DATE format alone. The
// fixture saves the runtime settings and loads the message texts before each test, then empties
// the messages and restores the settings, since both are shared by the whole process. The tests
// format through Shown, which returns the text and can pass on the width answered; the error case
// calls the formatter directly.
class DisplayFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetRuntimeSettings();
    LoadCompilerMessages([](int id) { return std::string(LoadResString(id)); });
  }
  void TearDown() override {
    LoadCompilerMessages([](int) { return std::string(); });
    GetRuntimeSettings() = saved_;
  }

  static std::string Shown(const CVar &value, const char *pictureTemplate = nullptr, const char *codes = nullptr,
                           int flags = 0, int *answer = nullptr) {
    std::string text;
    const int width = FormatValueForDisplay(pictureTemplate, codes, flags, value, text);
    if (answer) *answer = width;
    return text;
  }

  RuntimeSettings saved_;
  // As a member it exists before SetUp reads the message strings and lasts until after TearDown.
  ScopedResourceLibrary library_;
};

TEST_F(DisplayFormatTest, LogicalsShowAsWordsOrOneBlank) {
  ScopedCell value;
  CVar::SetLogical(*value, 1);
  EXPECT_EQ(Shown(*value), "true");
  CVar::SetLogical(*value, 0);
  EXPECT_EQ(Shown(*value), "false");
  CVar::SetTag(*value, TAG_NULL);
  EXPECT_EQ(Shown(*value), " ");
  // A null and a blank logical reach the same single space through different branches.
  CVar::SetBlank(*value, TAG_BLANK_LOGICAL, 0);
  EXPECT_EQ(Shown(*value), " ");
}

TEST_F(DisplayFormatTest, TextIsCutAtTheScrollWidthOnlyWhenAsked) {
  ScopedCell value;
  CVar::SetStringRef(*value, "abcdef", 6);
  // Starts at a value the formatter does not answer here, so the checks show that it was written.
  int answer = -1;
  EXPECT_EQ(Shown(*value, nullptr, "S3", kDisplayCutAtScrollWidth, &answer), "abc");
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(Shown(*value, "", "!", 0, &answer), "ABCDEF");  // an empty template is none
  EXPECT_EQ(answer, 0);
}

TEST_F(DisplayFormatTest, NumbersKeepTheirTemplateUnderE) {
  ScopedCell value;
  CVar::SetFloat(*value, 1234.5L);
  EXPECT_EQ(Shown(*value, "9,999.99"), "1,234.50");
  // Compared with the text without the code, so the test holds whatever that text is.
  EXPECT_EQ(Shown(*value, "9,999.99", "E"), Shown(*value, "9,999.99"));
}

TEST_F(DisplayFormatTest, CodeELeavesTheDateFormatAsItWas) {
  // Fixed at 0 so that it differs from the format code E sets, whatever the settings held before.
  GetRuntimeSettings().dateFormat = 0;
  ScopedCell value;
  CVar::SetDateConst(*value, DayNumberFromParts(2000, 1, 15, false));
  const std::string plain = Shown(*value);
  const std::string underE = Shown(*value, nullptr, "E");
  EXPECT_NE(plain, underE);
  EXPECT_EQ(GetRuntimeSettings().dateFormat, 0);
  // Formatting once more shows that the restored setting also takes effect.
  EXPECT_EQ(Shown(*value), plain);
}

TEST_F(DisplayFormatTest, ValuesWithoutADisplayAreDescribedOrRefused) {
  ScopedCell value;
  CVar::SetPointerPair(*value, nullptr, nullptr);
  EXPECT_EQ(Shown(*value), CompilerMessage(138));
  // The cell is released before its tag is overwritten, while the tag still tells what it holds.
  CVar::Release(*value);
  CVar::SetTag(*value, TAG_BLANK);
  std::string text;
  EXPECT_EQ(RaisedError([&] { FormatValueForDisplay(nullptr, nullptr, 0, *value, text); }), 188);
  // The error left the formatter early, so this checks the restore on that path too.
  EXPECT_EQ(GetRuntimeSettings().dateFormat, saved_.dateFormat);
}

}  // namespace
