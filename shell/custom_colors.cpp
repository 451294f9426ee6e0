// The custom colours and their setting.
#include "shell/custom_colors.h"

#include <cstdlib>

#include "foundation/setting_keys.h"

std::array<COLORREF, kCustomColorCount> &CustomColors() {
  static std::array<COLORREF, kCustomColorCount> colors = [] {
    std::array<COLORREF, kCustomColorCount> white;
    white.fill(0xFFFFFF);
    return white;
  }();
  return colors;
}

void ReadCustomColors() {
  const CString text = GetCustomColorsColors();
  const char *p = text;
  for (COLORREF &color : CustomColors()) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char *end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 10);
    if (end != p) color = static_cast<COLORREF>(value);
    p = end;
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
}
