// The HTML text layout on a device context mapped to twips: where lines
// break (at the frame's edge, inside a word too long for the line, at line
// breaks), how justified lines spread their room, how a growing element
// takes every line, and where lines are drawn for each rotation and when
// the area's bottom cuts the element short. A formatter that records what
// it is asked to draw stands between the layout and the real formatter.
#include "forms/html_text_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"

namespace {

struct DrawnLine {
  std::string text;
  RECT box;
};

// The real formatter, with every drawn line written down.
class RecordingFormatter final : public IFormatHtml {
 public:
  explicit RecordingFormatter(std::vector<DrawnLine> &drawn) : m_drawn(drawn) {}
  void SetText(const char *text) override { m_real.SetText(text); }
  const char *GetText() const override { return m_real.GetText(); }
  void MeasureText(HDC dc, int32_t start, int32_t length, int32_t *width, int32_t *height) override {
    m_real.MeasureText(dc, start, length, width, height);
  }
  void ApplyFonts(HDC dc, const LOGFONTA &base, COLORREF color) override { m_real.ApplyFonts(dc, base, color); }
  void LayoutLine(CLineListEntry &line) override { m_real.LayoutLine(line); }
  void ClearLine(CLineListEntry &line) override { m_real.ClearLine(line); }
  int32_t DrawLine(HDC dc, CLineListEntry &line, RECT rect) override {
    m_drawn.push_back({std::string(m_real.GetText() + line.start, line.length), rect});
    return m_real.DrawLine(dc, line, rect);
  }
  void SetLinkColor(COLORREF color) override { m_real.SetLinkColor(color); }

 private:
  CFormatHtml m_real;
  std::vector<DrawnLine> &m_drawn;
};

// A memory device context in twips with a 10-point font.
class HtmlTextLayoutTest : public ::testing::Test {
 protected:
  HtmlTextLayoutTest() {
    bitmap_ = CreateBitmap(400, 400, 1, 32, nullptr);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, 1440, 1440, nullptr);
    SetViewportExtEx(dc_, GetDeviceCaps(dc_, LOGPIXELSX), GetDeviceCaps(dc_, LOGPIXELSY), nullptr);
    font_.lfHeight = -200;
    strcpy(font_.lfFaceName, "Arial");
    // A text without tags is measured and laid out in the context's font.
    fontHandle_ = CreateFontIndirect(&font_);
    oldFont_ = SelectObject(dc_, fontHandle_);
  }
  ~HtmlTextLayoutTest() override {
    SelectObject(dc_, oldFont_);
    DeleteObject(fontHandle_);
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }

  std::unique_ptr<CLineList> Lay(const char *text, int32_t lineWidth, int32_t stackExtent = 100000) {
    auto formatter = std::make_unique<RecordingFormatter>(drawn_);
    formatter->SetText(text);
    LOGFONTA turned = font_;
    turned.lfEscapement = -900 * settings_.rotate;
    formatter->ApplyFonts(dc_, turned, 0);
    auto list = std::make_unique<CLineList>(std::move(formatter));
    blank_ = LayoutHtmlLines(dc_, *list, settings_, lineWidth, stackExtent);
    return list;
  }
  // The width of a plain text in the layout's font.
  int32_t Width(const char *text) {
    CFormatHtml formatter;
    formatter.SetText(text);
    formatter.ApplyFonts(dc_, font_, 0);
    int32_t width = 0, height = 0;
    formatter.MeasureText(dc_, 0, static_cast<int32_t>(strlen(text)), &width, &height);
    return width;
  }
  static std::vector<std::string> Texts(const CLineList &list, const char *plain) {
    std::vector<std::string> texts;
    for (const auto &line : list.Lines()) texts.emplace_back(plain + line->start, line->length);
    return texts;
  }

  HDC dc_ = CreateCompatibleDC(nullptr);
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  LOGFONTA font_{};
  HFONT fontHandle_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  HtmlTextSettings settings_;
  std::vector<DrawnLine> drawn_;
  bool blank_ = false;
};

