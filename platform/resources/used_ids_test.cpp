// Walks platform/resources/used_ids.txt, the list of every resource id that
// the program loads, and checks that the English resource library answers
// each one: a forgotten text fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"

namespace {

// Each line of the list gives a kind, a first id and an optional last id, and every id in that
// range is looked up in the loaded library, with failures collected so that one run shows them
// all.
TEST(UsedIds, EveryIdTheProgramLoadsResolves) {
  const char *source = std::getenv("VELMORA_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream list(std::string(source) + "/platform/resources/used_ids.txt");
  ASSERT_TRUE(list) << "cannot read used_ids.txt";
  HMODULE library = LoadLibraryA("VELM0009.DLL");
  ASSERT_NE(library, nullptr);
  std::string line;
  int checked = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    unsigned first = 0, last = 0;
    fields >> kind >> first;
    // A line with one id is a range of one: "string 5" checks 5 to 5, "string 5 9" checks 5 to 9
    // inclusive.
    if (!(fields >> last)) last = first;
    // An unknown kind must stop here, or the type choice below would fall through to RT_RCDATA.
    ASSERT_TRUE(kind == "string" || kind == "bitmap" || kind == "rcdata" || kind == "dialog" ||
                kind == "binary" || kind == "menu" || kind == "accelerators" || kind == "icon")
        << line;
    for (unsigned id = first; id <= last; ++id, ++checked) {
      if (kind == "string") {
        char text[512];
        // An empty string counts as missing too.
        EXPECT_GT(LoadStringA(library, id, text, sizeof text), 0) << "string " << id;
      } else {
        // An icon id names the group, not one of its images.
        LPCSTR type = kind == "bitmap"   ? RT_BITMAP
                      : kind == "dialog" ? RT_DIALOG
                      : kind == "binary" ? "BINARY"
                      : kind == "menu"   ? RT_MENU
                      : kind == "icon"   ? RT_GROUP_ICON
                      : kind == "accelerators" ? RT_ACCELERATOR
                                         : RT_RCDATA;
        HRSRC found = FindResourceA(library, MAKEINTRESOURCEA(id), type);
        EXPECT_TRUE(found && SizeofResource(library, found) > 0) << kind << " " << id;
      }
    }
  }
  // A list with nothing but comments would otherwise pass.
  EXPECT_GT(checked, 0);
  FreeLibrary(library);
}

}  // namespace
