// The window layer's resources end to end: the fixture source compiled by
// the build into VRCFIXT.DLL, read back through the loaders (menus,
// accelerators, icons, cursors, bitmaps, named types) and the dialog
// template reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resources/compiler/resource_source.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/accelerator.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/dialog_template.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/menu.h"

namespace {

std::string TestData() { return std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/platform/resources/testdata"; }

class ResourceLoaders : public ::testing::Test {
 protected:
  void SetUp() override { library = LoadLibraryA("VRCFIXT"); ASSERT_NE(library, nullptr); }
  void TearDown() override { FreeLibrary(library); }

  std::vector<BYTE> Bytes(LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(library, name, type);
    if (!found) return {};
    auto *data = static_cast<const BYTE *>(LockResource(LoadResource(library, found)));
    return std::vector<BYTE>(data, data + SizeofResource(library, found));
  }

  HMODULE library = nullptr;
};

std::string HexDump(const std::vector<BYTE> &bytes) {
  std::string out;
  char cell[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(cell, sizeof cell, "%02x", bytes[i]);
    out += cell;
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
  }
  return out;
}

// Offsets and values as the reading rules of a template expect them: header
// fields, the font after the title, each item on a 4-byte boundary, class
// ordinals, a title ordinal, and creation data.
TEST_F(ResourceLoaders, DialogTemplateIsTheStandardBinaryLayout) {
  std::vector<BYTE> bytes = Bytes(MAKEINTRESOURCEA(200), RT_DIALOG);
  const char *golden =
      "c0 00 c8 80 00 00 00 00 03 00 0a 00 14 00 b4 00\n"  // style | DS_SETFONT, exstyle, 3 items, x y cx cy
      "5a 00 ff ff 2c 01 00 00 46 00 69 00 78 00 74 00\n"  // cy, menu ordinal 300, class "", title "Fixture"
      "75 00 72 00 65 00 00 00 08 00 4d 00 53 00 20 00\n"  // font 8 "MS Sans Serif"
      "53 00 61 00 6e 00 73 00 20 00 53 00 65 00 72 00\n"
      "69 00 66 00 00 00 00 00 03 00 00 50 00 00 00 00\n"  // pad to 4; item 1: style, exstyle
      "08 00 08 00 20 00 20 00 65 00 ff ff 82 00 ff ff\n"  // x y cx cy id 101, STATIC ordinal, title ordinal
      "bc 02 00 00 01 00 01 50 00 00 00 00 78 00 08 00\n"  // 700, no data; item 2
      "32 00 0e 00 01 00 ff ff 80 00 26 00 4f 00 4b 00\n"  // BUTTON ordinal, "&OK"
      "00 00 00 00 00 00 a0 50 00 02 00 00 08 00 30 00\n"  // no data, pad; item 3, exstyle 0x200
      "a4 00 22 00 66 00 56 00 65 00 6c 00 6d 00 6f 00\n"  // class "VelmoGrid"
      "47 00 72 00 69 00 64 00 00 00 00 00 03 00 01 02\n"  // title "", 3 bytes of data
      "03 00 00 00\n";
  EXPECT_EQ(HexDump(bytes), std::string(golden));

  auto parsed = ParseDialogTemplate(bytes.data(), bytes.size());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->style, 0x80C800C0u);
  EXPECT_EQ(parsed->menu, (DialogTemplateName{true, 300, u""}));
  EXPECT_EQ(parsed->title, u"Fixture");
  EXPECT_EQ(parsed->pointSize, 8);
  EXPECT_EQ(parsed->face, u"MS Sans Serif");
  EXPECT_EQ(parsed->headerSize, 0x48u);
  EXPECT_EQ(parsed->itemsEnd, bytes.size());
  ASSERT_EQ(parsed->items.size(), 3u);
  EXPECT_EQ(parsed->items[0].windowClass, (DialogTemplateName{true, 0x82, u""}));
  EXPECT_EQ(parsed->items[0].title, (DialogTemplateName{true, 700, u""}));
  EXPECT_EQ(parsed->items[1].title.text, u"&OK");
  EXPECT_EQ(parsed->items[1].offset, 0x64u);
  EXPECT_EQ(parsed->items[2].windowClass.text, u"VelmoGrid");
  EXPECT_EQ(parsed->items[2].exStyle, 0x200u);
  EXPECT_EQ(parsed->items[2].creationData, (std::vector<BYTE>{1, 2, 3}));
  // Written back, the template is the compiler's bytes again (dialogs laid
  // out in code go through this writer).
  const std::vector<BYTE> written = WriteDialogTemplate(*parsed);
  EXPECT_EQ(bytes, written);

  // Cut anywhere inside, the template is refused rather than read past.
  for (size_t size = 0; size + 4 <= bytes.size(); ++size)
    EXPECT_FALSE(ParseDialogTemplate(bytes.data(), size)) << size;
}

// The library holds what the compiler makes of the same source.
TEST_F(ResourceLoaders, LibraryHoldsTheCompiledSource) {
  std::ifstream in(TestData() + "/fixture.vrc");
  std::stringstream text;
  text << in.rdbuf();
  for (const CompiledResource &r : ParseResourceSource(text.str(), "fixture.vrc", TestData())) {
    LPCSTR type = r.typeName.empty() ? MAKEINTRESOURCEA(r.type) : r.typeName.c_str();
    EXPECT_EQ(Bytes(MAKEINTRESOURCEA(r.name), type), r.data) << r.type << "/" << r.name;
  }
}

// Each string comes back in code page 1252, whether its characters are
// ASCII, the 0x80-0x9F replacements or Latin-1.
TEST_F(ResourceLoaders, LoadStringGivesTheTextInTheAnsiCodePage) {
  struct Case {
    UINT id;
    const char *text;
  };
  for (const Case &c : {Case{1, "Fixture"}, Case{2, "Caf\xE9 \x80\x82 \xFF"}}) {
    char buffer[32];
    EXPECT_EQ(LoadStringA(library, c.id, buffer, sizeof buffer), int(std::strlen(c.text))) << c.id;
    EXPECT_STREQ(buffer, c.text) << c.id;
  }
}

struct MenuRow {
  int depth;
  std::string text;
  UINT id;  // 0xFFFFFFFF for a popup
  UINT state;
  bool operator==(const MenuRow &) const = default;
};

void WalkMenu(HMENU menu, int depth, std::vector<MenuRow> &rows) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64];
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    rows.push_back({depth, text, GetMenuItemID(menu, i), GetMenuState(menu, UINT(i), MF_BYPOSITION)});
    if (HMENU popup = GetSubMenu(menu, i)) WalkMenu(popup, depth + 1, rows);
  }
}