TEST_F(HtmlTextLayoutTest, LinesBreakAtWordsAtTheEdgeAndInsideWordsTooLong) {
  struct Case {
    const char *text;
    const char *widthOf;  // the line width is this text's width, plus `more`
    int32_t more;
    std::vector<std::string> lines;
    std::vector<bool> hardBreaks;
  } cases[] = {
      {"aaa bbb ccc", "aaa bbb", 0, {"aaa bbb", "ccc"}, {false, true}},  // a word ending on the edge fits
      {"aaa bbb ccc", "aaa bbb", -1, {"aaa", "bbb", "ccc"}, {false, false, true}},
      {"abcdefgh", "abc", 0, {"abc", "def", "gh"}, {false, false, true}},  // cut at the last fitting character
      {"WW", "W", -5, {"W", "W"}, {false, true}},  // a character that does not fit still forms a line
      {"aaa   bbb", "aaa", 0, {"aaa", "bbb"}, {false, true}},  // blanks at a break belong to no line
      {"a\rb", "aaaaaaaaa", 0, {"a", "b"}, {true, true}},
      {"a\r\rb", "aaaaaaaaa", 0, {"a", "", "b"}, {true, true, true}},
      {"a b\nc", "aaaaaaaaa", 0, {"a b", "c"}, {true, true}},
  };
  for (const Case &c : cases) {
    auto list = Lay(c.text, Width(c.widthOf) + c.more);
    const char *plain = list->Formatter().GetText();
    EXPECT_EQ(Texts(*list, plain), c.lines) << c.text;
    std::vector<bool> hard;
    for (const auto &line : list->Lines()) hard.push_back(line->hardBreak);
    EXPECT_EQ(hard, c.hardBreaks) << c.text;
  }
}

TEST_F(HtmlTextLayoutTest, AnEmptyLineBetweenParagraphsIsAsTallAsItsNeighbours) {
  auto list = Lay("a\r\rb", 2000);
  ASSERT_EQ(list->Lines().size(), 3u);
  EXPECT_GT(list->Lines()[0]->height, 0);
  EXPECT_EQ(list->Lines()[1]->height, list->Lines()[0]->height);
}

TEST_F(HtmlTextLayoutTest, BlankTextsLeaveABlankLayout) {
  struct Case {
    const char *text;
    bool blank;
  } cases[] = {{"", true}, {"   ", true}, {"\r", true}, {" x ", false}};
  for (const Case &c : cases) {
    Lay(c.text, 2000);
    EXPECT_EQ(blank_, c.blank) << '"' << c.text << '"';
  }
}

TEST_F(HtmlTextLayoutTest, MarginsAndHorizontalAlignmentPlaceEachLine) {
  settings_.marginHorizontal = 30;
  const int32_t lineWidth = 3000, available = lineWidth - 60, w = Width("ab");
  struct Case {
    int32_t align;
    int32_t offset;
  } cases[] = {{0, 30}, {1, (available - w) / 2 + 30}, {2, available + 30 - w}, {3, 30}};
  for (const Case &c : cases) {
    settings_.alignHorizontal = c.align;
    auto list = Lay("ab", lineWidth);
    ASSERT_EQ(list->Lines().size(), 1u);
    EXPECT_EQ(list->Lines()[0]->horizontalOffset, c.offset) << c.align;
  }
}

TEST_F(HtmlTextLayoutTest, JustifiedLinesSpreadTheirRoomButNotTheLastOfAParagraph) {
  settings_.alignHorizontal = 3;
  const int32_t lineWidth = Width("aa bb cc") + 10;
  auto list = Lay("aa bb cc dd\ree ff", lineWidth);
  const char *plain = list->Formatter().GetText();
  ASSERT_EQ(Texts(*list, plain), (std::vector<std::string>{"aa bb cc", "dd", "ee ff"}));
  const CLineListEntry &first = *list->Lines()[0];
  EXPECT_EQ(first.gapCount, 2);
  EXPECT_EQ(first.justificationWidth, lineWidth - Width("aa bb cc"));
  EXPECT_EQ(first.characterExtra, 0);
  for (size_t last : {1u, 2u}) {
    EXPECT_EQ(list->Lines()[last]->justificationWidth, 0) << last;
    EXPECT_EQ(list->Lines()[last]->characterExtra, 0) << last;
  }
}

