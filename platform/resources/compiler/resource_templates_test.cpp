// The template kinds of the resource source: menu and accelerator bytes,
// icon and cursor groups split from their files, named types, and the
// mistakes each kind refuses with its line.
#include "platform/resources/compiler/resource_templates.h"

#include <gtest/gtest.h>

#include "platform/resources/compiler/resource_image_writer.h"
#include "platform/resources/compiler/resource_source.h"
#include "platform/win32/kernel/resource_image.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// The tests feed small hand-made input to the compiler and compare what comes back with bytes or
// messages written out by hand. Menu and named-type sources go through ParseResourceSource, while
// icon and cursor files are built in memory and go straight to IconGroupFromFile. This helper
// gives menu texts as the compiler must store them, low byte first and closed by a zero unit: "P"
// becomes 50 00 00 00.
std::vector<uint8_t> Utf16Bytes(const std::u16string &text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) bytes.insert(bytes.end(), {uint8_t(unit & 0xFF), uint8_t(unit >> 8)});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

TEST(ResourceTemplates, MenuItemsEndEachLevel) {
  auto all = ParseResourceSource(
      "menu 5 { popup \"P\" grayed { item 7 \"A\" checked separator 9 separator } item 8 \"B\" }", "t.vrc", ".");
  ASSERT_EQ(all.size(), 1u);
  // A popup has no id, so its text follows the flags directly: 0x10 for popup plus 0x01 for
  // grayed.
  std::vector<uint8_t> expected = {0, 0, 0, 0, 0x11, 0};  // header; popup, grayed
  auto add = [&expected](std::vector<uint8_t> more) { expected.insert(expected.end(), more.begin(), more.end()); };
  add(Utf16Bytes(u"P"));
  add({0x08, 0, 7, 0});  // checked item 7
  add(Utf16Bytes(u"A"));
  add({0, 0x08, 9, 0, 0, 0});  // separator 9 says it is one
  // 0x80 marks the last entry of a level. The popup itself lacks it because item 8 follows at the
  // same level.
  add({0x80, 0, 0, 0, 0, 0});  // separator, last of the popup
  add({0x80, 0, 8, 0});        // last of the menu
  add(Utf16Bytes(u"B"));
  EXPECT_EQ(all[0].type, 4u);
  EXPECT_EQ(all[0].data, expected);
}

TEST(ResourceTemplates, IconAndCursorFilesSplitIntoImagesAndGroups) {
  // One 2x2 picture: a BITMAPINFOHEADER (height doubled) and some bits.
  std::string dib(40, '\0');
  dib[0] = 40, dib[4] = 2, dib[8] = 4, dib[12] = 1, dib[14] = 1;
  // Two 4-byte colours, then colour bits and mask, each two rows padded to 4 bytes, bring dib to
  // 64 bytes.
  dib += std::string(8 + 16, '\x5A');
  // The 6-byte header and one 16-byte entry put the picture at offset 22. b4 and b6 are planes and
  // bits per pixel in an icon, but the hot spot's x and y in a cursor.
  auto file = [&dib](uint16_t type, uint8_t b4, uint8_t b6) {
    std::string f = {0, 0, char(type), 0, 1, 0, 2, 2, 0, 0, char(b4), 0, char(b6), 0};
    uint32_t size = uint32_t(dib.size());
    for (uint32_t v : {size, uint32_t(22)})
      for (int i = 0; i < 4; ++i) f += char(v >> (8 * i));
    return f + dib;
  };
  IconGroup icon = IconGroupFromFile(file(1, 1, 1), false, 4);
  ASSERT_EQ(icon.images.size(), 1u);
  EXPECT_EQ(std::string(icon.images[0].begin(), icon.images[0].end()), dib);
  // The group entry ends in a 2-byte image id, the 4 passed in, where the file entry has its
  // 4-byte offset.
  std::vector<uint8_t> group = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 1, 0, uint8_t(dib.size()), 0, 0, 0, 4, 0};
  EXPECT_EQ(icon.group, group);

  IconGroup cursor = IconGroupFromFile(file(2, 1, 0), true, 9);  // hot spot (1, 0)
  ASSERT_EQ(cursor.images.size(), 1u);
  EXPECT_EQ(std::string(cursor.images[0].begin(), cursor.images[0].begin() + 4), std::string("\1\0\0\0", 4));
  // Cursor groups store width and a doubled height as 2-byte values. The bit count is the DIB's 1,
  // not the 0 of the file entry, and the size is 64 + 4 because the hot spot precedes the image.
  std::vector<uint8_t> cursorGroup = {0, 0, 2, 0, 1, 0, 2, 0, 4, 0, 1, 0, 1, 0, uint8_t(dib.size() + 4), 0, 0, 0,
                                      9, 0};
  EXPECT_EQ(cursor.group, cursorGroup);

  EXPECT_THROW(IconGroupFromFile(file(2, 1, 0), false, 1), std::runtime_error);  // a cursor file as an icon
  // The cut leaves 18 of the 64 picture bytes the entry promises.
  EXPECT_THROW(IconGroupFromFile(file(1, 1, 1).substr(0, 40), false, 1), std::runtime_error);
}

