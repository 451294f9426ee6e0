// The edit window: fonts, drawing, caret, scroll bars, mouse capture and
// the clipboard over the window layer.
#include "ide/editor/kernel/scriv_edit_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/locale.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_status.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/caret.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/scrolling.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"

namespace edit_kernel {

namespace {

// One screen and one printer font set serve every edit window in the process, so loading a font
// for one window changes what the others draw with.
EditFontSet theScreenFonts;
EditFontSet thePrinterFonts;
int liveWindows = 0;
// Zero means the block type format has not been registered; the clipboard methods then leave the
// type out when copying and fall back to a default when pasting.
UINT blockTypeFormat = 0;

bool ReadMetrics(HDC dc, TEXTMETRICA *metrics) { return GetTextMetrics(dc, metrics) != 0; }
// LoadEditFont reads its metrics through this pointer rather than calling GetTextMetrics directly,
// so a caller can substitute its own reader.
FontMetricsReader metricsReader = ReadMetrics;

// Variants in the order they are made after the plain one.
constexpr int kVariantOrder[] = {4, 1, 5, 3, 7, 2, 6};

// Declared after the two font sets, so it is destroyed before them and can still read their
// handles. A set that was freed earlier holds only null handles, which makes the second release do
// nothing.
struct FontSetsAtExit {
  ~FontSetsAtExit() {
    FreeFontSet(theScreenFonts);
    FreeFontSet(thePrinterFonts);
  }
} fontSetsAtExit;

}  // namespace

EditFontSet &ScreenFonts() { return theScreenFonts; }
EditFontSet &PrinterFonts() { return thePrinterFonts; }
void SetFontMetricsReader(FontMetricsReader reader) { metricsReader = reader ? reader : ReadMetrics; }

// Deletes each font handle once. A variant that could not be created shares the plain font's
// handle, so such entries are skipped in the loop and the plain font goes last. Clearing fonts[0]
// matters most: LoadEditFont, SelectBaseFont and SelectStyleFont take a null there to mean that
// nothing is loaded.
void FreeFontSet(EditFontSet &set) {
  HFONT plain = set.fonts[0];
  for (int v = 1; v < 8; ++v)
    if (set.fonts[v] && set.fonts[v] != plain) DeleteObject(set.fonts[v]);
  if (plain) DeleteObject(plain);
  for (HFONT &font : set.fonts) font = nullptr;
  set.face[0] = '\0';
  set.height = -1;
  set.characterSet = 255;
}

void FreePrinterFonts() { FreeFontSet(thePrinterFonts); }

// Maps the codes of a horizontal scroll message to the kinds used here. Codes 4 and 5, the thumb's
// final position and its tracking, share kind 4. A code outside the table gives -1.
int HorzScrollKind(int code) {
  static const int kKinds[] = {0, 1, 2, 3, 4, 4};
  return code >= 0 && code <= 5 ? kKinds[code] : -1;
}

int VertScrollKind(int code) {
  // Indexed by the vertical scroll code: line and page moves become 2 to 5, both thumb codes
  // become 6, and the top and bottom codes, last in Windows' order, become 0 and 1.
  static const int kKinds[] = {2, 3, 4, 5, 6, 6, 0, 1};
  return code >= 0 && code <= 7 ? kKinds[code] : -1;
}

// Returns the caret's rectangle relative to the top left corner of its character cell. For a cell
// 8 wide and 16 high, shape 0 is a bar from -1 to 2 across and 1 to 15 down, so it straddles the
// cell's left edge. Shape 1 covers the bottom 3 pixels, shape 2 the bottom 6 and shape 3 the top
// 6; other values fill the cell.
RECT CaretBox(int shape, int w, int h) {
  switch (shape) {
    case 0: {
      int width = w / 4 + 1;
      return RECT{-(width / 2), 1, -(width / 2) + width, h - 1};
    }
    case 1: return RECT{0, h - (h / 8 + 1), w, h};
    case 2: return RECT{0, h - ((h / 8) * 2 + 2), w, h};
    case 3: return RECT{0, 0, w, (h / 8) * 2 + 2};
    default: return RECT{0, 0, w, h};
  }
}

bool CScrivEditWindow::LoadEditFont(HDC dc, const char *face, int height, uint8_t characterSet,
                                    const ColorElement *elements, EditFontSet &set) {
  // An already loaded set is kept when face, height and character set all agree, which spares
  // creating eight fonts again. The stored character set is the one the metrics reported, not the
  // one asked for.
  if (set.fonts[0] && std::strcmp(set.face, face) == 0 && set.height == height && set.characterSet == characterSet)
    return true;
  // Heights from -1 to 1 are refused before anything is touched, so the set keeps the fonts it
  // had.
  if (height >= -1 && height <= 1) return false;
  LOGFONTA plain{};
  plain.lfHeight = height;
  plain.lfCharSet = characterSet;
  std::strncpy(plain.lfFaceName, face, sizeof plain.lfFaceName - 1);
  HFONT plainFont = CreateFontIndirect(&plain);
  if (!plainFont) plainFont = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  HGDIOBJ previous = SelectObject(dc, plainFont);
  TEXTMETRICA tm{};
  metricsReader(dc, &tm);
  // The old fonts are dropped only once the new plain font exists and has been measured. The call
  // also resets face, height and character set, so those fields have to be filled in after it.
  FreeFontSet(set);
  set.fonts[0] = plainFont;
  std::strncpy(set.face, face, sizeof set.face - 1);
  set.height = height;
  set.characterSet = tm.tmCharSet;
  set.raster = !(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR));
  set.fixedPitch = tm.tmAveCharWidth == tm.tmMaxCharWidth;
  SIZE space{};
  GetTextExtentPoint32(dc, " ", 1, &space);
  set.widestSpace = std::max<int32_t>(set.widestSpace, space.cx);
  set.averageWidth = tm.tmAveCharWidth;
  set.lineHeight = tm.tmHeight + tm.tmExternalLeading;
  // Variants are built from the plain font's measured height, width and character set instead of
  // the requested ones, so that they come out close to its cell. The index is a bit sum: 1 bold, 2
  // italic, 4 underline, so 5 is bold underlined.
  for (int v : kVariantOrder) {
    LOGFONTA variant = plain;
    variant.lfHeight = tm.tmHeight;
    variant.lfWidth = tm.tmAveCharWidth;
    variant.lfCharSet = tm.tmCharSet;
    variant.lfWeight = (v & 1) ? FW_BOLD : 0;
    variant.lfItalic = (v & 2) ? 1 : 0;
    variant.lfUnderline = (v & 4) ? 1 : 0;
    HFONT font = CreateFontIndirect(&variant);
    set.fonts[v] = font ? font : plainFont;
  }
  TEXTMETRICA last = tm;
  set.widestWidth = 0;
  set.tallestHeight = 0;
  for (int v = 0; v < 8; ++v) {
    SelectObject(dc, set.fonts[v]);
    TEXTMETRICA vm{};
    metricsReader(dc, &vm);
    int width = vm.tmAveCharWidth;
    bool raster = !(vm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR));
    // For scalable fonts the reported average width is replaced by one measured over the alphabet.
    // An extent of 236 with an overhang of 2 gives 234 / 26 = 9 pixels per letter. A result of
    // zero or less keeps the reported width.
    if (!raster) {
      SIZE extent{};
      GetTextExtentPoint32(dc, "abcdefghijklmnopqrstuvwxyz", 26, &extent);
      int measured = (extent.cx - vm.tmOverhang) / 26;
      if (measured != width && measured > 0) width = measured;
    }
    set.widths[v] = width;
    set.heights[v] = vm.tmHeight + vm.tmExternalLeading;
    set.widestWidth = std::max(set.widestWidth, width);
    set.tallestHeight = std::max(set.tallestHeight, set.heights[v]);
    // After the loop this holds the metrics of variant 7, the last one measured; the proportional
    // branch below takes its cell size from them.
    last = vm;
  }
  // The extra pixels that bring each variant up to the widest one. With widths of 8 for plain and
  // 9 for bold, plain gets 1 and bold 0. This has to run before unused styles are given the plain
  // size below.
  for (int v = 0; v < 8; ++v) set.measureSpacing[v] = std::max(set.widestWidth - set.widths[v], 0);
  // Styles no colour element uses take the plain variant's size.
  bool bold = false, italic = false, boldItalic = false, underline = false;
  for (int e = 0; elements && e < kColorElementCount; ++e) {
    // An element that is both bold and italic counts only as the combination. If no other element
    // is bold, variants 1 and 5 are still treated as unused. With no element table, every variant
    // takes the plain size.
    if (elements[e].bold && elements[e].italic) {
      boldItalic = true;
    } else {
      bold |= elements[e].bold != 0;
      italic |= elements[e].italic != 0;
    }
    underline |= elements[e].underline != 0;
  }
  auto plainSize = [&set](int v) {
    set.widths[v] = set.widths[0];
    set.heights[v] = set.heights[0];
  };
  if (!underline)
    for (int v = 4; v < 8; ++v) plainSize(v);
  if (!bold) plainSize(1), plainSize(5);
  if (!italic) plainSize(2), plainSize(6);
  if (!boldItalic) plainSize(3), plainSize(7);
  // A fixed pitch set gets one cell large enough for all its variants, and paintSpacing pads the
  // narrower ones to it so that columns line up across styles. Proportional fonts get no padding,
  // since their characters are measured one by one in MeasureLine.
  if (set.fixedPitch) {
    set.cellWidth = *std::max_element(set.widths, set.widths + 8);
    set.cellHeight = std::max(*std::max_element(set.heights, set.heights + 8), 1);
    for (int v = 0; v < 8; ++v) set.paintSpacing[v] = std::max(set.cellWidth - set.widths[v], 0);
  } else {
    set.cellWidth = last.tmMaxCharWidth;
    set.cellHeight = last.tmHeight + last.tmExternalLeading;
    for (int v = 0; v < 8; ++v) set.measureSpacing[v] = set.paintSpacing[v] = 0;
  }
  SelectObject(dc, previous);
  return true;
}