TEST_F(ResourceLoaders, LoadMenuGivesTheItemTable) {
  HMENU menu = LoadMenuA(library, MAKEINTRESOURCEA(300));
  ASSERT_NE(menu, nullptr);
  std::vector<MenuRow> rows;
  WalkMenu(menu, 0, rows);
  const std::vector<MenuRow> expected = {
      {0, "&File", 0xFFFFFFFF, MF_POPUP | 3 << 8},
      {1, "&Open...\tCtrl+O", 2015, 0},
      {1, "", 0, MF_SEPARATOR},
      {1, "E&xit", 2016, MF_GRAYED},
      {0, "&View", 0xFFFFFFFF, MF_POPUP | 2 << 8},
      {1, "&Status bar", 2020, MF_CHECKED},
      {1, "&Zoom", 0xFFFFFFFF, MF_POPUP | 1 << 8},
      {2, "&In", 2021, 0},
      {0, "&Help", 2030, MF_HELP},
  };
  EXPECT_EQ(rows, expected);
  char text[8];
  EXPECT_EQ(GetMenuStringA(menu, 2021, text, sizeof text, MF_BYCOMMAND), 3);  // found inside popups
  EXPECT_STREQ(text, "&In");
  EXPECT_EQ(GetMenuState(menu, 9999, MF_BYCOMMAND), 0xFFFFFFFFu);

  HMENU view = GetSubMenu(menu, 1);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(view));  // popups go with their menu
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
}

TEST(MenuTemplates, BrokenTemplatesAreRefused) {
  std::vector<BYTE> version1 = {1, 0, 0, 0, 0x80, 0, 1, 0, 'A', 0, 0, 0};
  std::vector<BYTE> tooDeep = {0, 0, 0, 0};
  for (int depth = 0; depth < 40; ++depth) tooDeep.insert(tooDeep.end(), {0x90, 0, 'P', 0, 0, 0});
  tooDeep.insert(tooDeep.end(), {0x80, 0, 1, 0, 0, 0});
  for (const auto *bytes : {&version1, &tooDeep}) {
    SetLastError(0);
    EXPECT_EQ(LoadMenuIndirectA(bytes->data()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  }
  std::vector<BYTE> good = {0, 0, 0, 0, 0x80, 0, 7, 0, 'A', 0, 0, 0};
  HMENU menu = LoadMenuIndirectA(good.data());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemID(menu, 0), 7u);
  DestroyMenu(menu);
}

TEST_F(ResourceLoaders, LoadAcceleratorsGivesTheKeyTable) {
  HACCEL table = LoadAcceleratorsA(library, MAKEINTRESOURCEA(300));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 4);
  ACCEL entries[4];
  ASSERT_EQ(CopyAcceleratorTableA(table, entries, 4), 4);
  struct Row {
    BYTE flags;
    WORD key;
    WORD command;
  } expected[] = {
      {FVIRTKEY | FCONTROL, 'O', 2015},
      {FVIRTKEY | FALT, 0x73, 2016},  // a number stays as it is (F4, not "S")
      {FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL, 'S', 2020},  // a letter is its upper-case key
      {0, 'h', 2030},                                         // a character keeps its case
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].fVirt, expected[i].flags) << i;
    EXPECT_EQ(entries[i].key, expected[i].key) << i;
    EXPECT_EQ(entries[i].cmd, expected[i].command) << i;
  }
  EXPECT_EQ(CopyAcceleratorTableA(table, entries, 2), 2);
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ACCEL_HANDLE));
}

