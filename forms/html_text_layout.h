// The layout of an HTML text control's text inside its frame: where the
// first line starts for each rotation, the line breaking with margins and
// justification, and the drawing of the lines into a report area, stopping
// at the area's bottom and continuing from there on the next call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "forms/html_formatter.h"
#include "platform/win32/gdi/gdi_types.h"

// The control's settings a layout reads.
struct HtmlTextSettings {
  int32_t rotate = 0;  // 0 to 3: turned clockwise by 0, 90, 180, 270 degrees
  int32_t marginHorizontal = 0;
  int32_t marginVertical = 0;
  int32_t alignHorizontal = 0;  // 0 left, 1 centre, 2 right, 3 justified
  int32_t alignVertical = 0;    // 0 top, 1 middle, 2 bottom, 3 justified
  int32_t leading = 0;
  int32_t tracking = 0;
  int32_t trackJustifyThreshold = 0;
  int32_t verticalJustifyLimit = 0;
  bool variableHeight = false;
};

// Where the first line starts and how much room there is along and across
// the lines, from the frame's edges.
struct HtmlTextFrame {
  POINT origin{0, 0};
  int32_t lineWidth = 0;
  int32_t stackExtent = 0;
};
HtmlTextFrame HtmlTextFrameOf(const RECT &frame, const HtmlTextSettings &settings);

// The laid-out lines and the formatter that laid them out.
class CLineList {
 public:
  explicit CLineList(std::unique_ptr<IFormatHtml> formatter) : m_formatter(std::move(formatter)) {}
  ~CLineList();
  CLineList(const CLineList &) = delete;
  CLineList &operator=(const CLineList &) = delete;

  IFormatHtml &Formatter() { return *m_formatter; }
  std::vector<std::unique_ptr<CLineListEntry>> &Lines() { return m_lines; }
  const std::vector<std::unique_ptr<CLineListEntry>> &Lines() const { return m_lines; }

 private:
  std::unique_ptr<IFormatHtml> m_formatter;
  std::vector<std::unique_ptr<CLineListEntry>> m_lines;
};

// Breaks the formatter's plain text (fonts already applied on the device
// context) into lines of at most `lineWidth` less the margins, stopping
// once the lines fill `stackExtent` unless the element grows with its
// text. Answers whether every line is blank (or there is none).
bool LayoutHtmlLines(HDC dc, CLineList &list, const HtmlTextSettings &settings, int32_t lineWidth,
                     int32_t stackExtent);

// Draws a layout into an area (logical units) and remembers where it
// stopped when the area's bottom cut it short.
class CHtmlTextDrawing {
 public:
  // Draws the lines from the resume line on, the first at the area's
  // top-left corner plus the frame's origin. With `pageBounded` or a
  // growing element, a line that would cross the area's bottom stops the
  // drawing there; a growing element sets the area's bottom to where its
  // lines reached. The layout is freed once every line is drawn.
  void Draw(HDC dc, RECT &area, const HtmlTextSettings &settings, const HtmlTextFrame &frame,
            int32_t elementWidth, bool pageBounded);

  void Adopt(std::unique_ptr<CLineList> list) {
    m_list = std::move(list);
    m_resumeLine = 0;
    m_hasMore = false;
  }
  void Reset() {
    m_list.reset();
    m_resumeLine = 0;
    m_hasMore = false;
  }
  bool HasLayout() const { return m_list != nullptr; }
  bool HasMore() const { return m_hasMore; }
  int32_t ResumeLine() const { return m_resumeLine; }

 private:
  std::unique_ptr<CLineList> m_list;
  int32_t m_resumeLine = 0;
  bool m_hasMore = false;
};
