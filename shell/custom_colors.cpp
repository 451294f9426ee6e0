// The custom colours and their setting.
#include "shell/custom_colors.h"

#include <cstdlib>
#include <string>

#include "foundation/setting_keys.h"
#include "platform/mfc/color_dialog.h"

// Lends the class library's saved-colour array out as a typed array of sixteen, so reading and
// saving work in place on the storage the colour dialogs use.
COLORREF (&CustomColors())[kCustomColorCount] {
  return *reinterpret_cast<COLORREF(*)[kCustomColorCount]>(CColorDialog::GetSavedCustomColors());
}

void ReadCustomColors() {
  const CString text = GetCustomColorsColors();
  const char *p = text;
  for (COLORREF &color : CustomColors()) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char *end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 10);
    // For "x" strtoul consumes nothing, so end equals p and the slot keeps its colour; the scan to
    // the comma then moves on.
    if (end != p) color = static_cast<COLORREF>(value);
    p = end;
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
}

void SaveCustomColors() {
  std::string text;
  for (COLORREF color : CustomColors()) {
    if (!text.empty()) text += ',';
    text += std::to_string(color);
  }
  SetCustomColorsColors(text.c_str());
}
