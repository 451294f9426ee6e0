// DrawText and TabbedTextOut, our own: lines split at line breaks, words
// wrapped at blanks, '&' marking the next character for an underline (off
// under DT_NOPREFIX, "&&" for an ampersand), tabs every eight average widths
// unless told otherwise, and DT_CALCRECT measuring without drawing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/gdi/font/font_instance.h"
#include "platform/win32/gdi/font/text_layout.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/raster.h"

namespace {

struct TabStops {
  int origin = 0;
  std::vector<int> positions;  // absolute; beyond the last, every `every`
  int every = 0;

  int Next(int x) const {
    for (int stop : positions)
      if (stop > x) return stop;
    if (every <= 0) return x;
    int base = positions.empty() ? origin : positions.back();
    return x < base ? base : base + ((x - base) / every + 1) * every;
  }
};

// Logical advances of a line's characters, tabs jumping to their stops.
struct Line {
  std::string text;
  int underline = -1;  // index of the prefixed character
};

class Layout {
 public:
  Layout(DeviceContext &dc, const FontInstance &font) : dc_(dc), font_(font) {}

  // The width of text placed at x with these tab stops (when expanding).
  int Width(const std::string &text, int x, const TabStops *tabs) const {
    int start = x;
    std::vector<LONG> advances = DeviceAdvances(dc_, font_, text.data(), static_cast<int>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\t' && tabs) {
        x = tabs->Next(x);
        continue;
      }
      x += WidthToLogical(dc_.state, advances[i]);
    }
    return x - start;
  }

  // Draws a line's tab-separated pieces from (x, y), top-left aligned.
  void Draw(HDC hdc, const std::string &text, int x, int y, const TabStops *tabs, const RECT *clip) const {
    size_t from = 0;
    while (from <= text.size()) {
      size_t tab = tabs ? text.find('\t', from) : std::string::npos;
      std::string piece = text.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
      ExtTextOut(hdc, x, y, clip ? ETO_CLIPPED : 0, clip, piece.data(), static_cast<UINT>(piece.size()), nullptr);
      x += Width(piece, x, nullptr);
      if (tab == std::string::npos) break;
      x = tabs->Next(x);
      from = tab + 1;
    }
  }

 private:
  DeviceContext &dc_;
  const FontInstance &font_;
};

// Takes the prefix marks out of a line, remembering the last marked character.
Line StripPrefix(const std::string &text, bool prefix) {
  Line line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (prefix && text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&') line.underline = static_cast<int>(line.text.size());
    }
    line.text += text[i];
  }
  return line;
}

// Greedy word wrap at blanks; a word wider than the line stays whole.
std::vector<Line> Wrap(const Line &line, const Layout &layout, int width, const TabStops *tabs) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < line.text.size()) {
    size_t end = start, lastBreak = std::string::npos;
    while (end < line.text.size()) {
      size_t next = line.text.find(' ', end + 1);
      size_t candidate = next == std::string::npos ? line.text.size() : next;
      if (layout.Width(line.text.substr(start, candidate - start), 0, tabs) > width && lastBreak != std::string::npos)
        break;
      lastBreak = candidate;
      end = candidate;
    }
    Line part;
    part.text = line.text.substr(start, end - start);
    if (line.underline >= static_cast<int>(start) && line.underline < static_cast<int>(end))
      part.underline = line.underline - static_cast<int>(start);
    lines.push_back(part);
    start = end;
    while (start < line.text.size() && line.text[start] == ' ') ++start;
  }
  if (lines.empty()) lines.push_back(Line{});
  return lines;
}

}  // namespace

