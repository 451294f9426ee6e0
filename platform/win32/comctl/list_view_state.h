// What a list view window holds, and the calls its files share: the items
// and columns, where each item lies in the current view, and the state
// changes the parent is asked about.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/comctl/list_view.h"
#include "platform/win32/gdi/gdi_types.h"

namespace listview {

// A label or sub-item text, or the promise that the parent gives it.
struct Text {
  std::string value;
  bool callback = false;
};

struct Item {
  std::vector<Text> texts;  // [0] the label, then sub-items 1..n
  int image = 0;
  LPARAM data = 0;
  UINT state = 0;
  int indent = 0;
};

struct Column {
  std::string text;
  int fmt = LVCFMT_LEFT;
  int width = 0;
  int subItem = 0;
};

struct State {
  std::vector<Item> items;
  std::vector<Column> columns;
  HIMAGELIST normalImages = nullptr, smallImages = nullptr, stateImages = nullptr;
  HFONT font = nullptr;
  COLORREF background, textColour, textBackground;
  bool focused = false;
  int selectionMark = -1;
  // Scrolling: the first row (report) or column (list) shown, and pixel
  // offsets: sideways in a report, downwards in the icon views.
  int top = 0;
  int scrollX = 0, scrollY = 0;
  int listColumnWidth = 0;  // 0: fitted to the widest label
  bool updatingBars = false;
  // A press on an item, until the pointer leaves the drag square or the
  // button comes up.
  bool pressed = false;
  bool rightPress = false;
  POINT pressAt{0, 0};
  int pressItem = -1;
  // A press on the header: the column pressed or the divider dragged.
  int headerPressed = -1;
  bool headerPressedIn = false;
  int sizingColumn = -1;
  int sizingGrab = 0;
  std::string typed;
  DWORD typedAt = 0;
};

State *StateOf(HWND hwnd);
DWORD ViewOf(HWND hwnd);
HFONT FontOf(const State &s);

// ---- geometry (list_view_layout.cpp) ----
struct Metrics {
  int textHeight, averageWidth;
  int smallX, smallY, largeX, largeY;
};
Metrics MeasureView(const State &s);
int TextWidth(const State &s, const std::string &text);
int HeaderHeight(HWND hwnd, const State &s);
int RowHeight(const State &s, const Metrics &m);
int CellWidth(HWND hwnd, const State &s, const Metrics &m);
RECT ItemsArea(HWND hwnd, const State &s);
int RowsPerColumn(HWND hwnd, const State &s);
int PerRow(HWND hwnd, const State &s);
int CountPerPage(HWND hwnd, const State &s);
int ColumnLeft(const State &s, int column);
int TotalColumnsWidth(const State &s);
// The item's rectangles in client coordinates (LVIR_*), whether shown or
// not; false for an index out of range.
bool ItemRect(HWND hwnd, State &s, int index, int code, RECT &out);
bool SubItemRect(HWND hwnd, State &s, int index, int subItem, int code, RECT &out);
int HitItem(HWND hwnd, State &s, POINT at, UINT &flags, int *subItem = nullptr);
// The header column under a point, and whether it is on the column's
// right divider.
int HitHeader(HWND hwnd, const State &s, POINT at, bool &onDivider);
void UpdateScrollBars(HWND hwnd, State &s);
void ClampScroll(HWND hwnd, State &s);
void EnsureVisible(HWND hwnd, State &s, int index, bool partialOk);
void ScrollBy(HWND hwnd, State &s, int dx, int dy);
void OnScroll(HWND hwnd, State &s, int bar, WPARAM code);

// ---- items and notifications (list_view_items.cpp) ----
LRESULT Notify(HWND hwnd, UINT code, NMHDR &header);
LRESULT NotifyItem(HWND hwnd, UINT code, int item, int subItem = 0, UINT changed = 0, UINT oldState = 0,
                   UINT newState = 0, POINT at = POINT{0, 0});
void NotifySimple(HWND hwnd, UINT code);
std::string TextOf(HWND hwnd, State &s, int index, int subItem);
int ImageOf(HWND hwnd, State &s, int index);
bool ChangeState(HWND hwnd, State &s, int index, UINT state, UINT mask);
bool SetStateAll(HWND hwnd, State &s, UINT state, UINT mask);
// Selects one item alone and gives it the focus (-1: nothing selected).
void SelectOnly(HWND hwnd, State &s, int index);
void SelectRange(HWND hwnd, State &s, int from, int to);
void MoveFocus(HWND hwnd, State &s, int index);
int FocusedItem(const State &s);
int InsertItem(HWND hwnd, State &s, const LVITEMA &item);
bool DeleteItem(HWND hwnd, State &s, int index);
bool DeleteAllItems(HWND hwnd, State &s);
bool GetItem(HWND hwnd, State &s, LVITEMA &item);
bool SetItem(HWND hwnd, State &s, const LVITEMA &item);
int NextItem(HWND hwnd, State &s, int start, UINT flags);
int FindItem(HWND hwnd, State &s, int start, const LVFINDINFOA &find);
bool SortItems(HWND hwnd, State &s, PFNLVCOMPARE compare, LPARAM sortData);
int InsertColumn(HWND hwnd, State &s, int at, const LVCOLUMNA &column);
bool SetColumnWidth(HWND hwnd, State &s, int column, int width);

// ---- painting (list_view_paint.cpp) ----
void PaintListView(HWND hwnd, State &s);
void InvalidateItem(HWND hwnd, State &s, int index);

}  // namespace listview
