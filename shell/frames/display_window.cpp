// The display window's cell buffer: construction, the font it is measured in,
// and writing text at the output cursor with wrapping and scrolling. Writes
// only invalidate; a forced repaint happens at most every 150 ms across all
// display windows, so long listings are not painted line by line.
#include "shell/frames/display_window.h"

#include <algorithm>
#include <cstring>

#include "foundation/locale.h"
#include "foundation/sound_bell.h"
#include "foundation/tab_stops.h"
#include "platform/mfc/window_hooks.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "shell/frames/console_output_window.h"

namespace {

// Measures a font into cell units, keeps a character array and a parallel attribute array, and
// turns written text into changes to both. WriteText splits the text, PutText stores each piece at
// a linear position, and SetCursorRowCol then scrolls whatever lies below the last row into view.
// Metrics have to be known before any pixel rectangle is converted to cells, and the arrays have
// to exist before writing, since the writers return at once without them. A cell is found at row *
// m_columns + column, so changing the column count means rebuilding the arrays.
constexpr char kDisplayTab = '\t';
constexpr char kDisplayBell = '\a';
// Character sets whose fonts take the text as it is.
constexpr uint8_t kSymbolCharset = 2;
constexpr uint8_t kShiftJisCharset = 128;
constexpr uint8_t kHangeulCharset = 129;
constexpr uint8_t kBig5Charset = 136;
constexpr uint8_t kOemCharset = 255;
constexpr ULONGLONG kThrottleMilliseconds = 150;

// The one time stamp every display window's forced repaint shares.
ULONGLONG lastForcedDisplayRepaint = 0;

// PutText asks this only when m_localeKind2 is false; fonts outside these sets get their text
// through LocaleInternalToWindows.
bool CharsetTakesTextUnchanged(uint8_t charset) {
  return charset == kShiftJisCharset || charset == kHangeulCharset || charset == kBig5Charset ||
         charset == kOemCharset || charset == kSymbolCharset;
}

// A device context with the window's font selected: the window's own, or a
// memory one while there is no window, so that measuring needs no window
// manager (a served form's editor has no window).
class DisplayFontDc {
 public:
  DisplayFontDc(HWND window, HFONT font)
      : window_(window), dc_(window ? ::GetDC(window) : ::CreateCompatibleDC(nullptr)) {
    // The earlier object is kept because the destructor must select it back before the context is
    // given up, so the font is no longer selected anywhere.
    previous_ = ::SelectObject(dc_, font);
  }
  ~DisplayFontDc() {
    ::SelectObject(dc_, previous_);
    // The release must match how the context was obtained: GetDC pairs with ReleaseDC,
    // CreateCompatibleDC with DeleteDC.
    if (window_) {
      ::ReleaseDC(window_, dc_);
    } else {
      ::DeleteDC(dc_);
    }
  }
  // A copy would make two destructors release the same context.
  DisplayFontDc(const DisplayFontDc &) = delete;
  DisplayFontDc &operator=(const DisplayFontDc &) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace

DisplayColorSet DefaultDisplayColors() {
  // The stored default: 00 0F 07 00 00 0F 00 0F 00 0F 00 07 00 07.
  static const uint8_t kBytes[14] = {0x00, 0x0F, 0x07, 0x00, 0x00, 0x0F, 0x00,
                                     0x0F, 0x00, 0x0F, 0x00, 0x07, 0x00, 0x07};
  DisplayColorSet colors;
  // Bytes are taken two at a time, foreground first: pair 0 becomes {0x00, 0x0F} and pair 1
  // becomes {0x07, 0x00}.
  for (int i = 0; i < 7; ++i) colors.pairs[i] = {kBytes[2 * i], kBytes[2 * i + 1]};
  return colors;
}

// Measures through a memory context, as there is no window yet. Until buffers are allocated, for
// instance by CreateChild, the writing methods do nothing.
CDisplayWindow::CDisplayWindow() {
  m_fontKind = ANSI_FIXED_FONT;
  // A missing descriptor counts as false. The flag decides in PutText whether text is stored as
  // Windows text or first converted from the locale's internal form.
  m_localeKind2 = CurrentLocale().Descriptor() && CurrentLocale().Descriptor()->platform == kPlatformWindows;
  UpdateFontMetrics(false);
}

CDisplayWindow::CDisplayWindow(DWORD exStyle, DWORD style, CWnd *parent, const char *title, bool mdiChild,
                               int32_t windowTop, int32_t windowLeft, int32_t windowBottom, int32_t windowRight,
                               int32_t bufferBottom, int32_t bufferRight, char fill, const DisplayColorSet &colors,
                               HBRUSH background, bool allocateBuffers, HCURSOR cursor, HICON icon)
    : m_mdiChild(mdiChild), m_fill(fill) {
  // The grid is measured from the window's own left and top cell: with windowLeft 10 and
  // bufferRight 90 there are 80 columns.
  m_columns = bufferRight - windowLeft;
  m_rows = bufferBottom - windowTop;
  m_fontKind = ANSI_FIXED_FONT;
  // The rectangle below multiplies cells by these metrics, so they must be taken first.
  UpdateFontMetrics(false);
  int frameWidth = 0, frameHeight = 0;
  if (style & WS_CAPTION) {
    frameWidth += 2 * ::GetSystemMetrics(SM_CXBORDER);
    frameHeight += ::GetSystemMetrics(SM_CYBORDER) + ::GetSystemMetrics(SM_CYCAPTION);
  }
  if (style & WS_THICKFRAME) {
    frameWidth = 2 * ::GetSystemMetrics(SM_CXBORDER) + 2 * ::GetSystemMetrics(SM_CXFRAME);
    frameHeight += 2 * ::GetSystemMetrics(SM_CYFRAME);
  }
  // Cell coordinates become pixels: with an average width of 8 and windowRight 80, the right edge
  // is 640 plus the frame's share.
  const RECT rectangle{windowLeft * m_averageWidth, windowTop * m_lineHeight,
                       windowRight * m_averageWidth + frameWidth, windowBottom * m_lineHeight + frameHeight};
  // The buffers come before the window, so handlers that run during its creation already find a
  // grid.
  if (allocateBuffers) AllocateBuffers(m_columns, m_rows);
  m_defaultPainting = !allocateBuffers;
  m_localeKind2 = CurrentLocale().Descriptor() && CurrentLocale().Descriptor()->platform == kPlatformWindows;
  // AllocateBuffers has already filled the cells with the default colours; the Clear at the end
  // replaces them with these.
  m_colors = colors;
  RegisterAndCreate(exStyle, style, parent, title, rectangle, background, cursor, icon);
  if (HasBuffers()) Clear(static_cast<uint8_t>(m_fill), kNormalAttribute);
}

CDisplayWindow::~CDisplayWindow() {
  // The console pointer is global, and SetCursorRowCol compares against it, so it must not outlive
  // the object.
  if (ConsoleOutputWindow() == this) SetConsoleOutputWindow(nullptr);
  if (m_autoScrollTimer && ::IsWindow(m_hWnd)) ::KillTimer(m_hWnd, m_autoScrollTimer);
}

void CDisplayWindow::RegisterAndCreate(DWORD exStyle, DWORD style, CWnd *parent, const char *title,
                                       const RECT &rectangle, HBRUSH background, HCURSOR cursor, HICON icon) {
  const char *className =
      AfxRegisterWndClass(CS_DBLCLKS, cursor ? cursor : ::LoadCursorA(nullptr, IDC_IBEAM), background, icon);
  if (m_mdiChild) {
    // The cast yields null when the parent is not an MDI frame window.
    Create(className, title, style, rectangle, dynamic_cast<CMDIFrameWnd *>(parent), nullptr);
  } else {
    // CreateEx takes a width and a height, hence the subtractions, whereas the MDI call takes the
    // rectangle itself.
    CreateEx(exStyle, className, title, style, rectangle.left, rectangle.top, rectangle.right - rectangle.left,
             rectangle.bottom - rectangle.top, parent ? parent->m_hWnd : nullptr, nullptr);
  }
}

BOOL CDisplayWindow::CreateChild(DWORD style, CWnd *parent, const RECT &rectangle, UINT id, const char *className) {
  // A first creation needs metrics to turn the pixel rectangle into cells: 640 by 400 with 8 by 16
  // cells gives 80 columns and 25 rows.
  if (!m_hWnd) {
    m_fontKind = ANSI_FIXED_FONT;
    UpdateFontMetrics(false);
  }
  // Must precede the new allocation, because giving back the highlighted attributes indexes the
  // old grid.
  ClearSelection();
  AllocateBuffers((rectangle.right - rectangle.left) / m_averageWidth, (rectangle.bottom - rectangle.top) / m_lineHeight);
  m_defaultPainting = false;
  if (!className) className = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_IBEAM));
  return Create(className, nullptr, style | WS_CHILD, rectangle, parent, id);
}