TEST_F(HtmlTextLayoutTest, AThresholdGivesEachGapItsShareAndTheCharactersTheRest) {
  settings_.alignHorizontal = 3;
  settings_.trackJustifyThreshold = 5;
  settings_.tracking = 2;
  const int32_t lineWidth = Width("aa bb") + 400;
  auto list = Lay("aa bb cccccccccccccccc", lineWidth);
  const CLineListEntry &line = *list->Lines()[0];
  ASSERT_EQ(line.length, 5);
  const int32_t room = lineWidth - Width("aa bb");
  // The gap gets the threshold, so the line is no wider than the frame.
  EXPECT_EQ(line.justificationWidth, 5);
  EXPECT_EQ(line.characterExtra, (room - 5) / 4 + 2);

  // Lines cut from one long word have no gaps; a one-character line has
  // nothing to spread between.
  auto cut = Lay("WWWWW", Width("WW"));
  const char *plain = cut->Formatter().GetText();
  ASSERT_EQ(Texts(*cut, plain), (std::vector<std::string>{"WW", "WW", "W"}));
  EXPECT_EQ(cut->Lines()[0]->characterExtra, 2);  // no room left: the tracking alone
  auto single = Lay("W W", Width("W") - 5);
  for (const auto &entry : single->Lines()) EXPECT_EQ(entry->characterExtra, 0);
}

TEST_F(HtmlTextLayoutTest, AFixedElementStopsAfterTheLineThatOverflowsAGrowingOneTakesAll) {
  auto probe = Lay("a", 2000);
  const int32_t lineHeight = probe->Lines()[0]->height;
  for (bool grows : {false, true}) {
    settings_.variableHeight = grows;
    auto list = Lay("a\rb\rc\rd\re", 2000, lineHeight + lineHeight / 2);
    EXPECT_EQ(list->Lines().size(), grows ? 5u : 2u) << grows;
  }
  // A frame with no room at all lays out nothing unless it grows.
  settings_.variableHeight = false;
  EXPECT_TRUE(Lay("a", 2000, 0)->Lines().empty());
}

TEST_F(HtmlTextLayoutTest, APageBoundedDrawingStopsBeforeTheFirstLineCrossingTheBottomAndResumesThere) {
  settings_.variableHeight = true;
  const RECT frameRect{100, 50, 2100, 50};
  const HtmlTextFrame frame = HtmlTextFrameOf(frameRect, settings_);
  auto list = Lay("one\rtwo\rthree\rfour\rfive", frame.lineWidth, 0);
  const int32_t h = list->Lines()[0]->height;
  CHtmlTextDrawing drawing;
  drawing.Adopt(std::move(list));

  RECT area{0, 1000, 5000, 1000 + 50 + 2 * h + h / 2};
  drawing.Draw(dc_, area, settings_, frame, frame.lineWidth, true);
  ASSERT_EQ(drawn_.size(), 2u);
  EXPECT_EQ(drawn_[0].text, "one");
  EXPECT_EQ(drawn_[0].box.top, 1050);
  EXPECT_EQ(drawn_[0].box.left, 100);
  EXPECT_EQ(drawn_[1].box.top, 1050 + h);
  EXPECT_TRUE(drawing.HasMore());
  EXPECT_EQ(drawing.ResumeLine(), 2);
  EXPECT_EQ(area.bottom, 1050 + 2 * h);  // as far as its lines reached

  drawn_.clear();
  RECT next{0, 20000, 5000, 30000};
  drawing.Draw(dc_, next, settings_, frame, frame.lineWidth, true);
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[0].text, "three");
  EXPECT_EQ(drawn_[0].box.top, 20050);
  EXPECT_EQ(next.bottom, 20050 + 3 * h);
  EXPECT_FALSE(drawing.HasMore());
  EXPECT_FALSE(drawing.HasLayout());
}

TEST_F(HtmlTextLayoutTest, EachRotationStacksItsLinesFromItsOwnEdge) {
  const RECT frameRect{0, 0, 3000, 2000};
  struct Case {
    int32_t rotate;
    // Where the second line's box lies against the first's.
    LONG RECT::*moved;
    int sign;
  } cases[] = {{0, &RECT::top, 1}, {1, &RECT::left, -1}, {2, &RECT::top, -1}, {3, &RECT::left, 1}};
  for (const Case &c : cases) {
    drawn_.clear();
    settings_ = {};
    settings_.rotate = c.rotate;
    const HtmlTextFrame frame = HtmlTextFrameOf(frameRect, settings_);
    auto list = Lay("ab\rcd", frame.lineWidth, frame.stackExtent);
    const int32_t h = list->Lines()[0]->height;
    CHtmlTextDrawing drawing;
    drawing.Adopt(std::move(list));
    RECT area{0, 0, 100000, 100000};
    drawing.Draw(dc_, area, settings_, frame, frame.lineWidth, false);
    ASSERT_EQ(drawn_.size(), 2u) << c.rotate;
    EXPECT_EQ(drawn_[1].box.*c.moved - drawn_[0].box.*c.moved, c.sign * h) << c.rotate;
  }
  // A quarter turn: the first line hugs the right edge and runs downward
  // from the top.
  EXPECT_EQ(HtmlTextFrameOf(frameRect, HtmlTextSettings{1}).origin.x, 3000);
  EXPECT_EQ(HtmlTextFrameOf(frameRect, HtmlTextSettings{1}).lineWidth, 2000);
}