// ---- DrawText ----
int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc) dc = FindDC(hdc);
  if (!dc || !text || !rect) return 0;
  std::shared_ptr<const FontInstance> font = DcFont(*dc);
  if (!font) return 0;
  if (count < 0) count = static_cast<int>(std::strlen(text));
  // DT_TABSTOP puts the tab size in the second byte, which then means
  // nothing else.
  int tabChars = 8;
  if (format & DT_TABSTOP) {
    tabChars = (format >> 8) & 0xFF;
    format &= ~0xFF00u;
  }
  Layout layout(*dc, *font);
  TEXTMETRICA tm;
  GetTextMetrics(hdc, &tm);
  int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  TabStops stops;
  stops.origin = rect->left;
  stops.every = tabChars * tm.tmAveCharWidth;
  const TabStops *tabs = (format & DT_EXPANDTABS) ? &stops : nullptr;
  int width = rect->right - rect->left;

  std::vector<Line> lines;
  std::string all(text, count);
  size_t from = 0;
  while (true) {
    size_t end = (format & DT_SINGLELINE) ? std::string::npos : all.find_first_of("\r\n", from);
    std::string piece = all.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (format & DT_SINGLELINE) piece.erase(std::remove_if(piece.begin(), piece.end(), [](char c) { return c == '\r' || c == '\n'; }), piece.end());
    Line line = StripPrefix(piece, !(format & DT_NOPREFIX));
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      for (Line &wrapped : Wrap(line, layout, width, tabs)) lines.push_back(wrapped);
    } else {
      lines.push_back(line);
    }
    if (end == std::string::npos) break;
    from = end + ((all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') ? 2 : 1);
  }

  int height = static_cast<int>(lines.size()) * lineHeight;
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
  }
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line &line : lines) widest = std::max(widest, layout.Width(line.text, rect->left, tabs));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  if (!dc->Target()) return 0;
  UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  const RECT *clip = (format & DT_NOCLIP) ? nullptr : rect;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line &line = lines[i];
    int lineWidth = layout.Width(line.text, rect->left, tabs);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - lineWidth) / 2;
    else if (format & DT_RIGHT) x = rect->right - lineWidth;
    int y = top + static_cast<int>(i) * lineHeight;
    layout.Draw(hdc, line.text, x, y, tabs, clip);
    if (line.underline >= 0) {
      // The prefixed character's underline: one pixel under the baseline.
      int offset = layout.Width(line.text.substr(0, line.underline), x, tabs);
      int charWidth = layout.Width(line.text.substr(line.underline, 1), x + offset, tabs);
      POINT a = ToDevice(dc->state, POINT{x + offset, y}), b = ToDevice(dc->state, POINT{x + offset + charWidth, y});
      LONG baseline = a.y + font->metrics.ascent + 1;
      DrawingScope scope(*dc);
      Region area = dc->Clip();
      if (clip) area.Intersect(Region(RectToDevice(dc->state, *clip)));
      Painter painter(*dc->Target(), area, 0xF0);
      uint32_t color = DevicePixel(*dc, dc->state.textColor);
      for (LONG px = a.x; px < b.x; ++px) painter.Plot(px, baseline, color);
    }
  }
  SetTextAlign(hdc, align);
  if (format & (DT_VCENTER | DT_BOTTOM)) return top - rect->top + height;
  return height;
}

// ---- TabbedTextOut ----
// No stops: every eight average widths; one: every that many units; more:
// those positions from the origin. Answers the width and height drawn.
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const INT *tabPositions,
                   int origin) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc || !text || count < 0) return 0;
  std::shared_ptr<const FontInstance> font = DcFont(*dc);
  if (!font) return 0;
  TEXTMETRICA tm;
  GetTextMetrics(hdc, &tm);
  TabStops stops;
  stops.origin = origin;
  if (tabCount <= 0 || !tabPositions) {
    stops.every = 8 * tm.tmAveCharWidth;
  } else if (tabCount == 1) {
    stops.every = tabPositions[0];
  } else {
    for (int i = 0; i < tabCount; ++i) stops.positions.push_back(origin + tabPositions[i]);
    stops.every = 8 * tm.tmAveCharWidth;
  }
  Layout layout(*dc, *font);
  std::string line(text, count);
  layout.Draw(hdc, line, x, y, &stops, nullptr);
  return MAKELONG(layout.Width(line, x, &stops), tm.tmHeight);
}
