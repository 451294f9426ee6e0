// Line breaking and drawing of the HTML text control: the frame's origin
// by rotation, words fitted into the line width (a word longer than the
// line cut at its last fitting character), horizontal and vertical
// alignment, and drawing that stops at an area's bottom and resumes later.
#include "forms/html_text_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/gdi.h"

namespace {

constexpr int32_t kLongestLayoutLine = 32000;

bool IsHtmlLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsHtmlWordEnd(char c) { return c == ' ' || IsHtmlLineBreak(c); }

int32_t HtmlSpanWidth(HDC dc, IFormatHtml &formatter, int32_t start, int32_t length) {
  int32_t width = 0, height = 0;
  if (length > 0) formatter.MeasureText(dc, start, length, &width, &height);
  return width;
}

int32_t HtmlBlankCount(const char *text, int32_t start, int32_t length) {
  return static_cast<int32_t>(std::count(text + start, text + start + length, ' '));
}

}  // namespace

HtmlTextFrame HtmlTextFrameOf(const RECT &frame, const HtmlTextSettings &s) {
  const int32_t mH = s.marginHorizontal, mV = s.marginVertical;
  const int32_t across = frame.bottom - frame.top, along = frame.right - frame.left;
  switch (s.rotate & 3) {
    case 1: return {{frame.right - mH, frame.top}, across, along - 2 * mH};
    case 2: return {{frame.right, frame.bottom - mV}, along, across - 2 * mV};
    case 3: return {{frame.left + mH, frame.bottom}, across, along - 2 * mH};
    default: return {{frame.left, frame.top + mV}, along, across - 2 * mV};
  }
}

CLineList::~CLineList() {
  for (auto &line : m_lines) m_formatter->ClearLine(*line);
}

bool LayoutHtmlLines(HDC dc, CLineList &list, const HtmlTextSettings &s, int32_t lineWidth, int32_t stackExtent) {
  IFormatHtml &formatter = list.Formatter();
  const char *text = formatter.GetText();
  if (!text) return true;
  const int32_t length = static_cast<int32_t>(strlen(text));
  const bool sideways = (s.rotate & 1) != 0;
  const int32_t indent = sideways ? s.marginVertical : s.marginHorizontal;
  const int32_t available = lineWidth - 2 * indent;
  bool blank = true;
  int32_t remaining = stackExtent;
  int32_t position = 0;
  while (position < length && (remaining > 0 || s.variableHeight)) {
    int32_t end = position;
    bool hardBreak = false;
    const char *lineBreak = std::find_if(text + position, text + length, IsHtmlLineBreak);
    if (lineBreak == text + length && HtmlSpanWidth(dc, formatter, position, length - position) <= available) {
      end = length;
      hardBreak = true;
    } else {
      // Word by word; a word takes the blanks before it.
      while (true) {
        if (end >= length || IsHtmlLineBreak(text[end])) {
          hardBreak = true;
          break;
        }
        int32_t next = end;
        while (next < length && text[next] == ' ') ++next;
        while (next < length && !IsHtmlWordEnd(text[next])) ++next;
        if (HtmlSpanWidth(dc, formatter, position, next - position) > available) break;
        end = next;
      }
      if (end == position && !hardBreak) {
        // Not even the first word fits: cut it, keeping at least one
        // character so that the text always moves on.
        int32_t piece = 0;
        while (position + piece < length && !IsHtmlWordEnd(text[position + piece])) ++piece;
        piece = std::max(piece, 1);
        while (piece > 1 && HtmlSpanWidth(dc, formatter, position, piece) > available) --piece;
        end = position + piece;
        // The last piece of a paragraph ends it, as a fitting word would.
        hardBreak = end >= length || IsHtmlLineBreak(text[end]);
      }
    }
    const int32_t consumed = end;
    while (end > position && text[end - 1] == ' ') --end;
    end = std::min(end, position + kLongestLayoutLine);

    auto line = std::make_unique<CLineListEntry>();
    line->start = position;
    line->length = end - position;
    line->gapCount = HtmlBlankCount(text, position, line->length);
    line->hardBreak = hardBreak;
    if (std::any_of(text + position, text + end, [](char c) { return c != ' '; })) blank = false;
    const int32_t width = HtmlSpanWidth(dc, formatter, position, line->length);
    switch (s.alignHorizontal) {
      case 1: line->horizontalOffset = (available - width) / 2 + indent; break;
      case 2: line->horizontalOffset = available + indent - width; break;
      case 3: {
        line->horizontalOffset = indent;
        if (hardBreak) break;
        const int32_t room = available - width, gaps = line->gapCount, threshold = s.trackJustifyThreshold;
        line->justificationWidth = room;
        // A single character has no space between characters to spread
        // the room over.
        if (line->length < 2) break;
        if (gaps > 0 && threshold != 0 && threshold < room / gaps) {
          // Each gap takes the threshold; the rest goes between the
          // characters, so the gaps must not take the whole room as well.
          line->justificationWidth = threshold * gaps;
          line->characterExtra = (room - threshold * gaps) / (line->length - 1) + s.tracking;
        } else if (gaps == 0 && threshold != 0) {
          line->justificationWidth = 0;
          line->characterExtra = room / (line->length - 1) + s.tracking;
        }
        break;
      }
      default: line->horizontalOffset = indent; break;
    }
    line->direction = s.rotate & 3;
    line->leading = s.leading;
    formatter.LayoutLine(*line);
    remaining -= line->height;
    list.Lines().push_back(std::move(line));
    // A growing element takes every line; a fixed one keeps the line that
    // overflowed and no more.
    if (remaining < 0 && !s.variableHeight) break;

    position = consumed;
    while (position < length && text[position] == ' ') ++position;
    if (position < length && text[position] == '\r') ++position;
    if (position < length && text[position] == '\n') ++position;
  }
  return blank;
}

