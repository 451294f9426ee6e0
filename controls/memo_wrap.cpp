// The memo editor's text measurement and word wrap: pixel widths with tab
// stops, pixel positions to character indexes, break positions at word
// boundaries, and the re-flow of paragraphs into soft-broken lines of one
// window width. A re-flow never marks the document as changed.
#include <algorithm>
#include <string>

#include "controls/memo_edit.h"
#include "foundation/locale.h"
#include "foundation/tab_stops.h"
#include "platform/win32/gdi/gdi.h"

namespace {

// Win32 character set numbers as tmCharSet reports them; TextWidth compares them with
// m_nFontCharset to decide whether bytes are converted before measuring.
constexpr int kMemoOemCharset = 255;
constexpr int kMemoShiftJisCharset = 128;
constexpr int kMemoHangulCharset = 129;
constexpr int kMemoBig5Charset = 136;
constexpr int kMemoSymbolCharset = 2;

// A tab is not a break character, so words parted by a tab alone stay together.
bool MemoIsBreakChar(char ch) { return ch == ' ' || ch == '-'; }

// Keeps the buffer's changed flag as it was across a re-flow.
class MemoModifiedHold {
 public:
  // A null buffer is accepted and left alone. Holds may nest: WrapRange keeps one while each
  // WrapParagraph call makes its own, and the inner one puts back the value it found.
  explicit MemoModifiedHold(CEdBuffer *buffer) : m_buffer(buffer), m_was(buffer ? buffer->IsModified() : 0) {}
  ~MemoModifiedHold() {
    if (m_buffer) m_buffer->SetModified(m_was);
  }
  MemoModifiedHold(const MemoModifiedHold &) = delete;
  MemoModifiedHold &operator=(const MemoModifiedHold &) = delete;

 private:
  CEdBuffer *m_buffer;
  int32_t m_was;
};

// The index after the line's first word, the hyphens that end it and the
// blanks after it.
int32_t MemoFirstWordEnd(const EdLine *line) {
  // "alpha-beta" gives 6 and "one two" gives 4. A line that starts with blanks gives their count,
  // and 0 comes back for an empty line alone.
  int32_t k = 0;
  while (k < line->length && !MemoIsBreakChar(line->text[k])) ++k;
  while (k < line->length && line->text[k] == '-') ++k;
  while (k < line->length && line->text[k] == ' ') ++k;
  return k;
}

bool MemoEndsAtBreak(const EdLine *line) { return line->length > 0 && MemoIsBreakChar(line->text[line->length - 1]); }

bool MemoHasBreakChar(const EdLine *line) {
  for (int32_t i = 0; i < line->length; ++i)
    if (MemoIsBreakChar(line->text[i])) return true;
  return false;
}

}  // namespace

// The font must already be selected into dc, since the metrics are read here. The handle is kept
// for later measuring and has to stay valid that long. Without a DC, or when the metrics fail, the
// earlier average width and character set stay in force.
void CMEdit::SetMeasureContext(HDC dc, int32_t usableWidth) {
  m_hMeasureDc = dc;
  TEXTMETRICA metrics{};
  if (dc && GetTextMetrics(dc, &metrics)) {
    // At least 1, because IndexAtPixel and TextWidth divide by it.
    m_nAverageWidth = std::max<int32_t>(metrics.tmAveCharWidth, 1);
    m_nFontCharset = metrics.tmCharSet;
  }
  // Never narrower than two average characters: a usable width of 5 with an average of 8 gives 16
  // pixels and 2 columns.
  m_nWrapWidth = std::max(usableWidth, 2 * m_nAverageWidth);
  m_nColumns = std::max(m_nWrapWidth / m_nAverageWidth, 1);
}

