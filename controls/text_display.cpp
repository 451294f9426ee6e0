/*
 * Measures and draws one line of text, or a glyph from a bitmap strip, inside a clip rectangle
 * whose effects on the device context are undone afterwards. Scrolling, alignment, highlighting
 * and drawing all take their widths from the same measuring routine, so they agree on where a
 * character lies, with fixed cells too. The text is drawn from the first visible character, which
 * scrolling moves. The line height starts at 0 and must be taken from the selected font before
 * vertical centring or fixed-cell highlighting can work. The selection is painted over text
 * already drawn, because drawing the text fills the background.
 */
#include "controls/text_display.h"

#include <algorithm>
#include <vector>

#include "foundation/resource_library.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/system_colors.h"

namespace {

constexpr UINT kIdBlobGlyphStrip = 502;
constexpr int kBlobGlyphWidth = 19;
constexpr int kBlobGlyphHeight = 15;
// Cells are stacked down the strip, cell n starting at y = 16 * n + 1, so cell 3 starts at 49.
// Each cell has its picture at x 1 and its mask at x 21.
constexpr int kBlobGlyphPitch = 16;
constexpr int kBlobMaskOffset = 20;

// The glyph strip, shared by every display, loaded on first use; the
// program's end takes it with the process.
HBITMAP TextDisplayGlyphStrip() {
  // The load is tried once. If it fails, the null stays, and DrawBlobGlyph draws only the
  // background and the focus rectangle.
  static HBITMAP strip = LoadBitmapA(ResourceModule(), MAKEINTRESOURCEA(kIdBlobGlyphStrip));
  return strip;
}

// The device context's state for the length of one drawing.
class TextDisplayDcState {
 public:
  // The state is saved before the clip is narrowed, so the destructor also brings back the
  // caller's clip region, on early returns too.
  TextDisplayDcState(HDC dc, const RECT &clip) : m_dc(dc), m_saved(SaveDC(dc)) {
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  }
  ~TextDisplayDcState() { RestoreDC(m_dc, m_saved); }
  // A copy would restore the same saved state a second time.
  TextDisplayDcState(const TextDisplayDcState &) = delete;
  TextDisplayDcState &operator=(const TextDisplayDcState &) = delete;

 private:
  HDC m_dc;
  int m_saved;
};

}  // namespace

