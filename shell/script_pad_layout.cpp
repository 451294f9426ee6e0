// The Script Pad's geometry and its stored layout: pure arithmetic over
// rectangles, so that the windows only move what this works out.
#include "shell/script_pad_layout.h"

#include "foundation/settings_store.h"

// Works out rectangles and stored values for the pad without touching a window. LayOutScriptPad
// takes the bar's 5 pixels off the split direction and gives the ratio's share of the rest to the
// first pane: height 405 at ratio 0.25 puts the bar at 100 to 105. The other functions supply the
// frame's rectangles and the ratio that goes into it.
ScriptPadPanes LayOutScriptPad(int width, int height, int16_t position, float ratio, bool collapsed) {
  ScriptPadPanes panes;
  if (collapsed) {
    panes.results = RECT{0, 0, width, height};
    panes.placed = true;
    return panes;
  }
  if (position < 0 || position > kResultsLeft) return panes;
  const bool stacked = PanesStacked(position);
  const int along = stacked ? height : width;
  const int available = along - kSeparatorBarSize;
  int first = static_cast<int>(static_cast<float>(available) * ratio);
  // A client smaller than the bar makes the share negative.
  if (first < 0) first = 0;
  const int secondStart = first + kSeparatorBarSize;
  RECT firstRect, barRect, secondRect;
  if (stacked) {
    firstRect = RECT{0, 0, width, first};
    barRect = RECT{0, first, width, secondStart};
    secondRect = RECT{0, secondStart, width, height};
  } else {
    firstRect = RECT{0, 0, first, height};
    barRect = RECT{first, 0, secondStart, height};
    secondRect = RECT{secondStart, 0, width, height};
  }
  // Odd positions, 1 and 3, put the results first.
  const bool resultsFirst = (position & 1) != 0;
  panes.input = resultsFirst ? secondRect : firstRect;
  panes.results = resultsFirst ? firstRect : secondRect;
  panes.bar = barRect;
  panes.split = true;
  panes.placed = true;
  return panes;
}

RECT DefaultScriptPadRect(const RECT &mainClient) {
  const int height = mainClient.bottom - mainClient.top;
  const int width = mainClient.right - mainClient.left;
  // In an 800 by 600 client area this gives left 0, top 301, right 600, bottom 600.
  return RECT{mainClient.left, mainClient.top + height / 2 + 1, mainClient.left + width * 3 / 4, mainClient.bottom};
}

RECT CollapsedScriptPadRect(const RECT &normal, int inputWidth, int inputHeight, int16_t position) {
  RECT r = normal;
  switch (position) {
    case kInputAbove:
      // The results start beyond the bar, so its size is added: an input height of 100 moves the
      // top down by 105.
      r.top += inputHeight + kSeparatorBarSize;
      r.right -= 1;
      r.bottom -= 1;
      break;
    case kResultsAbove:
      r.bottom -= inputHeight + 1;
      r.right -= 1;
      break;
    case kInputLeft:
      r.left += inputWidth + kSeparatorBarSize;
      r.right -= 1;
      r.bottom -= 6;
      break;
    case kResultsLeft:
      r.right -= inputWidth + 1;
      r.bottom -= 6;
      break;
    default:
      break;
  }
  return r;
}

float RatioAfterBarDrag(int offset, int size, float ratio) {
  // The size test also prevents a division by zero below.
  if (offset == 0 || size <= 0) return ratio;
  // With size 400, ratio 0.25 and offset 40 the split moves from 100 to 140, giving 0.35; an
  // offset of -150 stops at 0.
  int first = offset + static_cast<int>(static_cast<float>(size) * ratio);
  if (first < 0) first = 0;
  if (first > size) first = size;
  return static_cast<float>(first) / static_cast<float>(size);
}

float StoredPaneRatio() {
  const int percent = ReadIntSetting("ScriptPad", "PaneRatio", 25);
  return percent > 0 ? static_cast<float>(percent) * 0.01f : 0.5f;
}

int16_t StoredPanePosition() {
  const int position = ReadIntSetting("ScriptPad", "PanePosition", 0);
  // A 4 is read as 0 as well: neither split applies to it.
  return position >= 0 && position < 4 ? static_cast<int16_t>(position) : kInputAbove;
}