// Adds up the widths of the runs between tabs, each measured whole, and jumps to the next stop at
// each tab. Tab stops count from the start of `text`, so a piece from the middle of a line can
// measure differently than it does in place.
int32_t CMEdit::TextWidth(HDC dc, const char *text, int32_t n) const {
  if (!dc || n <= 0) return 0;
  // The bytes are measured as they are shown: converted on a copy when the
  // text's character set and the font's differ.
  const bool toInternal = m_bAnsiText && m_nFontCharset == kMemoOemCharset;
  const bool toWindows = !m_bAnsiText && m_nFontCharset != kMemoOemCharset && m_nFontCharset != kMemoShiftJisCharset &&
                         m_nFontCharset != kMemoHangulCharset && m_nFontCharset != kMemoBig5Charset &&
                         m_nFontCharset != kMemoSymbolCharset;
  std::string converted;
  const char *shown = text;
  if (toInternal || toWindows) {
    converted.assign(text, static_cast<size_t>(n));
    if (toInternal)
      LocaleWindowsToInternal(converted.data(), converted.data(), n);
    else
      LocaleInternalToWindows(converted.data(), converted.data(), n);
    shown = converted.data();
  }
  const size_t count = static_cast<size_t>(n);
  int32_t x = 0;
  size_t start = 0;
  // Runs one step past the last byte so that the run after the last tab is measured too.
  for (size_t i = 0; i <= count; ++i) {
    if (i < count && shown[i] != '\t') continue;
    if (i > start) {
      SIZE size{0, 0};
      GetTextExtentPoint32(dc, shown + start, static_cast<int>(i - start), &size);
      x += size.cx;
    }
    if (i < count) {
      // The column is the number of whole average widths passed: with an average of 8, "ab" of 16
      // pixels is column 2, and a stop at column 8 puts x at 64.
      int32_t stop = NextTabStop(x / m_nAverageWidth);
      x = static_cast<int32_t>(stop * m_nAverageWidth + 0.5);
    }
    start = i + 1;
  }
  return x;
}

// Guesses an index from the average width, then steps one character at a time until the measured
// prefix reaches x. When x falls inside a character, mode 0 takes the index after it, mode 1 the
// one before it, and mode 2 the nearer edge. An x beyond the text gives count.
int32_t CMEdit::IndexAtPixel(const char *text, int32_t count, int32_t x, int mode) const {
  HDC dc = m_hMeasureDc;
  int32_t b = std::clamp(x / m_nAverageWidth, 0, count);
  int32_t c = TextWidth(dc, text, b);
  if (c > x) {
    int32_t p = c;
    while (b > 0) {
      p = c;
      // The whole prefix is measured again at each step, because a tab's width depends on what
      // stands before it.
      c = TextWidth(dc, text, --b);
      if (c <= x) break;
    }
    if (mode == 0 && c < x)
      ++b;
    else if (mode == 2 && p - x < x - c)
      ++b;
  } else if (c < x) {
    int32_t p = c;
    while (c < x && b < count) {
      p = c;
      c = TextWidth(dc, text, ++b);
    }
    if (mode == 1 && c > x)
      --b;
    else if (mode == 2 && c > x && x - p < c - x)
      --b;
  }
  return b;
}

// Gives the index at which the next line should start. The result can lie beyond `room` when the
// first word alone does not fit, so callers measure the part before it themselves.
int32_t CMEdit::BreakPosition(const EdLine *line, int32_t room) const {
  const char *text = line->text;
  // Mode 1 counts only characters that fit whole. In "one two three" with room for 8, i is 8, just
  // after a blank, and 8 is the break; with room for 7 the blank after "two" does not fit, and the
  // break falls back to 4.
  int32_t i = room > 0 ? IndexAtPixel(text, line->length, room, 1) : 0;
  if (i >= line->length) return line->length;
  if (i > 0 && text[i - 1] != '-' && MemoIsBreakChar(text[i]))
    while (i > 0 && MemoIsBreakChar(text[i - 1])) --i;
  int32_t j = i;
  while (j > 0 && !MemoIsBreakChar(text[j - 1])) --j;
  if (j > 0) return j;
  return MemoFirstWordEnd(line);
}

