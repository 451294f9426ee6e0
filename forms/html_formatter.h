// The formatter of the small HTML subset that text controls draw: it strips
// the tags from a text, keeps where fonts and colours change, and lays out
// and draws one line at a time in one of four directions. Line breaking is
// the caller's; the formatter knows nothing of controls or reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi_types.h"

// Tag event kinds, in the order the parser records them.
enum HtmlTagKind : uint16_t {
  kHtmlTagBold = 0,
  kHtmlTagItalic = 1,
  kHtmlTagUnderline = 2,
  kHtmlTagStrikeout = 3,
  kHtmlTagHeadingStep = 4,
  kHtmlTagAbsoluteSize = 5,
  kHtmlTagRelativeSize = 6,
  kHtmlTagSizeRestore = 7,
  kHtmlTagFixed = 8,
  kHtmlTagSubscript = 9,
  kHtmlTagSuperscript = 10,
  kHtmlTagBullet = 11,
};

// Bullet kinds of list items: filled circle, hollow square, filled square.
constexpr int32_t kBulletNone = 0;
constexpr int32_t kBulletCircle = 1;
constexpr int32_t kBulletHollowSquare = 2;
constexpr int32_t kBulletFilledSquare = 3;

// The colour a colour run holds until ApplyFonts resolves it.
constexpr COLORREF kHtmlDefaultColor = static_cast<COLORREF>(-1);

// One font run.
struct CTextReference {
  LOGFONTA font{};
  bool metricsKnown = false;
  TEXTMETRICA metrics{};
  int32_t superscriptLevel = 0;
  int32_t subscriptLevel = 0;
  int32_t bulletKind = kBulletNone;
};

// One run of a laid-out line; positions are offsets into the plain text.
struct CLineDisplayEntry {
  CTextReference *reference = nullptr;
  int32_t height = 0;
  int32_t offset = 0;
  COLORREF color = 0;
  int32_t start = 0;
  int32_t length = 0;
};

// A line as its caller broke it. The formatter reads the text span,
// gaps, justification, character extra, direction and leading, and writes
// the height, the descent and the display runs.
struct CLineListEntry {
  int32_t start = 0;
  int32_t length = 0;
  int32_t gapCount = 0;
  bool hardBreak = false;
  int32_t horizontalOffset = 0;
  int32_t characterExtra = 0;
  int32_t justificationWidth = 0;
  int32_t direction = 0;  // 0 to 3: turned clockwise by 0, 90, 180, 270 degrees
  int32_t leading = 0;
  int32_t height = 0;
  int32_t descent = 0;
  std::vector<CLineDisplayEntry> runs;
};

class IFormatHtml {
 public:
  virtual ~IFormatHtml() = default;
  // Parses the text once: the plain text, the tag events, the colour runs.
  virtual void SetText(const char *text) = 0;
  // The plain text; null before SetText.
  virtual const char *GetText() const = 0;
  // The summed width and height of the span's pieces, each in its own font.
  virtual void MeasureText(HDC dc, int32_t start, int32_t length, int32_t *width, int32_t *height) = 0;
  // Builds the font runs over the base font and resolves the default
  // colour; before any measuring, layout or drawing.
  virtual void ApplyFonts(HDC dc, const LOGFONTA &base, COLORREF defaultColor) = 0;
  virtual void LayoutLine(CLineListEntry &line) = 0;
  virtual void ClearLine(CLineListEntry &line) = 0;
  // Draws the line's runs into the rectangle; answers the line's height.
  virtual int32_t DrawLine(HDC dc, CLineListEntry &line, RECT rect) = 0;
  // For link tags parsed afterwards.
  virtual void SetLinkColor(COLORREF color) = 0;
};

struct HtmlTagEvent {
  int32_t position;
  uint16_t kind;
  int32_t value;
};

class CFormatHtml final : public IFormatHtml {
 public:
  CFormatHtml() = default;
  void SetText(const char *text) override;
  const char *GetText() const override { return m_hasText ? m_plain.c_str() : nullptr; }
  void MeasureText(HDC dc, int32_t start, int32_t length, int32_t *width, int32_t *height) override;
  void ApplyFonts(HDC dc, const LOGFONTA &base, COLORREF defaultColor) override;
  void LayoutLine(CLineListEntry &line) override;
  void ClearLine(CLineListEntry &line) override { line.runs.clear(); }
  int32_t DrawLine(HDC dc, CLineListEntry &line, RECT rect) override;
  void SetLinkColor(COLORREF color) override { m_linkColor = color; }

  // What the parser and ApplyFonts recorded, for the caller's layout.
  const std::vector<HtmlTagEvent> &TagEvents() const { return m_events; }
  size_t FontRunCount() const { return m_fontStarts.size(); }
  int32_t FontRunStart(size_t index) const { return m_fontStarts[index]; }
  const CTextReference &FontRun(size_t index) const { return *m_fontRuns[index]; }
  size_t ColorRunCount() const { return m_colorStarts.size(); }
  int32_t ColorRunStart(size_t index) const { return m_colorStarts[index]; }
  COLORREF ColorRunColor(size_t index) const { return m_colors[index]; }
  // The font run and colour in effect at a position of the plain text.
  size_t FontRunAt(int32_t position) const;
  COLORREF ColorAt(int32_t position) const;

 private:
  void ParseTag(const std::string &tag);
  void ParseAssignment(const std::string &tag, size_t equals);
  void AddEvent(uint16_t kind, int32_t value);
  void AddColorRun(COLORREF color);
  void LineBreak();
  void ListItem();
  void RecordFontRun(int32_t position, const LOGFONTA &font, int32_t superscript, int32_t subscript,
                     int32_t bullet);
  void ReadRunMetrics(HDC dc);

  bool m_hasText = false;
  std::string m_plain;
  int32_t m_preCount = 0;
  int32_t m_codeCount = 0;
  std::vector<HtmlTagEvent> m_events;
  std::vector<int32_t> m_fontStarts;
  std::vector<std::unique_ptr<CTextReference>> m_fontRuns;
  std::vector<int32_t> m_colorStarts;
  std::vector<COLORREF> m_colors;
  std::vector<uint16_t> m_listCounters;
  int32_t m_listDepth = 0;
  bool m_plainFlag = true;
  COLORREF m_linkColor = RGB(0, 0, 255);
};

// A new formatter; the caller owns it.
std::unique_ptr<IFormatHtml> CreateFormatHtml();

// The height in logical units of `points` points on the device context,
// rounded half away from zero so that a step and its undoing cancel.
int32_t HtmlPointsToHeight(HDC dc, double points);