HFONT CScrivEditWindow::SelectPrinterFont(HDC dc, uint32_t style) {
  // The style packs three flags into its lowest bytes: bold, then italic, then underline. For
  // example 0x010001 selects variant 1 + 4 = 5. The font that was selected before is returned so
  // that the caller can put it back.
  int v = ((style & 0xFF) ? 1 : 0) + ((style >> 8 & 0xFF) ? 2 : 0) + ((style >> 16 & 0xFF) ? 4 : 0);
  HFONT previous = static_cast<HFONT>(SelectObject(dc, thePrinterFonts.fonts[v]));
  SetTextCharacterExtra(dc, thePrinterFonts.measureSpacing[v]);
  thePrinterFonts.spacing = thePrinterFonts.measureSpacing[v];
  return previous;
}

bool CScrivEditWindow::LocaleKeepsWindowsText() {
  const LocaleDescriptor *descriptor = CurrentLocale().Descriptor();
  return descriptor && descriptor->platform == kPlatformWindows;
}

CScrivEditWindow::CScrivEditWindow(EditorSettings *settings, const char *clipboardFormatName, bool ansiMode)
    : CScrivView(settings, true), ansiMode_(ansiMode) {
  // Counts the windows sharing the screen fonts; the destructor that brings the count to zero
  // frees them. The printer fonts are not tied to this count and stay until FreePrinterFonts or
  // program exit.
  ++liveWindows;
  // The format is registered once for the process. After a successful registration, names passed
  // by later windows are ignored.
  if (!blockTypeFormat && clipboardFormatName && *clipboardFormatName)
    blockTypeFormat = RegisterClipboardFormatA(clipboardFormatName);
}

