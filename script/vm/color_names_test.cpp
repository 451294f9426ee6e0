// Colour texts: names, system colour names, xBase colour letters and
// hexadecimal values, to colour values and table attributes, and back to
// text; with the error for hexadecimal text that is too long.
#include "script/vm/color_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/user/system_colors.h"
#include "script/vm/color_table.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Runs tables of colour texts through the parsers and compares the colours, the attributes and the
// number of entries in the colour table. Errors are caught with RaisedError, which gives 0 when
// none was raised. The fixture sets the table up afresh around each test, because attributes of
// new colours depend on what was entered before. The text kept by ParseColorText is not reset and
// lives on from one test to the next.
constexpr int kError192 = -1;

class ColorNamesTest : public testing::Test {
 protected:
  void SetUp() override {
    BuildColorNameMaps();
    InitColorTable();
  }
  void TearDown() override { InitColorTable(); }
};

TEST_F(ColorNamesTest, ColourTextsGiveColourValues) {
  struct Case {
    const char *text;
    // Wider than a COLORREF, so that -1 cannot be mistaken for a colour.
    int64_t color;  // kError192: the text raises error 192
  } cases[] = {
      {"red", 0x0000FF},           {"RED", 0x0000FF},          {"#FF0000", 0x0000FF},     {"0xFF0000", 0x0000FF},
      {"0XFF0000", 0x0000FF},      {"FF0000", 0x0000FF},       {"ff0000", 0x0000FF},      {"lightgrey", 0xD3D3D3},
      {"LightSlateGray", 0x998877}, {"cyan", 0xFFFF00},        {"BtnFace", 0xC0C0C0},     {"windowtext", 0x000000},
      {"HIGHLIGHT", 0x800000},     {"", 0xC0C0C0},             {"W+", 0xFFFFFF},          {"W", 0xC0C0C0},
      {"N", 0x000000},             {"N+", 0x808080},           {"B", 0x800000},           {"BG+", 0xFFFF00},
      {"GB", 0x808000},            {"RB", 0x800080},           {"GR", 0x008080},          {"GR+", 0x00FFFF},
      {"r*+", 0x0000FF},           {"BGR", 0xC0C0C0},          {"#123", 0x230100},        {"12345678", 0x785634},
      {"0x", 0x000000},            {"1G", 0x110000},           {"WB", 0x0B0000},          {"BB", 0xBB0000},
      {"grey", 0xEE0000},          // not a name: G and R repeat 0, E and Y read as E
      {"lightgray", kError192},    // not a name either, and too long for hexadecimal text
      {"0x12345678", kError192},   {"#12345678", kError192},   {"notacolour", kError192},
  };
  for (const Case &c : cases) {
    // A filler that shows up in the comparison if no colour is assigned.
    COLORREF color = 0xDEAD;
    int error = RaisedError([&] { color = ParseColorValue(c.text); });
    if (c.color == kError192) {
      EXPECT_EQ(error, 192) << c.text;
    } else {
      EXPECT_EQ(error, 0) << c.text;
      EXPECT_EQ(color, COLORREF(c.color)) << std::hex << c.text << " gave 0x" << color;
    }
  }
}

// Bare or "#" digits add one entry, placed right after the start-up colours; the later lines must
// leave the count alone.
TEST_F(ColorNamesTest, HexadecimalTextsOutsideTheNamesAreEnteredInTheTable) {
  EXPECT_EQ(ParseColorValue("#123456"), 0x563412u);
  EXPECT_EQ(ColorTableCount(), kStartupColorCount + 1);
  EXPECT_EQ(ColorTableColor(kStartupColorCount), 0x563412u);
  ParseColorValue("0x654321");  // the "0x" form is not entered
  // A name returns before the step that enters colours, so the count stays at one more than at
  // start-up.
  ParseColorValue("teal");
  EXPECT_EQ(ColorTableCount(), kStartupColorCount + 1);
}

// The order of the cases matters: "#FFA500" is the first new colour and gets 18, "orange" is the
// same colour and finds 18 again, and "bisque" then takes 19.
TEST_F(ColorNamesTest, ColourTextsGiveTableAttributes) {
  struct Case {
    const char *text;
    COLORREF color;
    int attribute;
  } cases[] = {
      {"red", 0x0000FF, 12},  {"W+", 0xFFFFFF, 15}, {"B", 0x800000, 1}, {"n", 0x000000, 0},
      {"BtnFace", 0xC0C0C0, 7},  // silver comes before the button face
      {"0x000080", 0x800000, 1}, {"#FFA500", 0x00A5FF, 18}, {"orange", 0x00A5FF, 18}, {"bisque", 0xC4E4FF, 19},
  };
  for (const Case &c : cases) {
    uint8_t attribute = 0xEE;
    EXPECT_EQ(ParseColorToIndex(c.text, &attribute), c.color) << c.text;
    EXPECT_EQ(attribute, c.attribute) << c.text;
  }
  EXPECT_EQ(ColorTextToRgb("navy"), 0x800000u);
  // With its prefix this text has exactly 8 characters, the longest accepted; the next line has 9.
  EXPECT_EQ(RaisedError([] { ColorTextToRgb("0x123456"); }), 0);
  EXPECT_EQ(RaisedError([] { ColorTextToRgb("0x1234567"); }), 192);
}