TEST_F(HtmlTextLayoutTest, VerticalAlignmentPlacesTheBlockAndJustificationNeverOverlapsLines) {
  const RECT frameRect{0, 0, 3000, 3000};
  struct Case {
    int32_t align;
    const char *text;
    int32_t limit;
    // First and second line tops, from the line height h and the text's
    // total height t.
    int32_t (*first)(int32_t h, int32_t t);
    int32_t (*second)(int32_t h, int32_t t);
  } cases[] = {
      {1, "a\rb", 0, [](int32_t, int32_t t) { return (3000 - t) / 2; },
       [](int32_t h, int32_t t) { return (3000 - t) / 2 + h; }},
      {2, "a\rb", 0, [](int32_t, int32_t t) { return 3000 - t; }, [](int32_t h, int32_t t) { return 3000 - t + h; }},
      {3, "a\rb", 0, [](int32_t, int32_t) { return 0; }, [](int32_t h, int32_t t) { return h + (3000 - t); }},
      {3, "a\rb", 10, [](int32_t, int32_t) { return 0; }, [](int32_t h, int32_t) { return h; }},
  };
  for (const Case &c : cases) {
    drawn_.clear();
    settings_.alignVertical = c.align;
    settings_.verticalJustifyLimit = c.limit;
    const HtmlTextFrame frame = HtmlTextFrameOf(frameRect, settings_);
    auto list = Lay(c.text, frame.lineWidth, frame.stackExtent);
    const int32_t h = list->Lines()[0]->height, t = h + list->Lines()[1]->height;
    CHtmlTextDrawing drawing;
    drawing.Adopt(std::move(list));
    RECT area{0, 0, 100000, 100000};
    drawing.Draw(dc_, area, settings_, frame, frame.lineWidth, false);
    ASSERT_EQ(drawn_.size(), 2u);
    EXPECT_EQ(drawn_[0].box.top, c.first(h, t)) << c.align << ' ' << c.limit;
    EXPECT_EQ(drawn_[1].box.top, c.second(h, t)) << c.align << ' ' << c.limit;
  }
  // More lines than the frame holds: justified lines keep their own height.
  drawn_.clear();
  settings_.alignVertical = 3;
  settings_.verticalJustifyLimit = 0;
  const HtmlTextFrame small = HtmlTextFrameOf(RECT{0, 0, 3000, 300}, settings_);
  auto list = Lay("a\rb\rc", small.lineWidth, 100000);
  const int32_t h = list->Lines()[0]->height;
  CHtmlTextDrawing drawing;
  drawing.Adopt(std::move(list));
  RECT area{0, 0, 100000, 100000};
  drawing.Draw(dc_, area, settings_, small, small.lineWidth, false);
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[1].box.top - drawn_[0].box.top, h);
}

TEST_F(HtmlTextLayoutTest, TheLineThatOverflowsAFixedFrameIsCutAtTheFramesEdge) {
  auto probe = Lay("W", 4000);
  const int32_t h = probe->Lines()[0]->height;
  // Room for one line and half of the next, in twips from the top.
  const RECT frameRect{0, 0, 4000, h + h / 2};
  const HtmlTextFrame frame = HtmlTextFrameOf(frameRect, settings_);
  auto list = Lay("WWW\rWWW\rWWW", frame.lineWidth, frame.stackExtent);
  ASSERT_EQ(list->Lines().size(), 2u);  // the overflowing line stays, the third is not laid out
  RECT paper{0, 0, 20000, 20000};
  FillRect(dc_, &paper, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  CHtmlTextDrawing drawing;
  drawing.Adopt(std::move(list));
  RECT area{0, 0, 100000, 100000};
  drawing.Draw(dc_, area, settings_, frame, frame.lineWidth, false);
  // Count dark pixels above and below the frame's bottom, in device pixels.
  POINT edge{0, frameRect.bottom};
  LPtoDP(dc_, &edge, 1);
  SetMapMode(dc_, MM_TEXT);
  int inside = 0, below = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (GetRValue(GetPixel(dc_, x, y)) < 128) ++(y < edge.y ? inside : below);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(below, 0);
}

}  // namespace
