// The Script Pad's geometry: each pane position's split, the collapsed
// pad, the first rectangle without a saved one, the rectangle a collapsed
// frame keeps, the bar's drag, and the stored ratio and position read back.
#include "shell/script_pad_layout.h"

#include <gtest/gtest.h>

#include "foundation/settings_test_support.h"

namespace {

// Checks the pad's layout arithmetic on plain numbers and rectangles, without opening a window.
// Most tests run a table of cases through one function and compare whole rectangles with RectIs,
// whose failure text shows what was computed. The last test goes through a settings file instead,
// so it needs the fixture, while the others share no state.
bool SamePadLayoutRect(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult RectIs(const RECT &actual, RECT expected) {
  if (SamePadLayoutRect(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << actual.left << "," << actual.top << "," << actual.right << ","
                                       << actual.bottom << "}";
}

TEST(ScriptPadLayout, EachPanePositionSplitsItsAxisByTheRatioAroundAFivePixelBar) {
  // The ratio belongs to the top or left pane, whichever pane that is: at 0.25 the upper one gets
  // 50 of 200 pixels, be it input or results. Fractions are cut off, so half of 395 gives the left
  // pane 197 and the right pane the remaining 198.
  struct Case {
    int16_t position;
    float ratio;
    RECT input, bar, results;
  };
  // A 400 x 205 client: 200 (or 395) pixels are shared out.
  const Case cases[] = {
      {kInputAbove, 0.25f, {0, 0, 400, 50}, {0, 50, 400, 55}, {0, 55, 400, 205}},
      {kResultsAbove, 0.25f, {0, 55, 400, 205}, {0, 50, 400, 55}, {0, 0, 400, 50}},
      {kInputLeft, 0.5f, {0, 0, 197, 205}, {197, 0, 202, 205}, {202, 0, 400, 205}},
      {kResultsLeft, 0.5f, {202, 0, 400, 205}, {197, 0, 202, 205}, {0, 0, 197, 205}},
      {kInputAbove, 0.0f, {0, 0, 400, 0}, {0, 0, 400, 5}, {0, 5, 400, 205}},
  };
  for (const Case &c : cases) {
    const ScriptPadPanes panes = LayOutScriptPad(400, 205, c.position, c.ratio, false);
    EXPECT_TRUE(panes.split && panes.placed);
    // The position and ratio name the failing row, since the loop runs every case through the same
    // lines.
    EXPECT_TRUE(RectIs(panes.input, c.input)) << c.position << " " << c.ratio;
    EXPECT_TRUE(RectIs(panes.bar, c.bar)) << c.position << " " << c.ratio;
    EXPECT_TRUE(RectIs(panes.results, c.results)) << c.position << " " << c.ratio;
  }
}

TEST(ScriptPadLayout, ACollapsedPadIsAllResultsAndPositionFourPlacesNothing) {
  // One stacked and one side-by-side position, as collapsing must ignore both the axis and the
  // ratio.
  for (int16_t position : {kInputAbove, kResultsLeft}) {
    const ScriptPadPanes panes = LayOutScriptPad(300, 100, position, 0.25f, true);
    EXPECT_FALSE(panes.split);
    EXPECT_TRUE(RectIs(panes.results, {0, 0, 300, 100}));
  }
  EXPECT_FALSE(LayOutScriptPad(300, 100, 4, 0.25f, false).placed);
}

TEST(ScriptPadLayout, TheFirstRectangleIsTheLowerHalfThreeQuartersWide) {
  // Odd sizes pin the rounding: 401 / 2 + 1 = 201 and 801 * 3 / 4 = 600.
  EXPECT_TRUE(RectIs(DefaultScriptPadRect({0, 0, 801, 401}), {0, 201, 600, 401}));
  // An origin other than zero must be added back: 20 + 200 / 2 + 1 = 121 and 10 + 300 = 310.
  EXPECT_TRUE(RectIs(DefaultScriptPadRect({10, 20, 410, 220}), {10, 121, 310, 220}));
}

// The results pane keeps its place on the screen: the frame loses the input
// pane and the bar on the input pane's side.
TEST(ScriptPadLayout, ACollapsedFrameLosesTheInputPaneOnItsSide) {
  const RECT normal{100, 100, 500, 400};
  struct Case {
    int16_t position;
    RECT expected;
  };
  // With an input pane 80 wide and 70 high, the input above moves the top to 100 + 70 + 5 = 175,
  // and the input on the left moves the left edge to 100 + 80 + 5 = 185.
  const Case cases[] = {
      {kInputAbove, {100, 175, 499, 399}},
      {kResultsAbove, {100, 100, 499, 329}},
      {kInputLeft, {185, 100, 499, 394}},
      {kResultsLeft, {100, 100, 419, 394}},
  };
  for (const Case &c : cases)
    EXPECT_TRUE(RectIs(CollapsedScriptPadRect(normal, 80, 70, c.position), c.expected)) << c.position;
}

TEST(ScriptPadLayout, DraggingTheBarMovesTheRatioWithinTheView) {
  EXPECT_FLOAT_EQ(RatioAfterBarDrag(-500, 200, 0.25f), 0.0f) << "to the very top";
  EXPECT_FLOAT_EQ(RatioAfterBarDrag(500, 200, 0.25f), 1.0f) << "to the very bottom";
  // The distance counts as a share of the view's length: 0.25 + 50 / 200 = 0.5.
  EXPECT_FLOAT_EQ(RatioAfterBarDrag(50, 200, 0.25f), 0.5f);
  EXPECT_FLOAT_EQ(RatioAfterBarDrag(0, 200, 0.3f), 0.3f) << "a click changes nothing";
}

class StoredScriptPadLayout : public SettingsFileTest {};

TEST_F(StoredScriptPadLayout, AZeroRatioReadsAsAHalfAndAnUnknownPositionAsZero) {
  struct Case {
    const char *text;
    float ratio;
    int16_t position;
  };
  // The ratio is stored in percent, so 60 reads as 0.6. A missing entry gives 0.25, but a stored
  // zero or negative one gives 0.5. Positions 4 and 9 lie outside 0 to 3 and fall back to 0.
  const Case cases[] = {
      {"", 0.25f, 0},
      {"[ScriptPad]\nPaneRatio=0\nPanePosition=3\n", 0.5f, 3},
      {"[ScriptPad]\nPaneRatio=-4\nPanePosition=4\n", 0.5f, 0},
      {"[ScriptPad]\nPaneRatio=60\nPanePosition=9\n", 0.6f, 0},
  };
  for (const Case &c : cases) {
    WriteFile(c.text);
    EXPECT_FLOAT_EQ(StoredPaneRatio(), c.ratio) << c.text;
    EXPECT_EQ(StoredPanePosition(), c.position) << c.text;
  }
}

}  // namespace
