// Two owner-drawn list boxes of the dialogs: `CGlyphListBox` shows a small
// bitmap of the resource library before each item's text (the item's data
// names it), `CTabbedListBox` shows an item as columns, each piece between
// tab characters at a fixed pixel offset.
#pragma once

#include <cstdint>

#include "platform/mfc/controls.h"

class CGlyphListBox : public CListBox {
 public:
  // The list's item height: the larger of the minimum and its font's height.
  void SetItemHeight(int minimumHeight);
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // The height comes from SetItemHeight.
  void MeasureItem(LPMEASUREITEMSTRUCT) override {}

  int textIndent = 18;
  int glyphX = 2;
  // Indent the texts of items without a glyph too, so that texts line up.
  bool alwaysIndent = true;
};

class CTabbedListBox : public CListBox {
 public:
  static constexpr int kTabStops = 10;
  // Indexes outside 0 to 9 are ignored (and read as 0).
  void SetTabStop(int index, int32_t pixels);
  int32_t GetTabStop(int index) const;
  void DrawItem(LPDRAWITEMSTRUCT item) override;

  int32_t tabStops[kTabStops] = {};
};
