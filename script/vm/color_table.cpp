// The table itself. It lives for the run and belongs to the main thread.
#include "script/vm/color_table.h"

#include <array>

#include "platform/win32/user/system_colors.h"
#include "script/vm/color_names.h"

namespace {

// The basic colours by their web names, in attribute order.
constexpr const char *kBasicColorNames[] = {
    "black", "navy", "green", "teal",    "maroon", "purple",  "olive",  "silver",
    "gray",  "blue", "lime",  "aqua",    "red",    "fuchsia", "yellow", "white",
};
// The 2 stands for the button colours that Reset appends after the named ones.
static_assert(std::size(kBasicColorNames) + 2 == kStartupColorCount);

struct ColorTable {
  std::array<COLORREF, 256> colors{};
  int count = 0;

  void Reset() {
    // Attributes handed out earlier for added colours read as 0 from here on.
    colors = {};
    count = 0;
    for (const char *name : kBasicColorNames) colors[size_t(count++)] = WebColorByName(name).value();
    colors[size_t(count++)] = GetSysColor(COLOR_BTNFACE);
    colors[size_t(count++)] = GetSysColor(COLOR_BTNTEXT);
  }
};

ColorTable &Table() {
  // Filled on first use, so no lookup meets an empty table.
  static ColorTable table = [] {
    ColorTable initial;
    initial.Reset();
    return initial;
  }();
  return table;
}

}  // namespace

void InitColorTable() { Table().Reset(); }

uint8_t ColorIndex(COLORREF color) {
  ColorTable &table = Table();
  // 0xAB0000FF becomes 0x0000FF and so finds red at entry 12.
  color &= 0xFFFFFF;
  for (int i = 0; i < table.count; ++i)
    if (table.colors[size_t(i)] == color) return uint8_t(i);
  int index = table.count;
  table.colors[size_t(index)] = color;
  // The count stops at 255, which keeps the index inside the array and the byte. The search above
  // therefore never reaches entry 255, and each overwrite recolours attributes already given out
  // as 255.
  if (table.count < 255) ++table.count;
  return uint8_t(index);
}

// A byte cannot index past the 256 entries; an unused one gives 0, black.
COLORREF ColorTableColor(uint8_t attribute) { return Table().colors[attribute]; }

int ColorTableCount() { return Table().count; }
