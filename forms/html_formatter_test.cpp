// The HTML subset formatter: what the parser keeps of marked-up texts, the
// fonts and colours its tags give over a base font (a step and its undoing
// bring the base font back), the runs a line is laid out in, and what a
// drawn line leaves on a bitmap.
#include "forms/html_formatter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "script/vm/color_names.h"

namespace {

// A new formatter for each call keeps one case's list counters and open tags out of the next. The
// result is copied into a std::string because GetText points into the formatter, which dies on
// return. SetText has to come first: before it GetText answers null, from which no string can be
// built.
std::string Plain(const char *html) {
  CFormatHtml formatter;
  formatter.SetText(html);
  return formatter.GetText();
}

// A carriage return is the line break the parser writes. Opening a list writes three spaces, and
// an item writes a break, three spaces per open list, the marker and a space, so four nested UL
// give 12 spaces, the break, 12 more and then "X ". Outside any list an item is numbered 0 and not
// indented.
TEST(HtmlFormatterText, TagsLeaveThePlainTextTheyDescribe) {
  struct Case {
    const char *html;
    const char *plain;
  } cases[] = {
      {"a<B>b</B>c", "abc"},
      {"x<H1>Title</H1>y", "x\rTitle\ry"},
      {"<H1>T</H1>", "T\r"},  // nothing written yet: no break before
      {"<UL><LI>a<LI>b</UL>", "   \r   X a\r   X b"},
      {"<OL><LI>a<LI>b</OL>", "   \r   1. a\r   2. b"},
      {"<LI>x", "0. x"},
      {"<OL><LI>a</OL><LI>b", "   \r   1. a\r0. b"},
      {"<PRE><B>x</B>\r\ny</PRE>z", "<B>x</B>\r\nyz"},
      {"<PRE><PRE>a</PRE><B>b</PRE>c\r\nd", "a</PRE><B>bc d"},
      {"<PRE>a<BR>b</PRE>", "a<BR>\rb"},
      {"<CODE>a\r\nb</CODE>\r\nc", "a\r\nb c"},
      {"a<HR>b<IMG SRC=x.gif>c<TABLE>d&amp;e", "abcd&amp;e"},
      {"say \"<B>hi</B>\" <B>ok</B>", "say \"<B>hi</B>\" ok"},
      {"\"a\\\"<B>\"<B>b", "\"a\\\"<B>\"b"},
      {"\"open <B>to the end", "\"open <B>to the end"},
      {"a\tb\r\nc", "a b c"},
      {"a\rb\nc", "a\rb\nc"},
      {"ab<cd", "ab"},
      {"ab<cd>e<f", "abe"},
      {"a\x8D\nb\x8D" "c", "ab\x8D" "c"},
      {"a<P>b</P>c<BR>d", "a\rb\r\rc\rd"},
      {"<!-- note -->a<FOO>b", "ab"},
      {"</B></UL></OL></PRE></CODE>a", "a"},
      // List markers make the plain text longer than the marked-up input.
      {"<UL><UL><UL><UL><LI>x", "            \r            X x"},
  };
  // EXPECT lets the table run on after a failing case, and the printed markup tells which row
  // failed.
  for (const Case &c : cases) EXPECT_EQ(Plain(c.html), c.plain) << c.html;
}

// Positions count characters of the plain text, not of the markup. In the nested lists the first
// UL writes 0 to 2, its item a break at 3 and spaces 4 to 6, so the bullet is at 7 and ends at 8.
// After "a" at 9 come three spaces, a break and six spaces, which puts the second bullet at 20. By
// the same count the third is at 36. For H2 the closing events stand at 4, behind the break that
// the closing tag writes.
TEST(HtmlFormatterText, EventsAtTheirPlaces) {
  struct Case {
    const char *html;
    std::vector<HtmlTagEvent> events;
  } cases[] = {
      {"a<B>b</B>c", {{1, kHtmlTagBold, 1}, {2, kHtmlTagBold, 0}}},
      {"x<H2>t</H2>", {{2, kHtmlTagBold, 1}, {2, kHtmlTagHeadingStep, 4}, {4, kHtmlTagBold, 0},
                       {4, kHtmlTagHeadingStep, -4}}},
      {"<HR><H7><H0>a", {}},
      {"<STRONG>a</STRONG>", {{0, kHtmlTagBold, 1}, {0, kHtmlTagRelativeSize, 1}, {1, kHtmlTagBold, 0},
                              {1, kHtmlTagSizeRestore, 0}}},
      {"<FONT SIZE=\"+2\">a<FONT SIZE=-7>b<FONT SIZE=5>c",
       {{0, kHtmlTagRelativeSize, 2}, {1, kHtmlTagRelativeSize, -7}, {2, kHtmlTagAbsoluteSize, 5}}},
      {"<FONT SIZE=8><FONT SIZE=+8><FONT SIZE=0><FONT SIZE=+0><FONT SIZE=x>a", {}},
      {"<font size=2>a", {{0, kHtmlTagAbsoluteSize, 2}}},
      {"<FONTSIZE=2><FONT  SIZE=2>a", {}},
      {"<A HREF=\"x\">l</A>", {{0, kHtmlTagUnderline, 1}, {1, kHtmlTagUnderline, 0}}},
      {"<UL><LI>a<UL><LI>b<UL><LI>c",
       {{7, kHtmlTagBullet, kBulletCircle}, {8, kHtmlTagBullet, 0}, {20, kHtmlTagBullet, kBulletHollowSquare},
        {21, kHtmlTagBullet, 0}, {36, kHtmlTagBullet, kBulletFilledSquare}, {37, kHtmlTagBullet, 0}}},
  };
  for (const Case &c : cases) {
    CFormatHtml formatter;
    formatter.SetText(c.html);
    const auto &events = formatter.TagEvents();
    // The sizes must agree before the loop below indexes both vectors. ASSERT leaves the whole
    // test here, so later rows are not tried after a mismatch in count.
    ASSERT_EQ(events.size(), c.events.size()) << c.html;
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].position, c.events[i].position) << c.html << " #" << i;
      EXPECT_EQ(events[i].kind, c.events[i].kind) << c.html << " #" << i;
      EXPECT_EQ(events[i].value, c.events[i].value) << c.html << " #" << i;
    }
  }
}