TEST_F(ResourceLoaders, IconsCursorsAndBitmaps) {
  // The group's 32-pixel image is chosen: left half red, right half masked.
  HICON icon = LoadIconA(library, MAKEINTRESOURCEA(700));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(library, MAKEINTRESOURCEA(700)), icon);  // shared
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP surface = CreateBitmap(40, 40, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, surface);
  RECT all{0, 0, 40, 40};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &all, blue);
  ASSERT_TRUE(DrawIcon(dc, 0, 0, icon));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 31, 31), RGB(0, 0, 255));  // transparent
  EXPECT_EQ(GetPixel(dc, 35, 3), RGB(0, 0, 255));   // outside the 32-pixel image

  HCURSOR cursor = LoadCursorA(library, MAKEINTRESOURCEA(701));
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(LoadCursorA(library, MAKEINTRESOURCEA(701)), cursor);
  CursorShape shape;
  ASSERT_TRUE(GetCursorShape(cursor, &shape));
  EXPECT_EQ(shape.hotSpot.x, 3);
  EXPECT_EQ(shape.hotSpot.y, 5);
  EXPECT_EQ(shape.size.cx, 32);
  ASSERT_EQ(shape.xorPlane.size(), 32u * 4);
  EXPECT_EQ(shape.xorPlane[0], 0x80);           // the diagonal, top row first
  EXPECT_EQ(shape.xorPlane[4 * 9 + 1], 0x40);
  EXPECT_EQ(shape.andPlane[4 * 9 + 1], 0xBF);

  HBITMAP bitmap = LoadBitmapA(library, MAKEINTRESOURCEA(702));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info;
  ASSERT_EQ(GetObject(bitmap, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 16);

  // A name the module lacks, and a name that exists under another type.
  LPCSTR missing = MAKEINTRESOURCEA(999), dialog = MAKEINTRESOURCEA(200);
  const std::vector<std::pair<const char *, bool (*)(HMODULE, LPCSTR)>> loaders = {
      {"icon", [](HMODULE m, LPCSTR n) { return LoadIconA(m, n) != nullptr; }},
      {"cursor", [](HMODULE m, LPCSTR n) { return LoadCursorA(m, n) != nullptr; }},
      {"bitmap", [](HMODULE m, LPCSTR n) { return LoadBitmapA(m, n) != nullptr; }},
      {"menu", [](HMODULE m, LPCSTR n) { return LoadMenuA(m, n) != nullptr; }},
      {"accelerators", [](HMODULE m, LPCSTR n) { return LoadAcceleratorsA(m, n) != nullptr; }},
  };
  for (const auto &[kind, load] : loaders)
    for (LPCSTR name : {missing, dialog}) {
      SetLastError(0);
      EXPECT_FALSE(load(library, name)) << kind;
      EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND)) << kind;
    }

  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteObject(blue);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  auto *names = reinterpret_cast<std::vector<std::string> *>(param);
  names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name);
  return names->size() < 3;
}

TEST_F(ResourceLoaders, NamedTypesAndEnumeration) {
  std::vector<BYTE> blob = Bytes(MAKEINTRESOURCEA(800), "binary");
  std::vector<BYTE> expected;
  for (int b = 0; b < 256; b += 17) expected.push_back(BYTE(b));
  for (char c : std::string("\0tail", 5)) expected.push_back(BYTE(c));
  EXPECT_EQ(blob, expected);

  std::vector<std::string> names;
  EXPECT_TRUE(EnumResourceNamesA(library, RT_ICON, CollectName, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(names, (std::vector<std::string>{"#1", "#2"}));
  names.clear();
  EXPECT_TRUE(EnumResourceNamesA(library, "BINARY", CollectName, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(names, (std::vector<std::string>{"#800"}));
  names = {"x", "y"};
  EXPECT_FALSE(EnumResourceNamesA(library, RT_ICON, CollectName, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_ENUM_USER_STOP));
  EXPECT_FALSE(EnumResourceNamesA(library, RT_RCDATA, CollectName, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

}  // namespace
