// The template merge of character texts over a message table in another
// language than the program's own, so that the logical letters are seen to
// come from the table.
#include "foundation/picture_template.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/compiler_messages.h"

namespace {

class PictureTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadWords("ja", "nein"); }
  void TearDown() override { LoadWords("", ""); }

  static void LoadWords(const char *yes, const char *no) {
    LoadCompilerMessages([=](int id) {
      if (id == kCompilerMessageBase + 57) return std::string(yes);
      if (id == kCompilerMessageBase + 58) return std::string(no);
      return std::string();
    });
  }

  static std::string Merge(const char *text, const char *pictureTemplate, const char *codes) {
    std::string merged = text;
    ApplyTemplateToText(merged, pictureTemplate, codes);
    return merged;
  }
};

TEST_F(PictureTemplateTest, TextsTakeTheirTemplatesPositions) {
  const struct {
    const char *text, *pictureTemplate, *codes, *merged;
  } cases[] = {
      {"abc", "!!!", nullptr, "ABC"},
      {"a1b2#", "xNa9#", "", "a1b2#"},  // copy positions in either case
      // A literal takes a character's place; with "R" it is inserted.
      {"1234567", "999-9999", "", "123-567"},
      {"1234567", "999-9999", "R", "123-4567"},
      {"1234567", "999-9999", "!R", "123-4567"},
      {"1234567", "999-9999", "MR", "123-567"},  // "R" among the choices is no code
      // A template longer than the text ends with the text, except that
      // literals under "R" still follow its last character.
      {"12", "999-9999", "", "12"},
      {"123", "999-9999", "", "123"},
      {"123", "999-9999", "R", "123-"},
      {"12", "(999)", "R", "(12"},
      // A template shorter than the text ends the text.
      {"abcdef", "!X", nullptr, "Ab"},
      {"abcdef", "X-X", "R", "a-b"},
      {"", "999", "R", ""},
      {"", "(999)", "R", "("},
      // No template leaves the text as it is.
      {"abc", "", "!", "abc"},
      {"abc", nullptr, "R", "abc"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Merge(c.text, c.pictureTemplate, c.codes), c.merged)
        << '"' << c.text << "\" under \"" << (c.pictureTemplate ? c.pictureTemplate : "(null)") << "\" @"
        << (c.codes ? c.codes : "(null)");
}

// "L" keeps a logical letter (true, false, the local yes and no letters) in
// upper case; "Y" shows true and false as the local letters. Anything else,
// and the English letters that are not this table's, become blanks.
TEST_F(PictureTemplateTest, LogicalPositionsUseTheLocalYesAndNoLetters) {
  EXPECT_EQ(Merge("tFjNxy", "LLLLLL", nullptr), "TFJN  ");
  EXPECT_EQ(Merge("tFjNxy", "YYYYYY", nullptr), "JNJN  ");
  EXPECT_EQ(Merge("tt", "L-Y", "R"), "T-J");
}

// Without the words for yes and no the letters stay "T" and "F" rather than
// vanish.
TEST_F(PictureTemplateTest, WithoutLocalWordsTrueAndFalseKeepTheirLetters) {
  LoadWords("", "");
  EXPECT_EQ(Merge("tfyn", "YYYY", nullptr), "TF  ");
  EXPECT_EQ(Merge("tfyn", "LLLL", nullptr), "TF  ");
}

}  // namespace