// A measuring context at the screen's 96 dots per inch and a 10-point base.
class HtmlFormatterFonts : public ::testing::Test {
 protected:
  HtmlFormatterFonts() {
    // Ten points at 96 dots per inch are 13.3 pixels, rounded to 13. The minus sign asks GDI for
    // the character height instead of the cell height, and every expected size below counts from
    // this -13.
    base_.lfHeight = -13;
    base_.lfWeight = 400;
    base_.lfPitchAndFamily = 0x22;
    strcpy(base_.lfFaceName, "Arial");
  }
  // The drawing fixture's destructor runs before this one and takes its bitmap out of the context,
  // so the context is deleted holding only what it was created with.
  ~HtmlFormatterFonts() override { DeleteDC(dc_); }

  void Format(const char *html) {
    // The order is fixed: ApplyFonts builds the font runs from the events that SetText recorded.
    // The tests use one formatter for many texts, so they finish with a line's runs, which point
    // at the formatter's font runs, before calling Format again.
    formatter_.SetText(html);
    formatter_.ApplyFonts(dc_, base_, kDefault);
  }
  // The font in effect at the first occurrence of a character.
  const LOGFONTA &FontOf(char c) {
    // The character must occur in the plain text, since a null from strchr would give a
    // meaningless offset. In "a<B>b</B>c" the letter b is at offset 1, which selects the second
    // font run. The reference answered belongs to the formatter's run.
    const char *text = formatter_.GetText();
    return formatter_.FontRun(formatter_.FontRunAt(static_cast<int32_t>(strchr(text, c) - text))).font;
  }
  COLORREF ColorOf(char c) {
    const char *text = formatter_.GetText();
    return formatter_.ColorAt(static_cast<int32_t>(strchr(text, c) - text));
  }

  // A near-black that is not zero, so an exact comparison tells the resolved default from a colour
  // that was merely left at 0.
  static constexpr COLORREF kDefault = RGB(1, 2, 3);
  // A memory context made from null matches the screen. Its initial one-pixel bitmap is enough to
  // measure text; drawing needs a larger one selected.
  HDC dc_ = CreateCompatibleDC(nullptr);
  LOGFONTA base_{};
  CFormatHtml formatter_;
};