void DisplayWindowDeleter::operator()(CDisplayWindow *window) const {
  // Destroying the window deletes the object as well, so a delete on this path would free it
  // twice.
  if (window->m_hWnd) {
    window->DestroyWindow();
  } else {
    delete window;
  }
}

BOOL CDisplayWindow::DestroyWindow() {
  if (m_mdiChild) return CSystemMDIChildWnd::DestroyWindow();
  return CWnd::DestroyWindow();
}

// Columns win over rows when the cell limit is reached: 200 by 200 would be 40000 cells, so the
// rows drop to 163, which makes 32600. At least one row and one column remain. Existing contents
// are discarded.
void CDisplayWindow::AllocateBuffers(int32_t columns, int32_t rows) {
  m_columns = std::max(columns, 1);
  m_rows = std::max(rows, 1);
  if (m_columns > kMaxDisplayCells) m_columns = kMaxDisplayCells;
  while (m_rows > 1 && m_columns * m_rows > kMaxDisplayCells) --m_rows;
  const int32_t cells = m_columns * m_rows;
  m_characters = std::make_unique<char[]>(cells);
  std::memset(m_characters.get(), m_fill, cells);
  m_attributes = std::make_unique<CellAttribute[]>(cells);
  std::fill_n(m_attributes.get(), cells, m_colors.pairs[0]);
  // The saved attributes were sized for the old grid and cannot be indexed with the new column
  // count.
  m_savedAttributes.reset();
  m_dirty = true;
}