TEST(ResourceTemplates, NamedTypesGetTheirTextInTheImage) {
  TempDir dir;
  dir.write("d.bin", "xyz");
  auto all = ParseResourceSource("binary 3 \"d.bin\"\nrcdata 3 { \"a\" }", "t.vrc", dir.path());
  std::vector<uint8_t> image = BuildResourceImage(all, 9);
  auto *entries = reinterpret_cast<const ResourceImageEntry *>(image.data() + sizeof(ResourceImageHeader));
  EXPECT_EQ(entries[0].type, 10u);  // ordinal types first
  // This must stop the test on failure, since the next line uses the remaining bits as an offset
  // from the image start.
  ASSERT_TRUE(entries[1].type & kResourceNameIsText);
  EXPECT_STREQ(reinterpret_cast<const char *>(image.data() + (entries[1].type & ~kResourceNameIsText)), "BINARY");
  EXPECT_EQ(std::string(image.begin() + entries[1].offset, image.begin() + entries[1].offset + 3), "xyz");
}

TEST(ResourceTemplates, MistakesNameTheirLine) {
  struct Case {
    const char *source;
    const char *message;
  } cases[] = {
      {"dialog 1 0 0 10 10 {\n caption \"x\"\n}", "t.vrc:1: dialog 1 has no font"},
      {"dialog 1 0 0 10 10 {\n font 8 \"F\"\n colour 3\n}", "t.vrc:3: unknown dialog clause 'colour'"},
      {"dialog 1 0 0 40000 10 { font 8 \"F\" }", "t.vrc:1: width above 32767"},
      {"dialog 1 0 0 1 1 { font 8 \"F\"\n control 1 \"EDIT\" \"\" 0 0 1 1 0 data { 256 } }",
       "t.vrc:2: creation data bytes are 0 to 255"},
      {"menu 2 {\n}", "t.vrc:1: menu 2 has no items"},
      {"menu 2 {\n popup \"P\" { }\n}", "t.vrc:2: a popup needs items"},
      {"menu 2 { item 1 \"a\"\n bar }", "t.vrc:2: unknown menu entry 'bar'"},
      {"accelerators 3 {\n 1 \"ab\" virtkey\n}", "t.vrc:2: an accelerator's key text is one character"},
      {"accelerators 3 {\n 1 \"a\" ctrl\n}", "t.vrc:2: shift, ctrl and alt need virtkey"},
      {"accelerators 3 { }", "t.vrc:1: accelerator table 3 is empty"},
      {"icon 4 \"none.ico\"", "t.vrc:1: cannot read an icon from ./none.ico"},
      {"binary 5 \"none.bin\"\n", "t.vrc:1: cannot read data from ./none.bin"},
      {"dialog 1 0 0 1 1 { style 0x100000000 }", "t.vrc:1: bad number '0x100000000'"},
  };
  for (const auto &c : cases) {
    try {
      ParseResourceSource(c.source, "t.vrc", ".");
      ADD_FAILURE() << "accepted: " << c.source;
    } catch (const ResourceSourceError &e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.source;
    }
  }
}

}  // namespace