TEST_F(HtmlFormatterFonts, ABoldLetterBetweenPlainOnes) {
  Format("a<B>b</B>c");
  ASSERT_EQ(formatter_.FontRunCount(), 3u);
  EXPECT_EQ(formatter_.FontRunStart(1), 1);
  EXPECT_EQ(formatter_.FontRun(1).font.lfWeight, 700);
  EXPECT_EQ(formatter_.FontRunStart(2), 2);
  EXPECT_EQ(formatter_.FontRun(2).font.lfWeight, 400);
  EXPECT_EQ(formatter_.FontRun(0).font.lfWeight, 400);
}

// Heights follow from points times 96 / 72, rounded: 2 points are 2.67 and so 3 units, which takes
// -13 to -16, and 8 points are 10.67 and so 11, which gives -24. In the BIG and SMALL row the
// height goes -13, -16, -13, and popping SMALL's step brings back -16.
TEST_F(HtmlFormatterFonts, SizesOverATenPointBase) {
  struct Case {
    const char *html;
    char letter;
    LONG height;
  } cases[] = {
      {"<FONT SIZE=5>x", 'x', -16},           // 2 points larger
      {"<FONT SIZE=5>x</FONT>y", 'y', -13},
      {"<FONT SIZE=3>x", 'x', -13},
      {"<FONT SIZE=1>x", 'x', -10},           // truncate(-2.8) = -2 points
      {"<H1>x</H1>y", 'x', -24},              // 8 points larger
      {"<BIG>x<SMALL>y", 'y', -13},
      // A size of 3 on the base pushes nothing: the closing tag pops the
      // step of the SMALL before it.
      {"<BIG>a<SMALL>b<FONT SIZE=3>c</FONT>d", 'd', -16},
      {"<SUB>x", 'x', -12},
      {"<SUB><SUB>x", 'x', -9},
  };
  for (const Case &c : cases) {
    Format(c.html);
    EXPECT_EQ(FontOf(c.letter).lfHeight, c.height) << c.html;
  }
}

// Because a step is rounded the same way in both directions, adding and removing it cancels
// exactly: BIG goes from -13 to -16 and back. The row of closing tags without opening ones checks
// that a stray end leaves the base font alone.
TEST_F(HtmlFormatterFonts, EveryStepAndItsUndoingBringTheBaseFontBack) {
  const char *cases[] = {
      "<SUB>x</SUB>y",     "<SUP><SUP>x</SUP></SUP>y", "<H1>x</H1>y",   "<H6>x</H6>y",    "<BIG>x</BIG>y",
      "<SMALL>x</SMALL>y", "<STRONG>x</STRONG>y",      "<TT>x</TT>y",   "<PRE>x</PRE>y",  "<FONT SIZE=7>x</FONT>y",
      "<FONT SIZE=-2>x</FONT>y", "<I><I>x</I>z</I>y",  "<U>x</U>y",     "<B><B>x</B>z</B>y", "</B></I></SUB>y",
      "<CODE><TT>x</TT>z</CODE>y", "<A HREF=q>x</A>y",  "<STRIKE>x</STRIKE>y",
  };
  for (const char *html : cases) {
    Format(html);
    // This refers into the formatter's font runs, so all the checks on it are made before the next
    // round formats another text.
    const LOGFONTA &font = FontOf('y');
    EXPECT_EQ(font.lfHeight, base_.lfHeight) << html;
    EXPECT_EQ(font.lfWeight, base_.lfWeight) << html;
    EXPECT_EQ(font.lfItalic | font.lfUnderline | font.lfStrikeOut, 0) << html;
    EXPECT_STREQ(font.lfFaceName, "Arial") << html;
    EXPECT_EQ(font.lfPitchAndFamily, base_.lfPitchAndFamily) << html;
  }
}