// ---- Fonts ----

void CDisplayWindow::SelectFontKind(int kind) { m_fontKind = kind; }

// A null answer from the hook falls through to the stock font. Stock fonts belong to the system
// and need no deletion.
HFONT CDisplayWindow::DisplayFont() {
  // A window that has a font object paints in its font; the others in the
  // stock font of their kind.
  if (GetInterface(17) && AfxWindowObjectHooks().fontHandle)
    if (HFONT font = AfxWindowObjectHooks().fontHandle(GetFontObject())) return font;
  return static_cast<HFONT>(::GetStockObject(m_fontKind));
}

HFONT GetWindowCFont(CWnd *window) {
  if (!window) return static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
  // A display window must be asked first, as its fallback is the stock font of its own kind and
  // not the system font.
  if (auto *display = dynamic_cast<CDisplayWindow *>(window)) return display->DisplayFont();
  if (window->GetInterface(17) && AfxWindowObjectHooks().fontHandle)
    if (HFONT font = AfxWindowObjectHooks().fontHandle(window->GetFontObject())) return font;
  // A control that was never given a font answers WM_GETFONT with null, which means it draws in
  // the system font.
  if (HFONT font = reinterpret_cast<HFONT>(window->SendMessage(WM_GETFONT))) return font;
  return static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
}