// An empty part is attribute 0 on either side of the slash, as "W+/" and "/B" show.
TEST_F(ColorNamesTest, ColourPairsGiveTwoAttributes) {
  struct Case {
    const char *text;
    int foreground, background;
  } cases[] = {
      {"W+/B", 15, 1},         {"w+/b", 15, 1},       {"  GR+ / N  ", 14, 0}, {"R", 4, 0},
      {"W+/", 15, 0},          {"X", 0, 0},           {"x", 0, 0},            {"red/white", 12, 15},
      {"BtnText/BtnFace", 0, 7}, {"N/W*", 0, 7},      {"/B", 0, 1},           {"#FFA500/W", 18, 7},
  };
  for (const Case &c : cases) {
    // Filled with a value no case expects, so an element left unwritten fails the test.
    uint8_t pair[2] = {0xEE, 0xEE};
    ParseColorPair(c.text, pair);
    EXPECT_EQ(pair[0], c.foreground) << c.text;
    EXPECT_EQ(pair[1], c.background) << c.text;
  }
  uint8_t pair[2];
  // The foreground is good; the error comes from the second part, which is no name or letters and
  // is longer than 8 characters.
  EXPECT_EQ(RaisedError([&] { ParseColorPair("W+/toolongtext", pair); }), 192);
}

// "blue/" expects the button face as background, where the pair of attributes would give 0 for the
// same empty part.
TEST_F(ColorNamesTest, ColourTextsGiveForegroundAndBackgroundValues) {
  struct Case {
    const char *text;
    COLORREF foreground, background;
  } cases[] = {
      {"W+/B", 0xFFFFFF, 0x800000},        {"WindowText/Window", 0x000000, 0xFFFFFF},
      {"red", 0x0000FF, 0x0000FF},         {" #FF0000 / 0xFF0000 ", 0x0000FF, 0x0000FF},
      {"", 0xC0C0C0, 0xC0C0C0},            {"blue/", 0xFF0000, 0xC0C0C0},
  };
  for (const Case &c : cases) {
    COLORREF foreground = 1, background = 1;
    ParseColorText(c.text, &foreground, &background);
    EXPECT_EQ(foreground, c.foreground) << c.text;
    EXPECT_EQ(background, c.background) << c.text;
  }
}

TEST_F(ColorNamesTest, TheSameColourTextAgainIsAnsweredFromTheLastResult) {
  COLORREF foreground, background;
  ParseColorText("123456/W", &foreground, &background);
  EXPECT_EQ(foreground, 0x563412u);
  // Empties the table of the colour just entered but leaves the kept text alone. If the next call
  // parsed again, 123456 would be entered once more and the count would show it.
  InitColorTable();
  ParseColorText("123456/W", &foreground, &background);
  EXPECT_EQ(foreground, 0x563412u);
  EXPECT_EQ(ColorTableCount(), kStartupColorCount) << "answered without parsing again";
  // Differs from the kept text only in the case of one letter, which is enough to have it parsed
  // and its colour entered again.
  ParseColorText("123456/w", &foreground, &background);
  EXPECT_EQ(ColorTableCount(), kStartupColorCount + 1) << "another text is parsed";
}

// Covers the first of two names for one colour (0xFFFF00 is "aqua", not "cyan"), a high byte that
// is ignored, and digits without leading zeros: 0x010000 has only blue 1 and gives "1".
TEST_F(ColorNamesTest, ColoursToText) {
  struct Case {
    COLORREF color;
    const char *text;
  } cases[] = {
      {0x0000FF, "red"},      {0xFFFF00, "aqua"},  {0xFF00FF, "fuchsia"}, {0xD3D3D3, "lightgrey"},
      {0x000000, "black"},    {0xAB0000FF, "red"}, {0x563412, "123456"},  {0x000001, "10000"},
      {0x010000, "1"},        {0xC0C0C1, "c1c0c0"},
  };
  for (const Case &c : cases) {
    char text[kColorTextSize] = "unchanged";
    ColorToText(text, c.color);
    EXPECT_STREQ(text, c.text) << std::hex << c.color;
  }
}

// The text need not come back the same, but its colour must: "cyan" is written as "aqua" and still
// reads as 0xFFFF00. "lightgoldenrodyellow" has 20 characters and fills the buffer to its last
// byte.
TEST_F(ColorNamesTest, EveryHtmlNameAndHexadecimalTextReadsBackAsItsColour) {
  const char *names[] = {"aliceblue", "cyan", "magenta", "lightgoldenrodyellow", "yellowgreen", "darkslategray"};
  for (const char *name : names) {
    char text[kColorTextSize];
    COLORREF color = ParseColorValue(name);
    ColorToText(text, color);
    EXPECT_EQ(ParseColorValue(text), color) << name << " -> " << text;
  }
  // Three of these lose a leading zero or more when written: 0x0A0B0C becomes "c0b0a" and must
  // still read back with red 0x0C.
  for (COLORREF color : {0x000001u, 0x102030u, 0xFEDCBAu, 0x0A0B0Cu}) {
    char text[kColorTextSize];
    ColorToText(text, color);
    EXPECT_EQ(ParseColorValue(text), color) << text;
  }
  EXPECT_EQ(WebColorByName("LightGrey"), std::optional<COLORREF>(0xD3D3D3));
  // The table spells this name with "grey" and the plain colour with "gray"; the other spellings
  // are not found.
  EXPECT_EQ(WebColorByName("lightgray"), std::nullopt);
  EXPECT_EQ(WebColorByName("grey"), std::nullopt);
}

}  // namespace
