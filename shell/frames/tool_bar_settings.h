// The saved state of the workspace's tool bars in section "Toolbars": each
// bar's visibility, docking style (0 top, 1 bottom, 2 left, 3 right, 4
// floating) and position, and the settings all bars share.
#pragma once

#include <optional>

#include "platform/mfc/geometry.h"

struct ToolBarSettingKeys {
  const char *visible;
  int visibleDefault;
  const char *style;
  int styleDefault;
  const char *position;
};

constexpr int kDockTop = 0, kDockBottom = 1, kDockLeft = 2, kDockRight = 3, kDockFloating = 4;

bool ReadToolBarVisible(const ToolBarSettingKeys &keys);
void WriteToolBarVisible(const ToolBarSettingKeys &keys, bool visible);
// A style outside 0 to 4 counts as the default.
int ReadToolBarStyle(const ToolBarSettingKeys &keys);
void WriteToolBarStyle(const ToolBarSettingKeys &keys, int style);
// None when nothing (or an empty rectangle) is saved.
std::optional<CRect> ReadToolBarPosition(const ToolBarSettingKeys &keys);
void WriteToolBarPosition(const ToolBarSettingKeys &keys, const CRect &place);

bool LargeToolBarButtons();   // "LargeButtons", default 0
bool ToolBarTipsShown();      // "ShowTooltips", default 1