CScrivEditWindow::~CScrivEditWindow() {
  if (--liveWindows == 0) FreeFontSet(theScreenFonts);
}

UINT CScrivEditWindow::BlockTypeFormat() { return blockTypeFormat; }

void CScrivEditWindow::SetCaretShapes(const uint8_t insert[4], const uint8_t overtype[4]) {
  std::memcpy(insertShapes_, insert, 4);
  std::memcpy(overtypeShapes_, overtype, 4);
}

COLORREF CScrivEditWindow::Resolve(uint32_t colour) const {
  // A colour carrying the system flag holds a system colour index in its low byte, looked up at
  // each call so that a changed colour scheme takes effect.
  return (colour & kSystemColour) ? GetSysColor(static_cast<int>(colour & 0xFF)) : colour;
}

// ---- drawing ---------------------------------------------------------------------------

HDC CScrivEditWindow::GetDrawContext() {
  if (!window_) return nullptr;
  HDC dc = GetDC(window_);
  // The font found in the context is kept in a single member until ReleaseDrawContext restores it,
  // so a second context must not be fetched before the first is released.
  previousFont_ = static_cast<HFONT>(SelectObject(dc, GetStockObject(ANSI_FIXED_FONT)));
  // A new context starts with its own colours: nothing cached holds for it.
  styleCache_ = -1;
  // CLR_INVALID matches no real colour, so the first SetRunColours call sets both colours on the
  // new context.
  textColour_ = backColour_ = CLR_INVALID;
  return dc;
}

void CScrivEditWindow::ReleaseDrawContext(HDC dc) {
  if (!dc) return;
  SelectObject(dc, previousFont_);
  ReleaseDC(window_, dc);
}

