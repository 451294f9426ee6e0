// The character-cell window: a grid of rows by columns, each cell one
// character and one colour attribute, painted in the window's font, with an
// output cursor, scroll bars, a rectangular mouse selection that is copied
// to the clipboard, and auto-scrolling while a drag leaves the window. The
// console output, the memo editor and the form window are built on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/frames/system_mdi_child.h"

// Attribute 0xFFFF, given to any write or clear, means the normal attribute.
constexpr uint16_t kNormalAttribute = 0xFFFF;
// The cell buffer never holds more cells than this.
constexpr int32_t kMaxDisplayCells = 0x7FFF;
// A copied selection must stay below this many bytes.
constexpr size_t kDisplayCopyLimit = 0xFFFF;

// WriteText flags.
constexpr uint32_t kWriteReturn = 0x01;       // column 0 after the text
constexpr uint32_t kWriteNewLine = 0x02;      // one row down after the text
constexpr uint32_t kWritePagePause = 0x04;    // the page-pause hook for every row wrapped onto or scrolled
constexpr uint32_t kWriteControls = 0x40;     // TAB moves to the next tab stop, BEL rings
constexpr uint32_t kWriteMeasureOnly = 0x100;  // nothing stored, the cursor moves as if it were

// Mouse-state bits.
constexpr uint32_t kMouseSelecting = 0x1;
constexpr uint32_t kAutoScrollLeft = 0x10;
constexpr uint32_t kAutoScrollRight = 0x20;
constexpr uint32_t kAutoScrollUp = 0x100;
constexpr uint32_t kAutoScrollDown = 0x200;

// One cell's colours: indexes into the xBase colour table.
struct CellAttribute {
  uint8_t foreground = 0;
  uint8_t background = 15;
  bool operator==(const CellAttribute &other) const = default;
};

// Pair 0 is the normal attribute, pair 1 the selection's; the other five are
// the derived windows' own.
struct DisplayColorSet {
  CellAttribute pairs[7];
};
// Black on bright white, the selection silver on black.
DisplayColorSet DefaultDisplayColors();

// Rows r1..r2 and columns c1..c2 of the buffer, corners in either order.
struct CellRect {
  int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
};

class CDisplayWindow : public CSystemMDIChildWnd {
 public:
  // Row and column arguments are cells; the buffer is (bufferBottom -
  // windowTop) rows by (bufferRight - windowLeft) columns. A null cursor is
  // the I-beam.
  CDisplayWindow(DWORD exStyle, DWORD style, CWnd *parent, const char *title, bool mdiChild, int32_t windowTop,
                 int32_t windowLeft, int32_t windowBottom, int32_t windowRight, int32_t bufferBottom,
                 int32_t bufferRight, char fill, const DisplayColorSet &colors, HBRUSH background,
                 bool allocateBuffers, HCURSOR cursor, HICON icon);
  // No buffers and no window: derived windows create theirs.
  CDisplayWindow();
  // Clears the console output window when it names this one. The window's
  // destruction deletes the object, as it does for every frame.
  ~CDisplayWindow() override;

  // A child window whose buffer fits the rectangle, of the named window
  // class (registered by the caller with the class library's procedure) or
  // of one of the class library's own.
  BOOL CreateChild(DWORD style, CWnd *parent, const RECT &rectangle, UINT id, const char *className = nullptr);
  // An MDI child goes through its MDI client; any other window directly.
  BOOL DestroyWindow() override;

  // ---- Writing ----
  // Fill 255 keeps the current fill character.
  void Clear(uint8_t fill, uint16_t attribute);
  void WriteText(const char *text, uint32_t flags, int32_t length, uint16_t attribute);
  // The count of characters that fitted.
  int32_t PutText(int32_t row, int32_t column, const char *text, uint16_t attribute, uint32_t flags, int32_t length);
  void ClearToEndOfLine(int32_t row, int32_t column);
  // Mode -1 brings only the row into view; any other also scrolls back to
  // the first column.
  void SetCursorRowCol(int32_t row, int32_t column, int mode);
  void ScrollUp(int32_t n);
  void ScrollIntoView(int32_t row);
  // Repaints now when more than 150 ms passed since the last forced repaint
  // of any display window.
  void ThrottledUpdate();

  // ---- Attributes and selection ----
  void SetAttributes(const CellRect &rectangle, uint16_t attribute);
  void SaveAttributes(const CellRect &rectangle);
  void RestoreAttributes(const CellRect &rectangle);
  void ToggleHighlight(const CellRect &rectangle);
  void InvalidateRows(int32_t r1, int32_t r2);
  void ClearSelection();
  void CopySelection();
  bool HasSelection() const { return m_anchorRow != -1; }

  // ---- Measurement ----
  void UpdateFontMetrics(bool relayout);
  // Pixel width of the first count characters of a row, tabs at tab stops.
  int32_t TextExtent(const char *rowText, int32_t count);
  // Mode 0: the first boundary at or right of x; 1 the last at or left of
  // it; 2 the nearest (the left one on a tie).
  int32_t ColumnAtX(const char *rowText, int32_t length, int32_t x, int mode);
  // The stock font of that number stands in for the window's font while the
  // window has no font object.
  void SelectFontKind(int kind);

