// The resource source reader: string blocks in the Windows layout, data lists
// as NUL-terminated ANSI texts, bitmaps without their file header, and the
// mistakes it refuses with the line they are on.
#include "platform/resources/compiler/resource_source.h"

#include <gtest/gtest.h>

#include "tests/support/platform/temp_dir.h"

namespace {

// The fixed name "test.vrc" is the prefix of every error message that MistakesNameTheirLine
// expects.
std::vector<CompiledResource> Parse(const std::string &text, const std::string &dir = ".") {
  return ParseResourceSource(text, "test.vrc", dir);
}

// Returns the first match, or null when there is none. The pointer points into the vector, so the
// vector has to outlive it.
const CompiledResource *Find(const std::vector<CompiledResource> &all, uint32_t type, uint32_t name) {
  for (const auto &r : all)
    if (r.type == type && r.name == name) return &r;
  return nullptr;
}

// A string's block is id / 16 + 1 and its slot id % 16, so 17 goes to block 2, slot 1 and 31 to
// block 2, slot 15.
TEST(ResourceSource, StringsFormBlocksOfSixteenCountedUtf16Texts) {
  auto all = Parse("strings {\n  17 \"Ab\"  # id 17: block 2, slot 1\n  31 \"caf\xC3\xA9 \" \"\xE2\x82\xAC\"\n}\n");
  const CompiledResource *block = Find(all, 6, 2);
  ASSERT_NE(block, nullptr);
  std::vector<uint8_t> expected(2, 0);  // slot 0 empty
  expected.insert(expected.end(), {2, 0, 'A', 0, 'b', 0});
  // Slots 2 to 14 have no string, yet each still takes a zero count word.
  for (int slot = 2; slot < 15; ++slot) expected.insert(expected.end(), {0, 0});
  // The two quoted parts join into one text of 6 units. The euro sign is stored as UTF-16 0x20AC,
  // low byte first, not as its code page 1252 byte.
  expected.insert(expected.end(), {6, 0, 'c', 0, 'a', 0, 'f', 0, 0xE9, 0, ' ', 0, 0xAC, 0x20});
  EXPECT_EQ(block->data, expected);
}

TEST(ResourceSource, RcDataHoldsNulTerminatedAnsiTexts) {
  auto all = Parse("rcdata 300 {\n \"Left\"\n \"Caf\xC3\xA9\"\n \"\"\n}\n");
  const CompiledResource *list = Find(all, 10, 300);
  ASSERT_NE(list, nullptr);
  // The explicit length keeps the embedded NULs: 5 bytes for "Left", 5 for the second text and 1
  // for the empty one make 11.
  EXPECT_EQ(std::string(list->data.begin(), list->data.end()), std::string("Left\0Caf\xE9\0\0", 11));
}

TEST(ResourceSource, BitmapDropsTheFileHeader) {
  TempDir dir;
  // "BM" and 12 filler bytes make up the 14-byte file header. The next part has a different
  // filler, so a cut at the wrong place shows.
  std::string bmp = "BM" + std::string(12, '\x01') + std::string(40, '\x02') + "pixels";
  dir.write("p.bmp", bmp);
  auto all = Parse("bitmap 610 \"p.bmp\"\n", dir.path());
  const CompiledResource *bitmap = Find(all, 2, 610);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(std::string(bitmap->data.begin(), bitmap->data.end()), bmp.substr(14));
}

TEST(ResourceSource, EscapesAndJoinedTexts) {
  auto all = Parse("strings { 1 \"a\\n\\\"b\\\\\" \"\\t\" }");
  const CompiledResource *block = Find(all, 6, 1);
  ASSERT_NE(block, nullptr);
  std::u16string text;
  // String 1 sits in slot 1, after the two-byte zero count of slot 0. Its count is therefore at
  // byte 2 and its text starts at byte 4. Low bytes are enough because these characters are all
  // ASCII.
  for (size_t i = 0; i < block->data[2]; ++i) text += char16_t(block->data[4 + 2 * i]);
  EXPECT_EQ(text, u"a\n\"b\\\t");
}

TEST(ResourceSource, MistakesNameTheirLine) {
  struct Case {
    const char *source;
    const char *message;
  } cases[] = {
      {"strings {\n 1 \"a\"\n 1 \"b\"\n}", "test.vrc:3: string 1 defined twice"},
      {"strings {\n 1 \"open\n}", "test.vrc:2: text not closed on its line"},
      {"strings {\n 5 \"\xE4\xB8\xAD\"\n}", "test.vrc:2: text holds a character that code page 1252 lacks"},
      {"\n\ndialogs 5 {}", "test.vrc:3: unknown resource kind 'dialogs'"},
      {"strings { 70000 \"x\" }", "test.vrc:1: bad number '70000' (0 to 65535)"},
      {"strings { 7 \"\" }", "test.vrc:1: string 7 is empty"},
      {"rcdata 4 { \"a\" }\nrcdata 4 { \"b\" }", "test.vrc:2: resource 4 defined twice"},
      {"bitmap 9 \"missing.bmp\"", "test.vrc:1: cannot read a .bmp image from ./missing.bmp"},
      {"strings { 1 \"a\\q\" }", "test.vrc:1: unknown escape \\q"},
  };
  for (const auto &c : cases) {
    try {
      Parse(c.source);
      ADD_FAILURE() << "accepted: " << c.source;
    } catch (const ResourceSourceError &e) {
      // The whole message is compared, so a change of wording or of line counting fails here.
      EXPECT_EQ(std::string(e.what()), c.message) << c.source;
    }
  }
}

}  // namespace