void CScrivEditWindow::SelectBaseFont(HDC dc, bool spaced) {
  if (!dc || !theScreenFonts.fonts[0]) return;
  SelectObject(dc, theScreenFonts.fonts[0]);
  // The spacing field mirrors the extra character spacing set on the context. DrawTextRun reads it
  // to decide how to draw, so the two must change together.
  theScreenFonts.spacing = spaced ? theScreenFonts.paintSpacing[0] : 0;
  SetTextCharacterExtra(dc, theScreenFonts.spacing);
  styleCache_ = 0;
}

void CScrivEditWindow::SelectStyleFont(HDC dc, int element, bool styled) {
  if (!dc || !theScreenFonts.fonts[0]) return;
  int v = 0;
  if (styled) {
    const ColorElement &e = settings_->colors[element];
    v = (e.bold ? 1 : 0) + (e.italic ? 2 : 0) + (e.underline ? 4 : 0);
    // styleCache_ names the variant selected in the current context. GetDrawContext resets it to
    // -1, which no style sum can equal, so the first styled run always selects its font.
    if (v == styleCache_) return;
  }
  styleCache_ = v;
  SelectObject(dc, theScreenFonts.fonts[v]);
  theScreenFonts.spacing = styled ? theScreenFonts.paintSpacing[v] : 0;
  SetTextCharacterExtra(dc, theScreenFonts.spacing);
}

void CScrivEditWindow::SetRunColours(HDC dc, int element, bool highlighted, bool swap) {
  if (!dc) return;
  const ColorElement &e = settings_->colors[element];
  // The highlighted flag only affects elements that use system colours; an element with its own
  // colours looks the same unless swap exchanges text and background.
  COLORREF text = e.useSystemText ? GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT) : e.foreground;
  COLORREF back = e.useSystemWindow ? GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW) : e.background;
  if (swap) std::swap(text, back);
  // The context is called only when a colour differs from the cached one, so code that sets
  // colours on it directly would leave the cache out of step.
  if (text != textColour_) SetTextColor(dc, textColour_ = text);
  if (back != backColour_) SetBkColor(dc, backColour_ = back);
}

