// CScrivEditWindow: the window side of an editor view. The view base holds
// the editing logic; this class draws with the drawing layer, places the
// caret, keeps the scroll bars, captures the mouse and uses the clipboard.
// It also owns the editor's fonts: one process-wide set of eight style
// variants (plain, bold, italic, underlined and their combinations) for the
// screen and one for printing, with metrics that keep every variant on one
// character grid.
#pragma once

#include <cstdint>
#include <string>

#include "ide/editor/kernel/scriv_view.h"

namespace edit_kernel {

// A font set: variant v is bold + 2 x italic + 4 x underline.
struct EditFontSet {
  HFONT fonts[8] = {};
  int32_t measureSpacing[8] = {};
  int32_t paintSpacing[8] = {};
  char face[32] = {};
  int32_t height = -1;
  uint8_t characterSet = 255;
  int32_t widestWidth = 0;
  int32_t tallestHeight = 0;
  bool raster = false;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t widestSpace = 0;
  int32_t averageWidth = 0;
  int32_t lineHeight = 0;
  int32_t spacing = 0;
  bool fixedPitch = false;
  // Widths and heights of each variant as measured (for fixed-pitch cells).
  int32_t widths[8] = {};
  int32_t heights[8] = {};
};

EditFontSet &ScreenFonts();
EditFontSet &PrinterFonts();
// Deletes the set's handles (a variant sharing the plain handle once).
void FreeFontSet(EditFontSet &set);
void FreePrinterFonts();
// The text metrics a font set is built from; tests replace it to reach the
// paths of raster and proportional fonts, which the pinned fonts never take.
using FontMetricsReader = bool (*)(HDC dc, TEXTMETRICA *metrics);
void SetFontMetricsReader(FontMetricsReader reader);

// Scroll-bar codes to the view's scroll kinds; -1 for codes left alone.
int HorzScrollKind(int code);
int VertScrollKind(int code);

// The caret's size and offset in a cell of width w and height h.
RECT CaretBox(int shape, int w, int h);

class CScrivEditWindow : public CScrivView {
 public:
  CScrivEditWindow(EditorSettings *settings, const char *clipboardFormatName, bool ansiMode);
  // The mode a window takes from the current locale: ANSI when the locale
  // keeps its text in the Windows set, else the internal (DOS) set.
  static bool LocaleKeepsWindowsText();
  ~CScrivEditWindow() override;

  // Builds the screen or printer set for a face, height and character set;
  // false for a height of -1, 0 or 1.
  static bool LoadEditFont(HDC dc, const char *face, int height, uint8_t characterSet,
                           const ColorElement *elements, EditFontSet &set);
  HFONT SelectPrinterFont(HDC dc, uint32_t style);

  // The operations the view base calls.
  int PixelToColumn(int32_t row, int x) override;
  HDC GetDrawContext() override;
  void SelectBaseFont(HDC dc, bool spaced) override;
  void DrawTextRun(HDC dc, POINT point, int column, const char *text, int count, bool opaque, bool screen) override;
  POINT GetMousePosition() override;
  void FillArea(HDC dc, const RECT &rect, uint32_t colour) override;
  bool HasFocus() override;
  bool IsButtonUpPending() override;
  void HideTextCaret() override;
  void ScrollArea(HDC dc, const RECT *area, RECT *update, int dx, int dy) override;
  void ReleaseMouse() override;
  void ReleaseDrawContext(HDC dc) override;
  void CaptureMouse() override;
  void PlaceCaret(int column, int row) override;
  void SelectStyleFont(HDC dc, int element, bool styled) override;
  void SetRunColours(HDC dc, int element, bool highlighted, bool swap) override;
  void SetHorzScrollPos(int position) override;
  void SetHorzScrollRange(int minimum, int maximum, int page) override;
  void SetVertScrollPos(int position) override;
  void SetVertScrollRange(int minimum, int maximum, int page) override;
  std::pair<int, int> ColumnFromPixel(int32_t line, int x) override;
  int PixelFromColumn(int32_t line, int column) override;
  int TextWidth(int32_t line, int column, int count) override;
  void AttachWindow(HWND window) override;
  void AppendToClipboard() override;
  void CopyToClipboard(UINT format) override;
  void PasteFromClipboard(UINT format) override;
  void RefreshSyntaxFont() override;
  void MergeColourRuns(DisplayRequest &request) override;
  virtual void SetFontMetrics(bool cell);

  // For block drag and drop: the block text as a moveable global block
  // (null when empty or out of memory), the block type as a one-byte block,
  // and inserting a global block's text with a block type in force.
  HGLOBAL GetClipboardBlock();
  HGLOBAL GetClipboardBlockType();
  void InsertGlobalText(HGLOBAL block, uint8_t type);

  // Caret shapes for the four cursor cells, in insert and overtype mode.
  void SetCaretShapes(const uint8_t insert[4], const uint8_t overtype[4]);
  // The host's display settings: the right-margin line and its colour, the
  // blank band left of the text, what a double click marks, and which
  // scroll bars the window keeps.
  void SetRightMarginLine(bool shown, uint32_t colour) {
    showRightMargin_ = shown;
    rightMarginColour_ = colour;
  }
  void SetLeftMargin(int16_t pixels) { leftMargin_ = pixels; }
  void SetDoubleClickMarksLines(bool lines) { doubleClickMarksLines_ = lines; }
  void SetScrollBarsEnabled(bool horizontal, bool vertical) {
    horzBarEnabled_ = horizontal;
    vertBarEnabled_ = vertical;
  }
  const RECT &LastCaret() const { return lastCaret_; }
  bool LastCaretGrey() const { return lastCaretGrey_; }
  bool AnsiMode() const { return ansiMode_; }
  static UINT BlockTypeFormat();
  void SetScrollBarsSuppressed(bool suppressed) { scrollBarsSuppressed_ = suppressed; }

 protected:
  // The view base's fixed-pitch rules, or the measured ones.
  bool FixedPitch() const { return kernelView_.simpleVerticalMoves != 0; }
  bool MeasureLine(int32_t line, std::string &text, std::vector<int> &widths);
  COLORREF Resolve(uint32_t colour) const;

  bool scrollBarsSuppressed_ = false;
  HFONT previousFont_ = nullptr;
  bool ansiMode_;
  uint8_t insertShapes_[4] = {1, 2, 2, 2};
  uint8_t overtypeShapes_[4] = {4, 3, 3, 3};
  bool horzBarEnabled_ = true;
  bool vertBarEnabled_ = true;
  COLORREF textColour_ = 0;
  COLORREF backColour_ = 0;
  int styleCache_ = -1;
  RECT lastCaret_{};
  bool lastCaretGrey_ = false;
};

}  // namespace edit_kernel
