// The tool bars' settings.
#include "shell/frames/tool_bar_settings.h"

#include "foundation/settings_store.h"

namespace {
constexpr const char *kToolBarSection = "Toolbars";
}  // namespace

bool ReadToolBarVisible(const ToolBarSettingKeys &keys) {
  return ReadIntSetting(kToolBarSection, keys.visible, keys.visibleDefault) != 0;
}

void WriteToolBarVisible(const ToolBarSettingKeys &keys, bool visible) {
  WriteIntSetting(kToolBarSection, keys.visible, visible ? 1 : 0);
}

int ReadToolBarStyle(const ToolBarSettingKeys &keys) {
  const int style = ReadIntSetting(kToolBarSection, keys.style, keys.styleDefault);
  return style >= kDockTop && style <= kDockFloating ? style : keys.styleDefault;
}

void WriteToolBarStyle(const ToolBarSettingKeys &keys, int style) { WriteIntSetting(kToolBarSection, keys.style, style); }

std::optional<CRect> ReadToolBarPosition(const ToolBarSettingKeys &keys) {
  SettingRect place;
  ReadRectSetting(place, kToolBarSection, keys.position);
  if (place.right <= place.left || place.bottom <= place.top) return std::nullopt;
  return CRect(place.left, place.top, place.right, place.bottom);
}

void WriteToolBarPosition(const ToolBarSettingKeys &keys, const CRect &place) {
  WriteRectSetting(kToolBarSection, keys.position, place.left, place.top, place.right, place.bottom);
}

bool LargeToolBarButtons() { return ReadIntSetting(kToolBarSection, "LargeButtons", 0) != 0; }
bool ToolBarTipsShown() { return ReadIntSetting(kToolBarSection, "ShowTooltips", 1) != 0; }