void CScrivEditWindow::FillArea(HDC dc, const RECT &rect, uint32_t colour) {
  if (!dc) return;
  HBRUSH brush = CreateSolidBrush(Resolve(colour));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void CScrivEditWindow::DrawTextRun(HDC dc, POINT point, int column, const char *text, int count, bool opaque,
                                   bool) {
  if (!dc || count <= 0) return;
  // The character conversion below works in place and the caller's text is const, so it is done on
  // a copy. The count stays the same, which keeps each character at its column.
  std::string copy(text, static_cast<size_t>(count));
  uint8_t set = theScreenFonts.characterSet;
  if (ansiMode_) {
    if (set == 255) LocaleWindowsToInternal(copy.data(), copy.data(), count);
  } else if (set != 0x80 && set != 0x81 && set != 0x88 && set != 0xFF && set != 2) {
    LocaleInternalToWindows(copy.data(), copy.data(), count);
  }
  int32_t line = kernelView_.cursor.line;
  RECT box{point.x, point.y, point.x + TextWidth(line, column, count), point.y + lineHeight_};
  SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
  UINT options = opaque ? ETO_OPAQUE : 0;
  int at = 0;
  int x = point.x;
  // Raster fonts with added spacing: the first characters one at a time
  // while the position sits on the byte edge the spacing would smear.
  if (theScreenFonts.raster && theScreenFonts.spacing != 0 && count > 1) {
    // The loop ends at the first character that starts off an edge, and the remainder goes out in
    // one call. With x at 16 and a widest width of 9, one character is drawn at 16, x becomes 25,
    // and 25 % 8 = 1 stops the loop.
    while (at < count && (x % 8 == 0 || x % 8 == 7)) {
      ExtTextOut(dc, x, point.y, options, &box, copy.data() + at, 1, nullptr);
      x += FixedPitch() ? theScreenFonts.widestWidth : TextWidth(line, column + at, 1);
      ++at;
    }
  }
  if (at < count) ExtTextOut(dc, x, point.y, options, &box, copy.data() + at, static_cast<UINT>(count - at), nullptr);
}

void CScrivEditWindow::ScrollArea(HDC dc, const RECT *area, RECT *update, int dx, int dy) {
  if (!dc || !window_) return;
  RECT client{};
  GetClientRect(window_, &client);
  // With no area given, the whole client area scrolls. Drawing is clipped to the client area
  // either way, and update receives the rectangle that the scroll uncovered and that needs
  // repainting.
  ScrollDC(dc, dx, dy, area ? area : &client, &client, nullptr, update);
}

// ---- focus, mouse, caret -------------------------------------------------------------------

POINT CScrivEditWindow::GetMousePosition() {
  POINT point{};
  GetCursorPos(&point);
  if (window_) ScreenToClient(window_, &point);
  return point;
}

bool CScrivEditWindow::HasFocus() { return window_ && GetFocus() == window_; }

bool CScrivEditWindow::IsButtonUpPending() {
  MSG message{};
  // PM_NOREMOVE leaves the message in the queue, so the normal message loop still receives the
  // button release.
  return window_ && PeekMessageA(&message, window_, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE);
}

void CScrivEditWindow::HideTextCaret() {
  // Windows counts hide calls, so each one needs a matching ShowCaret before the caret is visible
  // again.
  if (window_) HideCaret(window_);
}

void CScrivEditWindow::ReleaseMouse() { ReleaseCapture(); }
void CScrivEditWindow::CaptureMouse() {
  if (window_) SetCapture(window_);
}

// Creates a new caret at each call, because its size depends on the shape, the font and, for
// proportional text, the character under the cursor. CreateCaret replaces the previous caret and
// leaves the new one hidden, hence the ShowCaret at the end.
void CScrivEditWindow::PlaceCaret(int column, int row) {
  if (!window_ || !HasKernel()) return;
  uint32_t cell = 0;
  CommandString ask;
  // The kernel writes its answer through the pointer while Run executes, so cell has to outlive
  // that call. The low two bits then pick one of the four shapes for the current insert or
  // overtype mode.
  ask.Op(kOpGetCursorCell).Pointer(&cell).Return();
  Run(ask);
  bool insert = Status()->options & kOptInsert;
  int shape = (insert ? insertShapes_ : overtypeShapes_)[cell & 3];
  TextPos cursor = kernelView_.cursor;
  int w = FixedPitch() ? charWidth_ : TextWidth(cursor.line, cursor.column, 1);
  int h = lineHeight_;
  RECT box = CaretBox(shape, w, h);
  lastCaretGrey_ = TestLineValueBits(cursor.line, kProtectedLineBit);
  // Fixed pitch multiplies the column argument by the cell width; proportional text ignores the
  // argument and adds up measured widths to the cursor's own column. With left_ at 0, a margin of
  // 4, column 10 and width 8, x is 84, and shape 0 then spans 83 to 86.
  int x = left_ + leftMargin_ + (FixedPitch() ? column * w : PixelFromColumn(cursor.line, cursor.column));
  int y = top_ + row * h;
  lastCaret_ = RECT{x + box.left, y + box.top, x + box.right, y + box.bottom};
  // A bitmap handle of 1 asks Windows for a grey caret, used on protected lines; null gives the
  // solid one.
  CreateCaret(window_, lastCaretGrey_ ? reinterpret_cast<HBITMAP>(1) : nullptr, box.right - box.left,
              box.bottom - box.top);
  SetCaretPos(lastCaret_.left, lastCaret_.top);
  ShowCaret(window_);
}

// ---- scroll bars -------------------------------------------------------------------------------

void CScrivEditWindow::SetHorzScrollPos(int position) {
  if (!window_ || scrollBarsSuppressed_ || !horzBarEnabled_) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  info.nPos = position;
  SetScrollInfo(window_, SB_HORZ, &info, TRUE);
}

void CScrivEditWindow::SetHorzScrollRange(int minimum, int maximum, int page) {
  if (!window_ || scrollBarsSuppressed_ || !horzBarEnabled_) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // Range and page are set together, without touching the position, because Windows derives the
  // thumb's size and the bar's visibility from both.
  info.fMask = SIF_PAGE | SIF_RANGE;
  info.nMin = minimum;
  info.nMax = maximum;
  info.nPage = static_cast<UINT>(std::max(page, 0));
  SetScrollInfo(window_, SB_HORZ, &info, TRUE);
}

void CScrivEditWindow::SetVertScrollPos(int position) {
  if (!window_ || scrollBarsSuppressed_ || !vertBarEnabled_) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  info.nPos = position;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
}

void CScrivEditWindow::SetVertScrollRange(int minimum, int maximum, int page) {
  if (!window_ || scrollBarsSuppressed_ || !vertBarEnabled_) return;
  if (kernelView_.topLine > 1 && page >= LineCount()) maximum = page;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_PAGE | SIF_RANGE;
  info.nMin = minimum;
  info.nMax = maximum;
  info.nPage = static_cast<UINT>(std::max(page, 0));
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
}

// ---- measuring -----------------------------------------------------------------------------------

bool CScrivEditWindow::MeasureLine(int32_t line, std::string &text, std::vector<int> &widths) {
  // Fetches the line as displayed and measures each character in the font of its colour run.
  // Column c is at widths[c - 1]. On false the outputs must not be used; the callers fall back to
  // the base class. They also test for fixed pitch first, so this costly path runs only for
  // proportional fonts.
  if (!HasKernel()) return false;
  std::vector<char> buffer(static_cast<size_t>(Status()->maxLineLength) + 1);
  std::vector<ColourRun> runs(256);
  DisplayRequest request{};
  request.text = buffer.data();
  request.textCapacity = static_cast<int16_t>(buffer.size());
  request.runs = runs.data();
  request.runCapacity = static_cast<int16_t>(runs.size());
  settings_->GetBlockInfo(1, &request, &kernelView_);
  if (!settings_->GetDisplayLine(&request, line, &kernelView_)) {
    MessageBeep(0);
    return false;
  }
  MergeColourRuns(request);
  text.assign(request.text, static_cast<size_t>(request.displayLength));
  widths.assign(text.size(), 0);
  HDC dc = window_ ? GetDC(window_) : nullptr;
  if (!dc) return false;
  HGDIOBJ previous = SelectObject(dc, theScreenFonts.fonts[0]);
  // A run stores only its last column, so each one starts right after the previous. Runs ending at
  // 4 and 9 cover columns 1 to 4 and 5 to 9. Characters beyond the last run keep width 0.
  int start = 1;
  for (int r = 0; r < request.runCount; ++r) {
    const ColorElement &e = settings_->colors[request.runs[r].colourClass];
    int v = request.syntax ? (e.bold ? 1 : 0) + (e.italic ? 2 : 0) + (e.underline ? 4 : 0) : 0;
    SelectObject(dc, theScreenFonts.fonts[v]);
    SetTextCharacterExtra(dc, theScreenFonts.measureSpacing[v]);
    for (int c = start; c <= request.runs[r].lastColumn && c <= static_cast<int>(text.size()); ++c) {
      SIZE size{};
      GetTextExtentPoint32(dc, &text[static_cast<size_t>(c - 1)], 1, &size);
      widths[static_cast<size_t>(c - 1)] = size.cx;
    }
    start = request.runs[r].lastColumn + 1;
  }
  SelectObject(dc, previous);
  ReleaseDC(window_, dc);
  return true;
}

std::pair<int, int> CScrivEditWindow::ColumnFromPixel(int32_t line, int x) {
  std::string text;
  std::vector<int> widths;
  if (FixedPitch() || !MeasureLine(line, text, widths)) return CScrivView::ColumnFromPixel(line, x);
  // Returns the number of whole columns between the left column and x, and the pixels left over
  // inside the next one. With a margin of 4, widths 5, 7 and 6 from column 1 and x at 18, the
  // offset is 14; two columns end at 12, so the result is {2, 2}.
  int offset = std::max(x - leftMargin_, 0);
  int walked = 0, edge = 0;
  for (int column = kernelView_.leftColumn;; ++column) {
    // Columns past the text count as spaces of at least one pixel, so the walk keeps advancing;
    // the line length limit below ends it for a far x.
    int width = column <= static_cast<int>(widths.size()) ? widths[static_cast<size_t>(column - 1)]
                                                            : std::max(spaceWidth_, 1);
    if (edge + width > offset) return {walked, offset - edge};
    edge += width;
    ++walked;
    if (walked > Status()->maxLineLength) return {walked, 0};
  }
}

int CScrivEditWindow::PixelFromColumn(int32_t line, int column) {
  std::string text;
  std::vector<int> widths;
  if (FixedPitch() || !MeasureLine(line, text, widths)) return CScrivView::PixelFromColumn(line, column);
  auto widthOf = [&](int c) {
    return c >= 1 && c <= static_cast<int>(widths.size()) ? widths[static_cast<size_t>(c - 1)] : spaceWidth_;
  };
  int sum = 0;
  if (column >= kernelView_.leftColumn) {
    for (int c = kernelView_.leftColumn; c < column; ++c) sum += widthOf(c);
  } else {
    // A column left of the visible area gives a negative distance. With left column 3 and widths 5
    // and 7, column 1 lies at -12. The left margin is not included; PlaceCaret adds it.
    for (int c = column; c < kernelView_.leftColumn; ++c) sum -= widthOf(c);
  }
  return sum;
}

int CScrivEditWindow::TextWidth(int32_t line, int column, int count) {
  std::string text;
  std::vector<int> widths;
  if (FixedPitch() || !MeasureLine(line, text, widths)) return CScrivView::TextWidth(line, column, count);
  int sum = 0;
  for (int c = column; c < column + count; ++c)
    sum += c >= 1 && c <= static_cast<int>(widths.size()) ? widths[static_cast<size_t>(c - 1)] : spaceWidth_;
  return sum;
}

int CScrivEditWindow::PixelToColumn(int32_t row, int x) {
  if (FixedPitch()) return CScrivView::PixelToColumn(row, x);
  int32_t line = row;
  // Adding half a space width makes a click on the right part of a narrow character land on the
  // next column. The result is capped one past the maximum line length, the position after the
  // last possible character.
  int column = ColumnFromPixel(line, x + spaceWidth_ / 2).first + horizontalScroll_ + 1;
  return std::min<int>(column, Status()->maxLineLength + 1);
}

void CScrivEditWindow::MergeColourRuns(DisplayRequest &request) {
  if (!request.syntax || request.runCount < 2) return;
  auto looksTheSame = [this](const ColourRun &a, const ColourRun &b) {
    if (a.highlight != b.highlight) return false;
    const ColorElement &x = settings_->colors[a.colourClass];
    const ColorElement &y = settings_->colors[b.colourClass];
    auto textOf = [this](const ColorElement &e) { return e.useSystemText ? Resolve(kSystemColour | COLOR_WINDOWTEXT) : e.foreground; };
    auto backOf = [this](const ColorElement &e) { return e.useSystemWindow ? Resolve(kSystemColour | COLOR_WINDOW) : e.background; };
    // Class 0 compares more loosely: next to another class only underline and background have to
    // agree, so differing text colour, bold or italic does not split the run.
    if (a.colourClass == 0 || b.colourClass == 0)
      return a.colourClass == b.colourClass ? true : (x.underline == y.underline && backOf(x) == backOf(y));
    return x.bold == y.bold && x.italic == y.italic && x.underline == y.underline && textOf(x) == textOf(y) &&
           backOf(x) == backOf(y);
  };
  // Compacts the runs in place. The write index never passes the read index, so no unread run is
  // overwritten. If runs end at 4, 7 and 12 and the first two look the same, two remain, ending at
  // 7 and 12.
  int16_t out = 0;
  for (int16_t i = 0; i < request.runCount; ++i) {
    if (out > 0 && looksTheSame(request.runs[out - 1], request.runs[i])) {
      request.runs[out - 1].lastColumn = request.runs[i].lastColumn;
      continue;
    }
    request.runs[out++] = request.runs[i];
  }
  request.runCount = out;
}

// ---- window and fonts ---------------------------------------------------------------------------

void CScrivEditWindow::AttachWindow(HWND window) {
  CScrivView::AttachWindow(window);
  SetFontMetrics(true);
}

void CScrivEditWindow::RefreshSyntaxFont() {
  // A view with a syntax uses the cell size that covers all style variants; one without a syntax,
  // or without a kernel, uses the plain font's average width and line height.
  SetFontMetrics(HasKernel() && GetKernelSyntax(Execute(), &kernelView_) != 0);
}

void CScrivEditWindow::SetFontMetrics(bool cell) {
  const EditFontSet &set = theScreenFonts;
  charWidth_ = cell ? set.cellWidth : set.averageWidth;
  lineHeight_ = cell ? set.cellHeight : set.lineHeight;
  spaceWidth_ = set.widestSpace;
  kernelView_.simpleVerticalMoves = set.fixedPitch ? 1 : 0;
  rasterFont_ = set.raster;
  if (window_) {
    RECT client{};
    GetClientRect(window_, &client);
    // OnResize is called although the window's size has not changed, because the character and
    // line sizes it is divided into have.
    OnResize(client.right - client.left, client.bottom - client.top);
  }
}

// ---- the clipboard ----------------------------------------------------------------------------------

HGLOBAL CScrivEditWindow::GetClipboardBlock() {
  if (!HasKernel()) return nullptr;
  uint32_t length = GetKernelTextLength(Execute(), &kernelView_);
  if (length == 0 || length == 0xFFFFFFFFu) return nullptr;
  // The extra zeroed byte terminates the text. The block is moveable, as the clipboard requires,
  // and belongs to the caller until the clipboard accepts it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
  if (!block) return nullptr;
  char *text = static_cast<char *>(GlobalLock(block));
  GetKernelText(length, text, Execute(), &kernelView_);
  GlobalUnlock(block);
  return block;
}

HGLOBAL CScrivEditWindow::GetClipboardBlockType() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
  if (!block) return nullptr;
  *static_cast<uint8_t *>(GlobalLock(block)) = GetKernelBlockType(Execute(), &kernelView_);
  GlobalUnlock(block);
  return block;
}