  // ---- Operations derived windows replace ----
  virtual void ScrollContents(int32_t rows, int32_t columns);
  virtual void GetOrigin(POINT *point);
  virtual void PaintCells(CDC *dc, HFONT font, const RECT &client, const RECT &update, int32_t horizontalOffset,
                          int32_t verticalOffset);
  virtual bool AutoFitBuffer(int32_t width, int32_t height);
  // A negative count means 32767; rows drop until the cells fit.
  virtual void ResizeBuffer(int32_t columns, int32_t rows);

  void OnFontChanged(ISupports *sender, int code) override;

  // ---- State ----
  int32_t Rows() const { return m_rows; }
  int32_t Columns() const { return m_columns; }
  int32_t VisibleRows() const { return m_visibleRows; }
  int32_t CursorRow() const { return m_cursorRow; }
  int32_t CursorColumn() const { return m_cursorColumn; }
  int32_t LineHeight() const { return m_lineHeight; }
  int32_t AverageWidth() const { return m_averageWidth; }
  int32_t VerticalOffset() const { return m_verticalOffset; }
  int32_t HorizontalOffset() const { return m_horizontalOffset; }
  uint32_t MouseState() const { return m_mouseState; }
  uint8_t FontCharset() const { return m_fontCharset; }
  bool IsDirty() const { return m_dirty; }
  char CharAt(int32_t row, int32_t column) const;
  CellAttribute AttributeAt(int32_t row, int32_t column) const;
  // A row's characters as stored.
  std::string RowText(int32_t row) const;
  const DisplayColorSet &Colors() const { return m_colors; }
  // The font the window paints in (its font object's, else the stock font).
  HFONT DisplayFont();

 protected:
  CellAttribute Resolve(uint16_t attribute) const;
  bool HasBuffers() const { return m_characters != nullptr; }
  CellRect Clamped(const CellRect &rectangle) const;
  // The selection rectangle between anchor and end.
  CellRect SelectionRect() const;
  // Width used to count the columns that fit.
  int32_t FitWidth() const { return m_proportional ? m_minimumWidth : m_averageWidth; }
  void RegisterAndCreate(DWORD exStyle, DWORD style, CWnd *parent, const char *title, const RECT &rectangle,
                         HBRUSH background, HCURSOR cursor, HICON icon);
  void AllocateBuffers(int32_t columns, int32_t rows);
  void SetVerticalOffset(int32_t offset, bool repaintAll);
  void SetHorizontalOffset(int32_t offset);
  void ExtendSelection(CPoint point, bool keepRow, bool keepColumn);
  void ProcessDragPoint(CPoint point);

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnVerticalScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnHorizontalScroll(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnTimer(UINT_PTR id);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  LRESULT OnDisplayContextMenu(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  bool m_proportional = false;
  int32_t m_lineHeight = 1;
  int32_t m_averageWidth = 1;
  int32_t m_minimumWidth = 1;
  int32_t m_cursorRow = 0;
  int32_t m_cursorColumn = 0;
  int32_t m_anchorColumn = 0;
  int32_t m_anchorRow = -1;
  int32_t m_endColumn = 0;
  int32_t m_endRow = 0;
  uint32_t m_mouseState = 0;
  UINT_PTR m_autoScrollTimer = 0;
  uint8_t m_fontCharset = 0;
  bool m_localeKind2 = false;
  int32_t m_columns = 0;
  int32_t m_rows = 0;
  int32_t m_horizontalOffset = 0;
  int32_t m_verticalOffset = 0;
  int32_t m_visibleRows = 1;
  int32_t m_usableWidth = 2;
  int32_t m_clientHeight = 0;
  std::unique_ptr<char[]> m_characters;
  std::unique_ptr<CellAttribute[]> m_attributes;
  std::unique_ptr<CellAttribute[]> m_savedAttributes;  // only while a selection exists
  RECT m_pendingUpdate{};
  bool m_mdiChild = false;
  char m_fill = ' ';
  DisplayColorSet m_colors = DefaultDisplayColors();
  bool m_inLayout = false;
  bool m_dirty = true;
  bool m_defaultPainting = false;
  int m_fontKind = 0;
  // The last drag point, to tell which coordinate changed during auto-scroll.
  CPoint m_lastDragPoint{-1, -1};
};

// The results pane: a display window whose map adds the Copy command.
class CAugmentedDisplayWindow : public CDisplayWindow {
 public:
  using CDisplayWindow::CDisplayWindow;

 protected:
  void OnCopy() { CopySelection(); }
  void OnUpdateCopy(CCmdUI *pCmdUI) { pCmdUI->Enable(HasSelection()); }
  DECLARE_MESSAGE_MAP()
};

// A display window lives until its window is destroyed, which deletes the
// object; an owner that holds one destroys its window, or deletes an object
// that never made one.
struct DisplayWindowDeleter {
  void operator()(CDisplayWindow *window) const;
};
template <typename T>
using DisplayWindowPtr = std::unique_ptr<T, DisplayWindowDeleter>;

// The font of any window: a display window's own, else its font object's,
// else the one it answers WM_GETFONT with.
HFONT GetWindowCFont(CWnd *window);