TEST_F(HtmlFormatterFonts, NestedStylesLastUntilTheOutermostCloses) {
  // Inside PRE the TT tags stay in the plain text, as the first table of this file shows, so "g"
  // has its Courier from PRE alone. The letters looked up are lower case and cannot be mistaken
  // for those of a tag kept as text.
  Format("<I>a<I>b</I>c</I>d<PRE>e<TT>f</TT>g</PRE>");
  EXPECT_EQ(FontOf('c').lfItalic, 1);
  EXPECT_EQ(FontOf('d').lfItalic, 0);
  EXPECT_STREQ(FontOf('e').lfFaceName, "Courier");
  EXPECT_EQ(FontOf('e').lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
  EXPECT_STREQ(FontOf('g').lfFaceName, "Courier");
}

TEST_F(HtmlFormatterFonts, ColoursReturnToTheDefaultNotToAnOuterSection) {
  Format("<FONT COLOR=red>a<FONT COLOR=\"blue\">b</FONT>c</FONT>d<A NAME=x>e</A>f");
  EXPECT_EQ(ColorOf('a'), ParseColorValue("red"));
  EXPECT_EQ(ColorOf('b'), ParseColorValue("blue"));
  EXPECT_EQ(ColorOf('c'), kDefault);
  EXPECT_EQ(ColorOf('d'), kDefault);
  EXPECT_EQ(ColorOf('e'), RGB(0, 0, 255));
  EXPECT_EQ(FontOf('e').lfUnderline, 1);
  EXPECT_EQ(ColorOf('f'), kDefault);

  CFormatHtml linked;
  // The link colour is taken up while tags are parsed, so it has to be set before SetText; "e"
  // above shows the blue used when none is set.
  linked.SetLinkColor(RGB(9, 9, 9));
  linked.SetText("<A HREF=x>l");
  linked.ApplyFonts(dc_, base_, kDefault);
  EXPECT_EQ(linked.ColorAt(0), RGB(9, 9, 9));
}

TEST_F(HtmlFormatterFonts, LinesSplitAtFontAndColourBoundaries) {
  // The plain text is "abcd". Fonts change at 2 and 3, colours at 1 and 3, and the line is cut at
  // the union of both, giving runs at 0, 1, 2 and 3. Both closing tags fall on 3 and make one cut,
  // with no empty run between.
  Format("a<FONT COLOR=red>b<B>c</B></FONT>d");
  CLineListEntry line;
  line.length = 4;
  formatter_.LayoutLine(line);
  ASSERT_EQ(line.runs.size(), 4u);
  EXPECT_EQ(line.runs[0].color, kDefault);
  EXPECT_EQ(line.runs[1].color, ParseColorValue("red"));
  EXPECT_EQ(line.runs[2].reference->font.lfWeight, 700);
  EXPECT_EQ(line.runs[3].start, 3);
  EXPECT_EQ(line.runs[3].length, 1);
  // The metrics belong to the formatter's font run, not to the line, so this reference outlives
  // the second layout, which builds the line's runs anew.
  const TEXTMETRICA &metrics = line.runs[0].reference->metrics;
  EXPECT_EQ(line.height, metrics.tmHeight + metrics.tmExternalLeading);
  EXPECT_EQ(line.descent, metrics.tmHeight - metrics.tmAscent);

  // A leading of the line's own replaces the fonts' external leading.
  line.leading = 5;
  formatter_.LayoutLine(line);
  EXPECT_EQ(line.height, metrics.tmHeight + 5);
  formatter_.ClearLine(line);
  EXPECT_TRUE(line.runs.empty());
}

TEST_F(HtmlFormatterFonts, RaisedAndLoweredRunsShiftByHalfTheRunBefore) {
  Format("x<SUP>2</SUP>y<SUB>i</SUB>");
  CLineListEntry line;
  line.length = 4;
  formatter_.LayoutLine(line);
  ASSERT_EQ(line.runs.size(), 4u);
  const TEXTMETRICA &plain = line.runs[0].reference->metrics;
  const TEXTMETRICA &raised = line.runs[1].reference->metrics;
  // With an ascent of 12 and a descent of 3 for the plain run and a descent of 2 for the small
  // ones, the shift is 6. The raised run then gets the offset 2 - 6 = -4 and the lowered one 2 + 6
  // = 8.
  const int32_t shift = plain.tmAscent / 2;
  EXPECT_EQ(line.runs[1].offset, raised.tmHeight - raised.tmAscent - shift);
  EXPECT_EQ(line.runs[3].offset, line.runs[3].reference->metrics.tmHeight -
                                     line.runs[3].reference->metrics.tmAscent + shift);
  EXPECT_GE(line.height, line.runs[1].height);
  EXPECT_EQ(line.height, std::max(line.runs[1].height, line.runs[3].height));
  // The tallest plain run gives the baseline, the lowered one its excess.
  const int32_t excess = std::max(0, shift - line.runs[3].reference->metrics.tmDescent);
  EXPECT_EQ(line.descent, plain.tmHeight - plain.tmAscent + excess);
}

TEST_F(HtmlFormatterFonts, ABulletIsOneCharacterWithoutShift) {
  Format("<UL><LI>a</UL>");
  const std::string text = formatter_.GetText();
  CLineListEntry line;
  // The text is three spaces, a break, three spaces and "X a", so the line starts at 7 and spans
  // the marker, the space and the letter. The marker is a run by itself and the other two
  // characters share the second.
  line.start = static_cast<int32_t>(text.find('X'));
  line.length = 3;
  formatter_.LayoutLine(line);
  ASSERT_EQ(line.runs.size(), 2u);
  EXPECT_EQ(line.runs[0].reference->bulletKind, kBulletCircle);
  EXPECT_EQ(line.runs[0].length, 1);
  EXPECT_EQ(line.runs[1].reference->bulletKind, kBulletNone);
}

TEST_F(HtmlFormatterFonts, MeasuringSumsThePiecesInTheirOwnFonts) {
  Format("ab<B>cd</B>");
  int32_t whole = 0, height = 0, plainPart = 0, boldPart = 0, unused = 0;
  formatter_.MeasureText(dc_, 0, 4, &whole, &height);
  formatter_.MeasureText(dc_, 0, 2, &plainPart, &unused);
  formatter_.MeasureText(dc_, 2, 2, &boldPart, &unused);
  EXPECT_GT(plainPart, 0);
  EXPECT_EQ(whole, plainPart + boldPart);
  // The variable still holds the height of the bold piece from the call just before. The plain
  // piece has the same height here, so the whole span comes to twice that.
  EXPECT_EQ(height, 2 * unused);  // the pieces' heights add up
  // Starting at 1 shows that an empty span really writes a width of 0 instead of leaving the
  // variable untouched.
  int32_t none = 1;
  formatter_.MeasureText(dc_, 4, 0, &none, &height);
  EXPECT_EQ(none, 0);
}

// Texts pieced together from tags, quotes, line ends and stray brackets:
// the runs stay ordered inside the plain text, and every line of it lays
// out into runs that cover it exactly.
TEST_F(HtmlFormatterFonts, AnyMixOfTagsGivesOrderedRunsThatCoverTheText) {
  const char *pieces[] = {"a",      "bc ",    "<B>",   "</B>",  "<I>",     "</I>",   "<PRE>", "</PRE>", "<CODE>",
                          "</CODE>", "<UL>",  "</UL>", "<OL>",  "</OL>",   "<LI>",   "<SUB>", "</SUB>", "<SUP>",
                          "</SUP>", "<BIG>",  "</BIG>", "<SMALL>", "<H2>", "</H2>",  "<BR>",  "<P>",    "</P>",
                          "<FONT SIZE=6>", "<FONT SIZE=-3>", "<FONT COLOR=red>", "</FONT>", "<A HREF=x>", "</A>",
                          "\"",    "\\\"",  "\r\n", "\t",    "\x8D\n", ">",     "<TT>",  "</TT>",  "<STRONG>"};
  // A fixed seed with a generator whose sequence the standard defines gives the same 400 texts on
  // each run, so a failure can be repeated; the failing markup is printed as well. A count of 0 is
  // possible and covers the empty text.
  std::mt19937 random(86);
  for (int round = 0; round < 400; ++round) {
    std::string html;
    const int count = static_cast<int>(random() % 40);
    for (int k = 0; k < count; ++k) html += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    if (random() % 8 == 0) html += "<B";  // cut at an unclosed tag
    Format(html.c_str());
    const int32_t length = static_cast<int32_t>(strlen(formatter_.GetText()));
    for (size_t r = 1; r < formatter_.FontRunCount(); ++r) {
      // Font runs must start at strictly rising positions, while the colour runs below may share
      // one, as when a colour section opens and closes with no text between.
      ASSERT_LT(formatter_.FontRunStart(r - 1), formatter_.FontRunStart(r)) << html;
      ASSERT_LE(formatter_.FontRunStart(r), length) << html;
    }
    for (size_t r = 1; r < formatter_.ColorRunCount(); ++r)
      ASSERT_LE(formatter_.ColorRunStart(r - 1), formatter_.ColorRunStart(r)) << html;
    CLineListEntry line;
    line.length = length;
    formatter_.LayoutLine(line);
    // This is where the next run has to start. Equality with it excludes both gaps and overlaps,
    // and the check for a positive length excludes empty runs, so an empty text must give no runs
    // at all.
    int32_t covered = 0;
    for (const CLineDisplayEntry &run : line.runs) {
      ASSERT_EQ(run.start, covered) << html;
      ASSERT_GT(run.length, 0) << html;
      covered += run.length;
    }
    EXPECT_EQ(covered, length) << html;
  }
}

// Drawing onto a white bitmap.
class HtmlFormatterDrawing : public HtmlFormatterFonts {
 protected:
  HtmlFormatterDrawing() {
    // The bitmap is created without initial bits, so its content is undefined until the white fill
    // below. A 32-bit format keeps the text colours, which the context's initial monochrome bitmap
    // could not.
    bitmap_ = CreateBitmap(200, 60, 1, 32, nullptr);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, 200, 60};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc_, TRANSPARENT);
  }
  ~HtmlFormatterDrawing() override {
    // GDI does not delete a bitmap that is still selected, so the old one goes back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
  }
  // Pixels near the colour: glyph edges are blended with the paper.
  int Count(COLORREF color, RECT area = {0, 0, 200, 60}) {
    // The limits are open and apply to each channel: for black a channel of 59 counts and one of
    // 60 does not. White paper at 255 is far from both black and the default colour.
    auto near = [](int a, int b) { return a > b - 60 && a < b + 60; };
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        const COLORREF pixel = GetPixel(dc_, x, y);
        count += near(GetRValue(pixel), GetRValue(color)) && near(GetGValue(pixel), GetGValue(color)) &&
                 near(GetBValue(pixel), GetBValue(color));
      }
    return count;
  }
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(HtmlFormatterDrawing, RunsAreDrawnInTheirColoursAndTheContextIsLeftAsItWas) {
  // The expected colour goes through ParseColorValue as well, so the test does not depend on the
  // byte order of the number written in the tag.
  Format("ab<FONT COLOR=0x0000FF>cd</FONT>");
  CLineListEntry line;
  line.length = 4;
  line.characterExtra = 2;
  formatter_.LayoutLine(line);
  const int before = GetTextCharacterExtra(dc_);
  const COLORREF textColor = GetTextColor(dc_);
  EXPECT_EQ(formatter_.DrawLine(dc_, line, RECT{0, 0, 200, line.height}), line.height);
  EXPECT_GT(Count(ParseColorValue("0x0000FF")), 0);
  EXPECT_GT(Count(kDefault), 0);
  EXPECT_EQ(GetTextCharacterExtra(dc_), before);
  EXPECT_EQ(GetTextColor(dc_), textColor);
}

TEST_F(HtmlFormatterDrawing, BulletsDrawInBlackInEveryDirection) {
  for (int direction = 0; direction < 4; ++direction) {
    RECT all{0, 0, 200, 60};
    // Repainting the paper keeps the pixels of the previous direction out of the counts for this
    // one.
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Format("<UL><LI>a</UL>");
    const std::string text = formatter_.GetText();
    CLineListEntry line;
    line.start = static_cast<int32_t>(text.find('X'));
    line.length = 3;
    line.direction = direction;
    formatter_.LayoutLine(line);
    formatter_.DrawLine(dc_, line, RECT{40, 10, 160, 50});
    EXPECT_GT(Count(RGB(0, 0, 0)), 0) << direction;
    EXPECT_EQ(Count(RGB(0, 0, 0), RECT{0, 0, 30, 60}), 0) << direction;  // nothing left of the frame
  }
}

}  // namespace