void CScrivEditWindow::InsertGlobalText(HGLOBAL block, uint8_t type) {
  if (!block || !HasKernel()) return;
  const char *data = static_cast<const char *>(GlobalLock(block));
  if (!data) return;
  // Text from another program need not be terminated inside its block.
  std::string text(data, strnlen(data, GlobalSize(block)));
  GlobalUnlock(block);
  uint8_t previous = GetKernelBlockType(Execute(), &kernelView_);
  // The kernel's block type is switched only for this insertion and put back afterwards. The text
  // has been copied and the block unlocked by then; the block itself is not freed here.
  SetKernelBlockType(type, Execute(), &kernelView_);
  InsertString(text.c_str());
  SetKernelBlockType(previous, Execute(), &kernelView_);
}

void CScrivEditWindow::CopyToClipboard(UINT format) {
  // The text is built before the clipboard is opened, so with nothing to copy the clipboard keeps
  // its contents. If opening fails, the block still belongs to this method and is freed.
  HGLOBAL text = GetClipboardBlock();
  if (!text) return;
  if (!OpenClipboard(window_)) {
    GlobalFree(text);
    return;
  }
  EmptyClipboard();
  SetClipboardData(format, text);
  if (blockTypeFormat)
    if (HGLOBAL type = GetClipboardBlockType()) SetClipboardData(blockTypeFormat, type);
  CloseClipboard();
}

