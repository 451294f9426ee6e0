// CTextDisplay draws one line of text into a rectangle of a device context:
// an edit's text with its selection, alignment, horizontal scroll and an
// optional currency symbol, or the glyph that stands for a BLOB field. It
// owns no window; its user passes the device context and the rectangle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/gdi/gdi_types.h"

class CTextDisplay {
 public:
  explicit CTextDisplay(const std::string *source);
  virtual ~CTextDisplay() = default;

  void SetColors(COLORREF text, COLORREF background);
  void SetHighlightColors(COLORREF text, COLORREF background);
  // Takes the line height from the font selected in the device context.
  void SetFont(HDC dc);
  // The source, or the source and the currency symbol when that is shown.
  const std::string &DisplayText();
  // The extent of the first count characters; with fixed cells each
  // character is measured alone (a blank as the digit 8).
  SIZE TextExtent(HDC dc, const char *text, int count) const;
  void ScrollToCaret(HDC dc, int visibleWidth, int caret);
  // How far right- or centred text starts inside the rectangle, never
  // below 0.
  int AlignmentOffset(HDC dc, const RECT &rect);
  void FillBackground(HDC dc, const RECT &rect) const;
  void DrawText(HDC dc, const RECT &rect);
  void DrawSelection(HDC dc, const RECT &rect, int from, int to);
  // The BLOB kind code of the field, plus 128 when it is blank.
  void DrawBlobGlyph(HDC dc, const RECT &rect, int kind, bool focused) const;
  // The cell of the glyph strip that stands for the kind.
  static int BlobGlyphCell(int kind);

  const std::string *m_pSource;
  std::string m_strDisplay;
  int32_t m_bShowCurrency = 0;
  int32_t m_bFixedCells = 0;
  int32_t m_bRightJustified = 0;
  int32_t m_bCentred = 0;
  int32_t m_bVerticalCentring = 0;
  int32_t m_nLineHeight = 0;
  int32_t m_nFirstVisible = 0;
  int32_t m_nLeftMargin = 2;
  int32_t m_nRightMargin = 3;
  int32_t m_nBackgroundMode;
  COLORREF m_crText = 0xFFFFFF;
  COLORREF m_crBackground = 0;
  COLORREF m_crHighlightText;
  COLORREF m_crHighlightBackground;

 private:
  // The x where the text starts and the y of the line inside the rectangle.
  int TextX(HDC dc, const RECT &rect);
  int TextY(const RECT &rect) const;
  // Draws count characters from text at (x, y), cell by cell with fixed cells.
  void DrawChars(HDC dc, int x, int y, const char *text, int count) const;
};