// Re-flows from `at` to the paragraph's hard end and returns the lowest line number changed, or 0
// for none. A `room` above 0 is the free width on the line before, which must then exist and end
// in a soft break; 0 means that nothing is pulled up into it.
int32_t CMEdit::WrapParagraph(HDC dc, EdPos *at, int32_t room) {
  CEdBuffer &buffer = *m_pBuffer;
  MemoModifiedHold keep(&buffer);
  EdPos pos;
  pos.line = at->line;
  pos.lineNumber = at->lineNumber;
  pos.column = 0;
  // Registered so that the buffer moves pos along when lines are split or joined; the walk depends
  // on it.
  buffer.AddPosition(&pos);
  int32_t firstChanged = 0;
  auto touched = [&firstChanged](int32_t number) {
    if (firstChanged == 0 || number < firstChanged) firstChanged = number;
  };
  auto joinAt = [&buffer](EdLine *line, int32_t number) {
    EdPos join;
    join.line = line;
    join.lineNumber = number;
    join.column = 0;
    return buffer.JoinLines(&join);
  };
  const int32_t width = m_nWrapWidth;
  while (pos.line != buffer.Sentinel() && pos.line->length > 0) {
    EdLine *line = pos.line;
    // Pull up what fits into the room left on the line before.
    if (room > 0) {
      int32_t g = BreakPosition(line, room);
      if (g > 0 && TextWidth(dc, line->text, g) <= room) {
        EdLine *previous = line->prev;
        int32_t previousNumber = pos.lineNumber - 1;
        touched(previousNumber);
        if (g < line->length) {
          // The part that fits is split off as a line of its own and then joined to the line
          // before, leaving pos on the rest.
          pos.column = g;
          if (!buffer.SplitLine(&pos, true)) break;
          if (!joinAt(previous, previousNumber)) break;
        } else {
          // Read before the join, as the flag tells whether the paragraph ends with this line.
          bool hard = !(line->flags & kEdLineSoftBreak);
          // The join may put both lines into a new record: pos, registered,
          // follows it there, while `previous` and `line` may be gone.
          if (!joinAt(previous, previousNumber)) break;
          if (hard) break;
        }
        pos.column = 0;
        room = 0;
        continue;
      }
    }
    room = 0;
    // A soft break belongs after a blank or hyphen when the line has one.
    while ((line->flags & kEdLineSoftBreak) && !MemoEndsAtBreak(line) && MemoHasBreakChar(line) &&
           line->next != buffer.Sentinel()) {
      touched(pos.lineNumber);
      if (!joinAt(line, pos.lineNumber)) break;
      // The join may have replaced the record, so the line is taken from pos again.
      line = pos.line;
    }
    int32_t lineWidth = TextWidth(dc, line->text, line->length);
    if (lineWidth > width) {
      int32_t h = BreakPosition(line, width);
      // A first word wider than the window is cut too, also when other
      // words follow it: else its line would stay wider than the window.
      int32_t kept = h;
      while (kept > 0 && line->text[kept - 1] == ' ') --kept;
      // "abcdefghij kl" in 4 columns: the break is 11 and the word without its blank is 10 wide,
      // so the cut falls at 4. Leaving out the blanks keeps a word that fits from being cut for
      // the blanks after it.
      if (h <= 0 || h >= line->length || TextWidth(dc, line->text, kept) > width)
        h = std::max(IndexAtPixel(line->text, line->length, width, 1), 1);
      // At least one character must go down to the new line. A single character wider than the
      // window gives 0 here and ends the walk.
      if (h >= line->length) h = line->length - 1;
      if (h <= 0) break;
      bool wasSoft = (line->flags & kEdLineSoftBreak) != 0;
      touched(pos.lineNumber);
      pos.column = h;
      if (!buffer.SplitLine(&pos, true)) break;
      // The words pushed down are joined with the next piece, so they flow on with it instead of
      // staying on a short line.
      if (wasSoft && pos.line->next != buffer.Sentinel()) joinAt(pos.line, pos.lineNumber);
      continue;
    }
    if (!(line->flags & kEdLineSoftBreak)) break;
    room = width - lineWidth;
    if (line->next == buffer.Sentinel()) break;
    pos.line = line->next;
    ++pos.lineNumber;
    pos.column = 0;
  }
  // pos lives on this stack frame, so each way out of the loop has to pass here.
  buffer.RemovePosition(&pos);
  return firstChanged;
}

// Tests cheaply whether an edit at the caret disturbed the wrapping, and returns the first line
// changed, or 0. The line before comes first, since a shortened first word may fit back onto it.
int32_t CMEdit::ReflowAround() {
  if (!m_pBuffer || !(m_pBuffer->GetFlags() & kEdBufWordWrap) || !m_hMeasureDc) return 0;
  HDC dc = m_hMeasureDc;
  EdLine *line = m_caret.line;
  EdPos start;
  start.line = line;
  start.lineNumber = m_caret.lineNumber;
  start.column = 0;
  EdLine *previous = line->prev;
  if (m_caret.lineNumber > 1 && (previous->flags & kEdLineSoftBreak)) {
    if (line->length == 0) {
      m_caret.flags |= kMemoCaretToPreviousEnd;
      return 0;
    }
    int32_t room = m_nWrapWidth - TextWidth(dc, previous->text, previous->length);
    if (room > 0 && TextWidth(dc, line->text, MemoFirstWordEnd(line)) <= room) return WrapParagraph(dc, &start, room);
  }
  const int32_t lineWidth = TextWidth(dc, line->text, line->length);
  bool reflow = lineWidth > m_nWrapWidth;
  if (!reflow && (line->flags & kEdLineSoftBreak)) {
    if (!MemoEndsAtBreak(line)) {
      reflow = true;
    } else if (line->next != m_pBuffer->Sentinel()) {
      const EdLine *next = line->next;
      // "one " before "two " in 8 columns: 4 + 4 characters fit, and so does the word "two ", so
      // it comes back up.
      reflow = line->length + next->length <= m_nColumns &&
               TextWidth(dc, next->text, MemoFirstWordEnd(next)) <= m_nWrapWidth - lineWidth;
    }
  }
  return reflow ? WrapParagraph(dc, &start, 0) : 0;
}

