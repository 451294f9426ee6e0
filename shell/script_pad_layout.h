// The Script Pad's geometry: where its two panes and the bar between them
// go for a client size, pane position, ratio and collapse, the frame's
// first rectangle without a saved one, the rectangle a collapsed frame
// keeps, the ratio after the bar is dragged, and the stored ratio and
// position as the pad reads them.
#pragma once

#include <cstdint>

#include "platform/win32/user/user_types.h"

// Pane positions: 0 input above results, 1 results above input, 2 input
// left of results, 3 results left of input.
constexpr int16_t kInputAbove = 0;
constexpr int16_t kResultsAbove = 1;
constexpr int16_t kInputLeft = 2;
constexpr int16_t kResultsLeft = 3;
constexpr int kSeparatorBarSize = 5;

struct ScriptPadPanes {
  RECT input{};
  RECT results{};
  RECT bar{};
  // False while collapsed, and for a position no split applies to: the
  // input pane and the bar are not placed.
  bool split = false;
  // False where no pane is placed at all (position 4).
  bool placed = false;
};

// Positions 0 and 1 lay the panes above each other.
inline bool PanesStacked(int16_t position) { return position < 2; }

ScriptPadPanes LayOutScriptPad(int width, int height, int16_t position, float ratio, bool collapsed);

// The rectangle of a pad without a saved one, inside the main frame's
// client rectangle.
RECT DefaultScriptPadRect(const RECT &mainClient);

// The frame's normal rectangle shrunk by the input pane's size, so that the
// results pane stays where it was on the screen.
RECT CollapsedScriptPadRect(const RECT &normal, int inputWidth, int inputHeight, int16_t position);

// The ratio after the bar was released `offset` pixels from where it was
// grabbed, in a view `size` pixels along the split.
float RatioAfterBarDrag(int offset, int size, float ratio);

// "ScriptPad"/"PaneRatio" (percent; 0 or less reads as a half) and
// "PanePosition" (above 4 reads as 0).
float StoredPaneRatio();
int16_t StoredPanePosition();
