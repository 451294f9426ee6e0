// The properties every control shares besides geometry and value: its
// caption text and its colours.
#include <string>

#include "forms/display_format.h"
#include "forms/panel_object.h"
#include "script/vm/color_names.h"

const char *COrvikPanelObject::Text(const CVar &value, int set) {
  if (set) {
    std::string shown;
    FormatValueForDisplay(nullptr, nullptr, 0, value, shown);
    m_caption = shown;
  }
  return m_caption.c_str();
}

const char *COrvikPanelObject::Color(const char *value, int set) {
  const char *result = ColorTextProperty(m_color, value, set);
  if (set) OnColorChanged();
  return result;
}