// Takes cell sizes from the current font and resets scrolling. With relayout set and a window
// present, it also grows the buffer until it covers the client area; it does not shrink it.
void CDisplayWindow::UpdateFontMetrics(bool relayout) {
  HFONT font = DisplayFont();
  {
    DisplayFontDc measure(m_hWnd, font);
    TEXTMETRICA metrics{};
    ::GetTextMetrics(measure.dc(), &metrics);
    // Height and width are used as divisors throughout, so neither may be zero.
    m_lineHeight = std::max<int32_t>(metrics.tmHeight, 1);
    m_averageWidth = std::max<int32_t>(metrics.tmAveCharWidth, 1);
    m_fontCharset = metrics.tmCharSet;
    INT widths[224] = {};
    ::GetCharWidth(measure.dc(), 0x20, 0xFF, widths);
    m_minimumWidth = *std::min_element(std::begin(widths), std::end(widths));
    // Covers both a failed width query, which leaves zeros, and glyphs of no width. The font then
    // counts as fixed pitch.
    if (m_minimumWidth < 1) m_minimumWidth = m_averageWidth;
  }
  // An average of 7 with a narrowest glyph of 3 marks the font as proportional, and FitWidth then
  // returns 3, so that a row of narrow glyphs still fills the window.
  m_proportional = m_averageWidth != m_minimumWidth;
  // The offsets are pixel multiples of the old cell size and mean nothing in the new one.
  m_horizontalOffset = m_verticalOffset = 0;
  if (!m_hWnd) return;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (!relayout) return;
  // Columns round up to include a partly visible one: with a fit width of 8, 640 pixels give 80
  // columns and 641 give 81. Rows, below, round down.
  const int32_t visibleColumns = (m_usableWidth - 1) / FitWidth() + 1;
  m_visibleRows = std::max(m_clientHeight / m_lineHeight, 1);
  if (HasBuffers() && (m_columns < visibleColumns || m_rows < m_visibleRows))
    ResizeBuffer(std::max(m_columns, visibleColumns), std::max(m_rows, m_visibleRows));
  // ResizeBuffer may drop rows to stay under the cell limit, so the grid can still be shorter than
  // the window.
  m_visibleRows = std::min(m_visibleRows, m_rows);
  if (IsWindowVisible()) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDisplayWindow::OnFontChanged(ISupports *sender, int code) {
  // Only bit 0 of the code calls for new metrics; the base class is told in either case.
  if (code & 1) UpdateFontMetrics(true);
  CSystemMDIChildWnd::OnFontChanged(sender, code);
}

// Adds up the pieces between tabs. A fixed-pitch piece is plain multiplication; a proportional one
// is measured by GDI, with the context made on first need and reused for later pieces.
int32_t CDisplayWindow::TextExtent(const char *rowText, int32_t count) {
  std::unique_ptr<DisplayFontDc> measure;
  auto pieceWidth = [&](const char *piece, int32_t length) -> int32_t {
    if (!m_proportional) return length * m_averageWidth;
    if (!measure) measure = std::make_unique<DisplayFontDc>(m_hWnd, DisplayFont());
    SIZE size{};
    ::GetTextExtentPoint32(measure->dc(), piece, length, &size);
    return size.cx;
  };
  int32_t width = 0, start = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (rowText[i] != kDisplayTab) continue;
    width += pieceWidth(rowText + start, i - start);
    // Tab stops are counted in average-width columns even for proportional text. With an average
    // of 7, a width of 23 pixels counts as column 3, and the stop found from there is turned back
    // into pixels.
    width = NextTabStop(width / m_averageWidth) * m_averageWidth;
    start = i + 1;
  }
  return width + pieceWidth(rowText + start, count - start);
}

int32_t CDisplayWindow::ColumnAtX(const char *rowText, int32_t length, int32_t x, int mode) {
  // The division is exact only for plain fixed-pitch text, so the loops below correct the guess by
  // real extents. With 8-pixel cells and x at 20, column 2 has its left edge at 16 and its right
  // at 24: mode 0 gives 3, mode 1 gives 2, and mode 2 gives 2 on the tie.
  int32_t column = std::clamp(x / m_averageWidth, 0, length);
  while (column < length && TextExtent(rowText, column + 1) <= x) ++column;
  while (column > 0 && TextExtent(rowText, column) > x) --column;
  // Now the boundary `column` lies at or left of x, and the next one right of it.
  const int32_t left = TextExtent(rowText, column);
  if (mode == 1 || left == x || column == length) return column;
  if (mode == 0) return column + 1;
  const int32_t right = TextExtent(rowText, column + 1);
  return x - left <= right - x ? column : column + 1;
}

// ---- Writing ----