// Only the pointer is kept: the string must outlive the display, and later changes to it show at
// the next drawing. A null source counts as empty text.
CTextDisplay::CTextDisplay(const std::string *source)
    : m_pSource(source),
      m_nBackgroundMode(OPAQUE),
      m_crHighlightText(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_crHighlightBackground(GetSysColor(COLOR_HIGHLIGHT)) {}

void CTextDisplay::SetColors(COLORREF text, COLORREF background) {
  m_crText = text;
  m_crBackground = background;
}

void CTextDisplay::SetHighlightColors(COLORREF text, COLORREF background) {
  m_crHighlightText = text;
  m_crHighlightBackground = background;
}

void CTextDisplay::SetFont(HDC dc) {
  TEXTMETRICA metrics{};
  if (GetTextMetrics(dc, &metrics)) m_nLineHeight = metrics.tmHeight;
}

const std::string &CTextDisplay::DisplayText() {
  static const std::string none;
  if (!m_pSource) return none;
  if (!m_bShowCurrency) return *m_pSource;
  // Joined anew on each call, so a changed source or currency symbol is picked up; the member
  // holds the result because a reference is returned.
  m_strDisplay = *m_pSource + GetRuntimeSettings().currencySymbol;
  return m_strDisplay;
}

SIZE CTextDisplay::TextExtent(HDC dc, const char *text, int count) const {
  SIZE size{0, 0};
  if (count <= 0) {
    GetTextExtentPoint(dc, "", 0, &size);
    return size;
  }
  if (!m_bFixedCells) {
    GetTextExtentPoint(dc, text, count, &size);
    return size;
  }
  // Each character written twice and halved, so that the pair's kerning
  // does not reach the cell; a blank takes a digit's cell.
  for (int i = 0; i < count; ++i) {
    char cell[2];
    cell[0] = cell[1] = text[i] == ' ' ? '8' : text[i];
    SIZE pair{0, 0};
    GetTextExtentPoint(dc, cell, 2, &pair);
    // The halving is done in whole pixels for each character: a pair 15 wide gives a cell of 7.
    size.cx += pair.cx / 2;
    size.cy = pair.cy;
  }
  return size;
}

// Moves the first visible character as little as possible. A caret at or before it becomes the new
// first character; otherwise characters are dropped from the left until the text up to the caret
// fits. With room for 4 equal digits and the caret at 9, the start moves from 0 to 5.
void CTextDisplay::ScrollToCaret(HDC dc, int visibleWidth, int caret) {
  if (caret <= m_nFirstVisible) {
    m_nFirstVisible = std::max(caret, 0);
    return;
  }
  const std::string &text = DisplayText();
  int currency = 0;
  // The symbol stands after the source text, so with right justification room for it is kept to
  // the right of the caret.
  if (m_bShowCurrency && m_bRightJustified) {
    const char *symbol = GetRuntimeSettings().currencySymbol;
    currency = TextExtent(dc, symbol, static_cast<int>(std::char_traits<char>::length(symbol))).cx;
  }
  // A caret past the end counts as the end. The limit also stops the loop when not even one
  // character fits.
  int limit = std::min(caret, static_cast<int>(text.size()));
  while (m_nFirstVisible < limit &&
         TextExtent(dc, text.data() + m_nFirstVisible, limit - m_nFirstVisible).cx + currency > visibleWidth)
    ++m_nFirstVisible;
}

int CTextDisplay::AlignmentOffset(HDC dc, const RECT &rect) {
  const std::string &text = DisplayText();
  // A width of 200, a text of 16 and a right margin of 3 give 200 - 16 - 3 - 1 = 180, or 90 when
  // centred. Text too wide gives a negative value, which becomes 0, so its beginning stays in
  // view.
  int offset = (rect.right - rect.left) - TextExtent(dc, text.data(), static_cast<int>(text.size())).cx -
               m_nRightMargin - 1;
  if (m_bCentred) offset /= 2;
  return std::max(offset, 0);
}

void CTextDisplay::FillBackground(HDC dc, const RECT &rect) const {
  HBRUSH brush = CreateSolidBrush(m_crBackground);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

int CTextDisplay::TextX(HDC dc, const RECT &rect) {
  int x = rect.left + m_nLeftMargin;
  if (m_bRightJustified || m_bCentred) x += AlignmentOffset(dc, rect);
  return x;
}

int CTextDisplay::TextY(const RECT &rect) const {
  int height = rect.bottom - rect.top;
  // A line of 15 in a height of 20 starts 2 pixels down. A line that fills the height or exceeds
  // it starts at the top.
  if (m_bVerticalCentring && m_nLineHeight < height) return rect.top + (height - m_nLineHeight) / 2;
  return rect.top;
}

void CTextDisplay::DrawChars(HDC dc, int x, int y, const char *text, int count) const {
  if (count <= 0) return;
  if (!m_bFixedCells) {
    TextOut(dc, x, y, text, count);
    return;
  }
  // One character more than asked, a blank of no width, as the cell run
  // needs a closing entry; the caller's text is never written to.
  std::string cells(text, static_cast<size_t>(count));
  cells += ' ';
  std::vector<INT> widths(cells.size(), 0);
  // The advance widths come from TextExtent, so drawn characters stand exactly where the caret and
  // highlight calculations expect them; a blank advances by the width of an "8".
  for (int i = 0; i < count; ++i) widths[static_cast<size_t>(i)] = TextExtent(dc, text + i, 1).cx;
  ExtTextOut(dc, x, y, 0, nullptr, cells.data(), static_cast<UINT>(cells.size()), widths.data());
}

void CTextDisplay::DrawText(HDC dc, const RECT &rect) {
  TextDisplayDcState state(dc, rect);
  FillBackground(dc, rect);
  const std::string &text = DisplayText();
  int x = TextX(dc, rect);
  if (m_nBackgroundMode != TRANSPARENT) {
    SetBkMode(dc, m_nBackgroundMode);
    SetBkColor(dc, m_crBackground);
  } else {
    SetBkMode(dc, TRANSPARENT);
  }
  SetTextColor(dc, m_crText);
  // The scroll position may lie past the end once the text has become shorter; the clamp then
  // leaves nothing to draw.
  int first = std::clamp(m_nFirstVisible, 0, static_cast<int>(text.size()));
  DrawChars(dc, x, TextY(rect), text.data() + first, static_cast<int>(text.size()) - first);
}

void CTextDisplay::DrawSelection(HDC dc, const RECT &rect, int from, int to) {
  TextDisplayDcState state(dc, rect);
  const std::string &text = DisplayText();
  int first = std::clamp(m_nFirstVisible, 0, static_cast<int>(text.size()));
  const char *visible = text.data() + first;
  int visibleLength = static_cast<int>(text.size()) - first;
  // Text indices become indices into the visible part. With the first visible at 5, a selection
  // from 3 to 8 becomes 0 to 3. Empty, reversed and wholly scrolled-out ranges end at the test
  // below.
  int start = std::max(from - first, 0);
  int end = std::min(to - first, visibleLength);
  if (start >= end) return;
  int before = TextExtent(dc, visible, start).cx;
  int x = TextX(dc, rect) + before;
  // Parts measured separately can add up to more than the whole through kerning or rounding; one
  // pixel to the left makes up for it.
  if (!m_bFixedCells &&
      TextExtent(dc, visible + start, end - start).cx + before > TextExtent(dc, visible, visibleLength).cx)
    --x;
  int y = TextY(rect);
  // The cells can be wider than the characters in them, so the whole run is filled first to leave
  // no gaps in the highlight.
  if (m_bFixedCells) {
    RECT cell{x, y, x + TextExtent(dc, visible + start, end - start).cx + 1, y + m_nLineHeight};
    HBRUSH brush = CreateSolidBrush(m_crHighlightBackground);
    FillRect(dc, &cell, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, m_crHighlightBackground);
  SetTextColor(dc, m_crHighlightText);
  DrawChars(dc, x, y, visible + start, end - start);
}

// The blank form of a kind is the kind plus 128, so 133 is a blank 5. Values without a case of
// their own, 0 and 131 among them, share cell 5.
int CTextDisplay::BlobGlyphCell(int kind) {
  switch (kind) {
    case 1: return 1;
    case 2: return 0;
    case 3: return 2;
    case 4: return 4;
    case 5: return 3;
    case 129:
    case 130:
    case 132: return 7;
    case 133: return 6;
    default: return 5;
  }
}

void CTextDisplay::DrawBlobGlyph(HDC dc, const RECT &rect, int kind, bool focused) const {
  TextDisplayDcState state(dc, rect);
  FillBackground(dc, rect);
  if (HBITMAP strip = TextDisplayGlyphStrip()) {
    int x = rect.left + (rect.right - rect.left - kBlobGlyphWidth) / 2;
    int y = rect.top + (rect.bottom - rect.top - kBlobGlyphHeight) / 2;
    int cellY = kBlobGlyphPitch * BlobGlyphCell(kind) + 1;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, strip);
    // Should the strip be monochrome, these two colours decide what its bits become in the copy.
    SetTextColor(dc, 0x000000);
    SetBkColor(dc, 0xFFFFFF);
    // XOR, AND, XOR draws the picture through its mask. Where the mask is white the two XORs
    // cancel out and the background stays; where it is black the AND clears the pixel and the last
    // XOR leaves the picture.
    BitBlt(dc, x, y, kBlobGlyphWidth, kBlobGlyphHeight, source, 1, cellY, SRCINVERT);
    BitBlt(dc, x, y, kBlobGlyphWidth, kBlobGlyphHeight, source, 1 + kBlobMaskOffset, cellY, SRCAND);
    BitBlt(dc, x, y, kBlobGlyphWidth, kBlobGlyphHeight, source, 1, cellY, SRCINVERT);
    // The shared strip has to leave this device context before it is deleted, as a bitmap can be
    // selected into only one at a time.
    SelectObject(source, previous);
    DeleteDC(source);
  }
  if (focused) {
    // DrawFocusRect works by XOR, so a second call on the same place would erase the frame; the
    // fill above gives it a fresh ground each time.
    RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    DrawFocusRect(dc, &inner);
  }
}