void CScrivEditWindow::AppendToClipboard() {
  if (!HasKernel() || !IsClipboardFormatAvailable(CF_TEXT)) return;
  uint32_t length = GetKernelTextLength(Execute(), &kernelView_);
  if (length == 0xFFFFFFFFu || !OpenClipboard(window_)) return;
  HANDLE old = GetClipboardData(CF_TEXT);
  const char *oldText = old ? static_cast<const char *>(GlobalLock(old)) : nullptr;
  // Without readable old text the joined string starts empty, so appending then amounts to a plain
  // copy.
  std::string joined = oldText ? std::string(oldText, strnlen(oldText, GlobalSize(old))) : std::string();
  if (oldText) GlobalUnlock(old);
  // The result including its terminator may take at most 65535 bytes. With 65000 old bytes, 534
  // more still fit and 535 do not; in that case the clipboard is left as it was.
  if (joined.size() + length + 1 > 0xFFFF) {
    CloseClipboard();
    return;
  }
  std::string block(length, '\0');
  GetKernelText(length, block.data(), Execute(), &kernelView_);
  joined.append(block.c_str());
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, joined.size() + 1);
  if (text) {
    std::memcpy(GlobalLock(text), joined.c_str(), joined.size() + 1);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
  }
  CloseClipboard();
}

void CScrivEditWindow::PasteFromClipboard(UINT format) {
  if (!HasKernel() || !IsClipboardFormatAvailable(format) || !OpenClipboard(window_)) return;
  uint32_t options = Status()->options;
  // The marked block is replaced only if blocks are not persistent and typing replaces them. This
  // comes after the clipboard has been opened, so a paste that cannot open it deletes nothing.
  if (!(options & kOptPersistentBlocks) && (options & kOptTypingReplacesBlock))
    ClearMatchAndDeleteBlock(Execute(), &kernelView_);
  uint8_t type = kBlockNonInclusive;
  if (blockTypeFormat)
    if (HANDLE typeBlock = GetClipboardData(blockTypeFormat)) {
      if (GlobalSize(typeBlock) >= 1) {
        type = *static_cast<const uint8_t *>(GlobalLock(typeBlock));
        GlobalUnlock(typeBlock);
        // The type byte may come from any program that uses the format, so a value above the
        // largest one accepted here becomes the non-inclusive type, the same as when no type is
        // present.
        if (type > kBlockNonInclusive) type = kBlockNonInclusive;
      }
    }
  HANDLE text = GetClipboardData(format);
  CloseClipboard();
  InsertGlobalText(text, type);
}

}  // namespace edit_kernel