CellAttribute CDisplayWindow::Resolve(uint16_t attribute) const {
  if (attribute == kNormalAttribute) return m_colors.pairs[0];
  // The low byte is the foreground and the high byte the background, so 0x0F07 is colour 7 on
  // colour 15.
  return {static_cast<uint8_t>(attribute & 0xFF), static_cast<uint8_t>(attribute >> 8)};
}

char CDisplayWindow::CharAt(int32_t row, int32_t column) const {
  if (!HasBuffers() || row < 0 || row >= m_rows || column < 0 || column >= m_columns) return '\0';
  return m_characters[row * m_columns + column];
}

CellAttribute CDisplayWindow::AttributeAt(int32_t row, int32_t column) const {
  // Out of range gives the default cell, foreground 0 on background 15, whatever the window's own
  // normal pair is.
  if (!HasBuffers() || row < 0 || row >= m_rows || column < 0 || column >= m_columns) return {};
  return m_attributes[row * m_columns + column];
}

std::string CDisplayWindow::RowText(int32_t row) const {
  if (!HasBuffers() || row < 0 || row >= m_rows) return {};
  // Rows are not NUL-terminated, so the length has to be passed.
  return std::string(m_characters.get() + row * m_columns, m_columns);
}

void CDisplayWindow::Clear(uint8_t fill, uint16_t attribute) {
  if (!HasBuffers()) return;
  if (fill != 255) m_fill = static_cast<char>(fill);
  const CellAttribute cell = Resolve(attribute);
  // A Clear leaves m_dirty false until a write, a scroll or an allocation sets it, so the first
  // cell is compared in place of the whole grid. Repeating the same clear then neither fills nor
  // repaints.
  if (!m_dirty && m_characters[0] == m_fill && m_attributes[0] == cell) return;
  const int32_t cells = m_columns * m_rows;
  std::memset(m_characters.get(), m_fill, cells);
  std::fill_n(m_attributes.get(), cells, cell);
  if (m_hWnd) {
    // The scroll bar counts rows while the offset is in pixels.
    if (m_visibleRows < m_rows) ::SetScrollPos(m_hWnd, SB_VERT, m_verticalOffset / m_lineHeight, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  m_dirty = false;
}

// Treats the grid as one long run, so text flows over row ends without help, and cuts it at the
// last cell. On an 80 by 25 grid, row 24 and column 70 start at cell 1990, so 30 characters store
// 10. The caller scrolls and passes the rest again.
int32_t CDisplayWindow::PutText(int32_t row, int32_t column, const char *text, uint16_t attribute, uint32_t flags,
                                int32_t length) {
  if (!HasBuffers() || row < 0 || length <= 0) return 0;
  column = std::max(column, 0);
  // Computed in 64 bits so that a large row number cannot wrap round to a valid cell.
  const int64_t start = static_cast<int64_t>(row) * m_columns + column;
  const int64_t cells = static_cast<int64_t>(m_columns) * m_rows;
  if (start >= cells) return 0;
  const int32_t count = static_cast<int32_t>(std::min<int64_t>(length, cells - start));
  // Returns the count a real write would give, before any cell is touched.
  if (flags & kWriteMeasureOnly) return count;
  char *target = m_characters.get() + start;
  if (m_localeKind2) {
    // The text is ANSI here, while an OEM font needs OEM bytes.
    if (m_fontCharset == kOemCharset) {
      ::CharToOemBuffA(text, target, count);
    } else {
      std::memcpy(target, text, count);
    }
  } else if (CharsetTakesTextUnchanged(m_fontCharset)) {
    std::memcpy(target, text, count);
  } else {
    LocaleInternalToWindows(target, text, count);
  }
  std::fill_n(m_attributes.get() + start, count, Resolve(attribute));
  // The last cell written is start + count - 1; without the -1, text ending exactly at a row's
  // edge would also repaint the next row.
  InvalidateRows(static_cast<int32_t>(start / m_columns), static_cast<int32_t>((start + count - 1) / m_columns));
  return count;
}

void CDisplayWindow::ClearToEndOfLine(int32_t row, int32_t column) {
  if (!HasBuffers() || row < 0 || row >= m_rows || column < 0 || column >= m_columns) return;
  const std::string blanks(m_columns - column, m_fill);
  // The fill character is already in the window's character set.
  std::memcpy(m_characters.get() + row * m_columns + column, blanks.data(), blanks.size());
  std::fill_n(m_attributes.get() + row * m_columns + column, blanks.size(), m_colors.pairs[0]);
  InvalidateRows(row, row);
}

// Stores runs of text, acting on tabs and bells between them when kWriteControls is set, then
// applies the return and new-line flags. Both flags work with empty text too, which merely stores
// nothing.
void CDisplayWindow::WriteText(const char *text, uint32_t flags, int32_t length, uint16_t attribute) {
  if (!HasBuffers()) return;
  // Keeps the measure-only bit for PutText and drops the return, new-line, page-pause and control
  // bits, which are handled here.
  const uint32_t putFlags = flags & 0xF80;
  IConsoleOutputLayer *layer = (flags & kWritePagePause) ? ConsoleOutputLayer() : nullptr;
  auto pagePause = [layer] {
    if (layer) layer->ConsolePagePause();
  };
  int32_t row = m_cursorRow, column = m_cursorColumn;
  int32_t position = 0;
  do {
    int32_t end = length;
    if (flags & kWriteControls) {
      end = position;
      while (end < length && text[end] != kDisplayTab && text[end] != kDisplayBell) ++end;
    }
    const int32_t segment = end - position;
    int32_t stored = PutText(row, column, text + position, attribute, putFlags, segment);
    column += stored;
    // The grid is full below the cursor: scroll one row, then continue at the start of the last
    // row. With 80 columns, 30 characters from column 70 of the last row store 10, then 20, and
    // the cursor column ends at 20.
    while (stored < segment) {
      if (!(flags & kWriteMeasureOnly)) ScrollUp(1);
      pagePause();
      row = m_rows - 1;
      const int32_t more = PutText(row, 0, text + position + stored, attribute, putFlags, segment - stored);
      column = more;
      stored += more;
    }
    // Converts the linear column to a row and column: 200 characters from column 0 of an 80-column
    // row end two rows down at column 40. A column equal to m_columns stays put, so a line that
    // exactly fills a row followed by a new line moves down once, not twice.
    while (column > m_columns) {
      ++row;
      column -= m_columns;
      pagePause();
    }
    position = end;
    while ((flags & kWriteControls) && position < length &&
           (text[position] == kDisplayTab || text[position] == kDisplayBell)) {
      if (text[position] == kDisplayTab) {
        // The tab only moves the column; no character is stored, and the cells passed over keep
        // their contents.
        column = NextTabStop(column);
      } else {
        SoundBell();
      }
      ++position;
    }
  } while (position < length);
  if (flags & kWriteReturn) column = 0;
  // The row may now equal m_rows; SetCursorRowCol scrolls to make room.
  if (flags & kWriteNewLine) ++row;
  SetCursorRowCol(row, column, 0);
  ThrottledUpdate();
}

void CDisplayWindow::SetCursorRowCol(int32_t row, int32_t column, int mode) {
  if (row >= m_rows) {
    // With 25 rows, row 25 scrolls by one and the cursor lands on row 24.
    ScrollUp(row - m_rows + 1);
    row = m_rows - 1;
  }
  m_cursorRow = row;
  m_cursorColumn = column;
  // Only the console's cursor is the output layer's column; an editor's
  // cursor moving must not move where "?" thinks it is.
  if (ConsoleOutputWindow() == this)
    if (IConsoleOutputLayer *layer = ConsoleOutputLayer()) layer->SetConsoleColumn(column);
  ScrollIntoView(row);
  if (mode != -1) SetHorizontalOffset(0);
}

// A negative count moves the contents down and blanks rows at the top. A count of m_rows or more
// blanks everything. The cursor is left to the caller.
void CDisplayWindow::ScrollUp(int32_t n) {
  if (!HasBuffers()) return;
  n = std::clamp(n, -m_rows, m_rows);
  // On an 80 by 25 grid with n = 2, 1840 cells move and 160 become blank.
  const int32_t moved = (m_rows - std::abs(n)) * m_columns;
  const int32_t blank = std::abs(n) * m_columns;
  if (n > 0) {
    // Source and destination overlap, which memcpy does not allow.
    std::memmove(m_characters.get(), m_characters.get() + blank, moved);
    std::memmove(m_attributes.get(), m_attributes.get() + blank, moved * sizeof(CellAttribute));
    std::memset(m_characters.get() + moved, m_fill, blank);
    std::fill_n(m_attributes.get() + moved, blank, m_colors.pairs[0]);
  } else {
    std::memmove(m_characters.get() + blank, m_characters.get(), moved);
    std::memmove(m_attributes.get() + blank, m_attributes.get(), moved * sizeof(CellAttribute));
    std::memset(m_characters.get(), m_fill, blank);
    std::fill_n(m_attributes.get(), blank, m_colors.pairs[0]);
  }
  m_dirty = true;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDisplayWindow::ScrollIntoView(int32_t row) {
  const int32_t first = m_verticalOffset / m_lineHeight;
  // Scrolls by the least that shows the row: with 10 visible rows starting at row 0, row 12 makes
  // row 3 the first.
  int32_t target = first;
  if (row < first) target = row;
  else if (row >= first + m_visibleRows) target = row - m_visibleRows + 1;
  if (target == first) return;
  m_verticalOffset = target * m_lineHeight;
  if (!m_hWnd) return;
  ::SetScrollPos(m_hWnd, SB_VERT, target, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDisplayWindow::ThrottledUpdate() {
  const ULONGLONG now = CurrentClock().Milliseconds();
  // At exactly 150 ms it still waits. A skipped repaint loses nothing, because the invalid area
  // remains for the next ordinary paint.
  if (now - lastForcedDisplayRepaint <= kThrottleMilliseconds) return;
  lastForcedDisplayRepaint = now;
  if (m_hWnd) ::UpdateWindow(m_hWnd);
}

// ---- The buffer ----

void CDisplayWindow::ResizeBuffer(int32_t columns, int32_t rows) {
  if (!HasBuffers()) return;
  if (columns < 0) columns = kMaxDisplayCells;
  // An open-ended row count is cut by the cell limit: 80 columns with rows at -1 come down to 409
  // rows, or 32720 cells.
  if (rows < 0) rows = kMaxDisplayCells;
  // More columns than cells would leave no row at all: keep one row of the
  // most columns the buffer can hold.
  columns = std::clamp(columns, 1, kMaxDisplayCells);
  rows = std::max(rows, 1);
  while (rows > 1 && columns * rows > kMaxDisplayCells) --rows;
  const int32_t cells = columns * rows;
  // The new arrays are filled before the members change, because the copy still needs the old
  // column count to find the old rows.
  auto characters = std::make_unique<char[]>(cells);
  auto attributes = std::make_unique<CellAttribute[]>(cells);
  std::unique_ptr<CellAttribute[]> saved;
  if (m_savedAttributes) saved = std::make_unique<CellAttribute[]>(cells);
  std::memset(characters.get(), m_fill, cells);
  std::fill_n(attributes.get(), cells, m_colors.pairs[0]);
  if (saved) std::fill_n(saved.get(), cells, m_colors.pairs[0]);
  const int32_t keptRows = std::min(m_rows, rows);
  const int32_t keptColumns = std::min(m_columns, columns);
  for (int32_t row = 0; row < keptRows; ++row) {
    // Rows are copied one at a time because their starts shift: row 2 begins at cell 160 with 80
    // columns and at 200 with 100.
    std::memcpy(characters.get() + row * columns, m_characters.get() + row * m_columns, keptColumns);
    std::copy_n(m_attributes.get() + row * m_columns, keptColumns, attributes.get() + row * columns);
    if (saved) std::copy_n(m_savedAttributes.get() + row * m_columns, keptColumns, saved.get() + row * columns);
  }
  m_characters = std::move(characters);
  m_attributes = std::move(attributes);
  m_savedAttributes = std::move(saved);
  m_columns = columns;
  m_rows = rows;
}