void CHtmlTextDrawing::Draw(HDC dc, RECT &area, const HtmlTextSettings &s, const HtmlTextFrame &frame,
                            int32_t elementWidth, bool pageBounded) {
  if (!m_list) return;
  auto &lines = m_list->Lines();
  const int32_t count = static_cast<int32_t>(lines.size());
  int32_t total = 0;
  for (const auto &line : lines) total += line->height;
  int32_t start = 0, gap = 0;
  if (!s.variableHeight) {
    if (s.alignVertical == 1) start = (frame.stackExtent - total) / 2;
    if (s.alignVertical == 2) start = frame.stackExtent - total;
    if (s.alignVertical == 3 && count > 1) {
      const int32_t spread = (frame.stackExtent - total) / (count - 1);
      // Lines that overflow the frame are not pulled over each other.
      if (spread > 0 && (s.verticalJustifyLimit == 0 || s.verticalJustifyLimit >= spread)) gap = spread;
    }
  }
  const int32_t rotate = s.rotate & 3;
  // The stacking direction and the direction along a line.
  const int32_t stackX = rotate == 1 ? -1 : rotate == 3 ? 1 : 0;
  const int32_t stackY = rotate == 0 ? 1 : rotate == 2 ? -1 : 0;
  const int32_t alongX = rotate == 0 ? 1 : rotate == 2 ? -1 : 0;
  const int32_t alongY = rotate == 1 ? 1 : rotate == 3 ? -1 : 0;
  POINT pen{area.left + frame.origin.x + stackX * start, area.top + frame.origin.y + stackY * start};
  int32_t spaceLeft = frame.stackExtent - start;
  const int32_t first = m_resumeLine;
  for (int32_t index = first; index < count; ++index) {
    CLineListEntry &line = *lines[index];
    const int32_t f = line.height + gap;
    if ((s.variableHeight || pageBounded) && area.bottom < pen.y + f) {
      m_hasMore = true;
      m_resumeLine = index;
      if (index == first) {
        pen.x += stackX * f;
        pen.y += stackY * f;
      }
      if (s.variableHeight) area.bottom = pen.y;
      return;
    }
    if (line.length > 0) {
      // The line's box: from the pen along the line by its offset, the
      // element's width long and f deep, on the stacking side of the pen.
      const POINT begin{pen.x + alongX * line.horizontalOffset, pen.y + alongY * line.horizontalOffset};
      RECT box{};
      switch (rotate) {
        case 1: box = {begin.x - f, begin.y, begin.x, begin.y + elementWidth}; break;
        case 2: box = {begin.x - elementWidth, begin.y - f, begin.x, begin.y}; break;
        case 3: box = {begin.x, begin.y - elementWidth, begin.x + f, begin.y}; break;
        default: box = {begin.x, begin.y, begin.x + elementWidth, begin.y + f}; break;
      }
      if (spaceLeft < f) {
        RECT clip = box;
        const int32_t fits = std::max(spaceLeft, 0);
        switch (rotate) {
          case 1: clip.left = clip.right - fits; break;
          case 2: clip.top = clip.bottom - fits; break;
          case 3: clip.right = clip.left + fits; break;
          default: clip.bottom = clip.top + fits; break;
        }
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        m_list->Formatter().DrawLine(dc, line, box);
        RestoreDC(dc, saved);
      } else {
        m_list->Formatter().DrawLine(dc, line, box);
      }
    }
    pen.x += stackX * f;
    pen.y += stackY * f;
    spaceLeft -= f;
  }
  if (s.variableHeight) area.bottom = pen.y;
  Reset();
}