void CMEdit::WrapRange(int32_t from, int32_t to) {
  if (!m_pBuffer || !m_hMeasureDc) return;
  MemoModifiedHold keep(m_pBuffer);
  CEdBuffer &buffer = *m_pBuffer;
  EdPos end;
  buffer.GetEndPos(&end);
  // A `to` of 0 or past the last line leaves `end` at the end of the document.
  if (to > 0 && to <= buffer.GetLineCount() + 1) {
    end.line = buffer.GetLine(to);
    end.lineNumber = to;
  }
  end.column = 0;
  // Registered, so its line number follows the splits and joins before it and the loop's bound
  // stays right.
  buffer.AddPosition(&end);
  EdPos cur;
  cur.line = buffer.GetLine(std::max(from, 1));
  cur.lineNumber = std::max(from, 1);
  buffer.AddPosition(&cur);
  while (cur.line && cur.line != buffer.Sentinel() && cur.lineNumber <= end.lineNumber) {
    WrapParagraph(m_hMeasureDc, &cur, 0);
    // On past the paragraph's pieces to its hard end.
    while ((cur.line->flags & kEdLineSoftBreak) && cur.line->next != buffer.Sentinel()) {
      cur.line = cur.line->next;
      ++cur.lineNumber;
    }
    if (cur.line->flags & kEdLineUnterminated) break;
    cur.line = cur.line->next;
    ++cur.lineNumber;
    cur.column = 0;
  }
  buffer.RemovePosition(&cur);
  buffer.RemovePosition(&end);
}

void CMEdit::UnwrapRange(int32_t from, int32_t to) {
  if (!m_pBuffer) return;
  MemoModifiedHold keep(m_pBuffer);
  CEdBuffer &buffer = *m_pBuffer;
  const int32_t last = to > 0 ? to : buffer.GetLineCount() + 1;
  EdPos cur;
  cur.lineNumber = std::max(from, 1);
  cur.line = buffer.GetLine(cur.lineNumber);
  cur.column = 0;
  while (cur.line && cur.line != buffer.Sentinel() && cur.lineNumber <= last) {
    while ((cur.line->flags & kEdLineSoftBreak) && cur.line->next != buffer.Sentinel())
      if (!buffer.JoinLines(&cur)) break;
    // A soft break still set means that a join failed or no line follows, so the walk stops.
    if (cur.line->flags & (kEdLineUnterminated | kEdLineSoftBreak)) break;
    cur.line = cur.line->next;
    ++cur.lineNumber;
    cur.column = 0;
  }
}

void CMEdit::SetWordWrap(bool on) {
  const bool wasOn = m_pBuffer ? (m_pBuffer->GetFlags() & kEdBufWordWrap) != 0 : (m_dwOptions & kMemoOptionWordWrap) != 0;
  if (on == wasOn) return;
  if (!m_pBuffer) {
    m_dwOptions = on ? (m_dwOptions | kMemoOptionWordWrap) : (m_dwOptions & ~kMemoOptionWordWrap);
    return;
  }
  if (on)
    m_pBuffer->SetFlags(kEdBufWordWrap);
  else
    m_pBuffer->ClearFlags(kEdBufWordWrap);
  // Without a measuring DC just the flag changes, and the lines keep their present breaks.
  if (!m_hMeasureDc) return;
  if (on)
    WrapRange(1, 0);
  else
    UnwrapRange(1, 0);
  for (EdPos *p = m_pBuffer->Positions(); p; p = p->next) p->flags |= kEdPosLineChanged | kEdPosOthersChanged;
}
