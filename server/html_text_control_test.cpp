// The HTML text control on a form: made by scripts with its default name,
// text and size, its properties and their ranges, its text as a value or an
// expression, the text item it files for a served page, and its drawing
// into report areas on a device context mapped to twips.
#include "forms/html_text_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/control_container.h"
#include "forms/html_filing.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "objects/control_registry.h"
#include "server/form_window.h"
#include "platform/win32/gdi/gdi.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Records the text items filed; any other filing is a failure here.
class CTextItemRecorder : public IHTML {
 public:
  struct Item {
    int32_t top, left, width, height;
    std::string text;
    int32_t style;
    uint32_t color;
  };
  std::vector<Item> items;

  void AddTextItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view text, int32_t style,
                   uint32_t color) override {
    // The text is copied because the view need not outlive the call, while the tests read the
    // items afterwards.
    items.push_back({top, left, width, height, std::string(text), style, color});
  }
  void IgnoreText(std::string_view) override { Unexpected(); }
  void AddEntryFieldItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                         bool, std::string_view, std::string_view) override {
    Unexpected();
  }
  void AddPasswordItem(int32_t, int32_t, int32_t, int32_t, std::string_view, int32_t, int32_t) override {
    Unexpected();
  }
  void AddAppletItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                     std::string_view, std::string_view, std::string_view, const std::vector<std::string> &,
                     const std::vector<std::string> &) override {
    Unexpected();
  }
  void AddActiveXItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                      std::string_view, std::string_view, const std::vector<std::string> &,
                      const std::vector<std::string> &) override {
    Unexpected();
  }
  void AddCheckBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, bool, int32_t, uint32_t,
                       std::string_view, std::string_view) override {
    Unexpected();
  }
  void AddRadioItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, bool, int32_t, uint32_t,
                    std::string_view, std::string_view, std::string_view) override {
    Unexpected();
  }
  void AddRuleItem(int32_t, int32_t, int32_t, int32_t) override { Unexpected(); }
  void IgnoreItem() override { Unexpected(); }
  void AddTextAreaItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                       std::string_view, std::string_view) override {
    Unexpected();
  }
  void AddPushButtonItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, std::string_view,
                         std::string_view) override {
    Unexpected();
  }
  void AddResetItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view) override { Unexpected(); }
  void AddHiddenItem(int32_t, int32_t, std::string_view, std::string_view) override { Unexpected(); }
  void AddImageItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, std::string_view, bool,
                    ISupports *, int32_t) override {
    Unexpected();
  }
  void AddSelectItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view,
                     const std::vector<std::string> &, std::string_view, std::string_view) override {
    Unexpected();
  }
  void AddListBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view,
                      const std::vector<std::string> &, int32_t, bool, std::string_view, std::string_view) override {
    Unexpected();
  }
  void IgnoreText2(int32_t, std::string_view) override { Unexpected(); }
  void IgnoreText3(std::string_view) override { Unexpected(); }
  void GetEventAttribute(ISupports *, int32_t, std::string &, std::string &, std::string_view) override {
    Unexpected();
  }
  // The comma reports the failure first and then supplies the value that the signature demands.
  bool IsMsie() override { return Unexpected(), false; }

 private:
  // The failure is not fatal: the call returns and the test runs on, so one run can report several
  // wrong filings.
  static void Unexpected() { ADD_FAILURE() << "the HTML text control files text items only"; }
};

class HtmlTextControlTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    // The recorder takes the place of the current filing before a form exists; the old one is kept
    // because TearDown must put it back before the recorder is destroyed.
    previous = SetHtmlFiling(&recorder);
    // Run gives back an empty string when the script raised no error, which is how the tests check
    // their set-up steps.
    ASSERT_EQ(Run("f = new Form()"), "");
  }
  void TearDown() override {
    // The form is released before the script variables let go of it and of the control; only then
    // can the window count below show that nothing stayed behind.
    Run("f.release()");
    Run("f = null");
    Run("h = null");
    EXPECT_EQ(FormWindowCount(), 0);
    SetHtmlFiling(previous);
    ScriptRuntimeTest::TearDown();
  }
  COrvikText &Control(int32_t index) {
    // The cast is unchecked: the index must name an HTML control on the first form, and the
    // reference is good only while that control lives.
    return *static_cast<COrvikText *>(GetFormWindowAt(0)->GetControl(index));
  }

  CTextItemRecorder recorder;
  IHTML *previous = nullptr;
};

TEST_F(HtmlTextControlTest, ScriptsMakeLabelsWithTheirNameAsText) {
  // The first row assigns h, which the rows after it read, so their order matters. Default names
  // count up on the form: HTML1, then HTML2.
  ExpectValues({
      {"(h = new HTML(f)).name", "HTML1"},
      {"h.text", "HTML1"},
      {"h.className", "HTML"},
      {"h.width", "10.00"},
      {"h.height", "1.00"},
      {"(new HTML(f)).name", "HTML2"},
      {"(new HTML(f, \"Label\")).text", "HTMLl"},
  });
  // The control registry knows the class, so custom classes built on it
  // are found as controls.
  int32_t kind = 0;
  // The kind starts at 0, so the 3 expected below has to come from the lookup itself.
  EXPECT_TRUE(ControlKindOfClass("HTML", kind));
  EXPECT_EQ(kind, 3);
  // One or two arguments are accepted, as the rows above show; none gives error 58 and three give
  // error 59.
  RunCases({
      {"new HTML()", Error(58, "1")},
      {"new HTML(f, \"x\", 3)", Error(59, "2")},
  });
}

TEST_F(HtmlTextControlTest, PropertiesKeepTheirRanges) {
  ASSERT_EQ(Run("h = new HTML(f)"), "");
  // The combined alignment (interface 51 only) reads back from its two
  // parts, which scripts see.
  COrvikText &label = Control(0);
  // In each row the value read is vertical * 3 + horizontal: 7 is 2 * 3 + 1 and 5 is 1 * 3 + 2. Of
  // the values that do not read back as set, 10 comes back as 1, and 12 and -4 as 0.
  struct Combined {
    int32_t set, read, vertical, horizontal;
  } combined[] = {{7, 7, 2, 1}, {10, 1, 0, 1}, {5, 5, 1, 2}, {0, 0, 0, 0}, {12, 0, 0, 0}, {-4, 0, 0, 0}};
  for (const Combined &c : combined) {
    SCOPED_TRACE(c.set);
    // The second argument picks the direction: 1 stores the first argument, 0 ignores it and reads
    // the current value.
    label.Alignment(c.set, 1);
    EXPECT_EQ(label.Alignment(0, 0), c.read);
    EXPECT_EQ(Value("h.alignVertical"), std::to_string(c.vertical));
    EXPECT_EQ(Value("h.alignHorizontal"), std::to_string(c.horizontal));
  }
  ExpectValues({
      // Spacing is kept in whole units.
      {"(h.leading = 4.7, h.leading)", "4.00"},
      {"(h.marginHorizontal = 12.9, h.marginHorizontal)", "12.00"},
      {"(h.rotate = 3, h.rotate)", "3"},
      {"(h.template = \"999\", h.template)", "999"},
  });
  // Even -0.5 is refused with this message, so a small negative value is not simply cut to zero.
  const std::string negative = Error(192, "The value must not be negative");
  RunCases({
      {"h.leading = -1", negative},
      {"h.tracking = -0.5", negative},
      {"h.trackJustifyThreshold = -2", negative},
      {"h.verticalJustifyLimit = -3", negative},
      // Choices past the enumeration's list.
      {"h.rotate = 4", Error(192)},
      {"h.alignVertical = 4", Error(192)},
      {"h.alignHorizontal = -1", Error(192)},
  });
  // A refused assignment leaves the property as it was: 4 and 3 are the values set before the
  // errors.
  ExpectValues({{"h.leading", "4.00"}, {"h.rotate", "3"}});
}

TEST_F(HtmlTextControlTest, ANewLabelOnATwipsFormMeasuresAnInchByAQuarter) {
  // The metric is set before the control is made, since the test is about the size a new control
  // starts with: 1440 twips is one inch, where the form's default metric gives 10.00 by 1.00.
  ASSERT_EQ(Run("f.metric = 1"), "");
  ASSERT_EQ(Run("h = new HTML(f)"), "");
  ExpectValues({{"h.width", "1440.00"}, {"h.height", "255.00"}});
}

TEST_F(HtmlTextControlTest, AServedPageGetsTheFormattedTextAsItIs) {
  ASSERT_EQ(Run("h = new HTML(f)"), "");
  COrvikText &label = Control(0);
  // The cases build on one another: a script changes only what it names, and the rest carries over
  // from the case before. That is why the text stays "<b>Total</b> & more" until it is set to 5,
  // and why the last case, which only renames the control, yields "Total!". Both alignments at 3
  // give the single bit 0x1000 instead of a pair, and red is 0x0000FF because a COLORREF keeps red
  // in its low byte.
  struct Case {
    const char *script;
    std::string text;
    int32_t style;
    uint32_t color;
  } cases[] = {
      {"h.text = \"<b>Total</b> & more\"", "<b>Total</b> & more", 0x200 | 0x2000, 0},
      {"h.fontBold = true; h.fontItalic = true", "<b>Total</b> & more", 0x1 | 0x2 | 0x200 | 0x2000, 0},
      {"h.fontBold = false; h.fontItalic = false; h.alignHorizontal = 1; h.alignVertical = 2", "<b>Total</b> & more",
       0x800 | 0x8000, 0},
      {"h.alignHorizontal = 3; h.alignVertical = 3", "<b>Total</b> & more", 0x1000, 0},
      {"h.alignHorizontal = 2; h.alignVertical = 1; h.color = \"red\"", "<b>Total</b> & more", 0x400 | 0x4000,
       0x0000FF},
      {"h.color = \"BtnFace\"", "<b>Total</b> & more", 0x400 | 0x4000, 0},
      {"h.color = \"black\"; h.alignHorizontal = 0; h.alignVertical = 0; h.text = 5; h.template = \"9999\"", "   5",
       0x200 | 0x2000, 0},
      // An expression is evaluated for each page, with the control as this.
      {"h.template = \"\"; h.text = {|| this.name + \"!\"}", "HTML1!", 0x200 | 0x2000, 0},
      {"h.name = \"Total\"", "Total!", 0x200 | 0x2000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(c.script), "");
    // Items pile up in the recorder, so it is emptied before each page for the count of one to
    // hold.
    recorder.items.clear();
    label.RenderHtml(label.PixelRect());
    // This has to be fatal, because the next line reads the first item.
    ASSERT_EQ(recorder.items.size(), 1u);
    const CTextItemRecorder::Item &item = recorder.items[0];
    EXPECT_EQ(item.text, c.text);
    EXPECT_EQ(item.style, c.style);
    EXPECT_EQ(item.color, c.color);
    const RECT &rect = label.PixelRect();
    EXPECT_EQ(item.left, rect.left);
    EXPECT_EQ(item.top, rect.top);
    EXPECT_EQ(item.width, rect.right - rect.left);
    EXPECT_EQ(item.height, rect.bottom - rect.top);
    EXPECT_EQ(label.IsBlank(), 0);
  }
  // The text assigned last was a code block, and filing its result must not have replaced it with
  // a plain value.
  EXPECT_TRUE(label.TextIsExpression());

  ASSERT_EQ(Run("h.visible = false"), "");
  recorder.items.clear();
  label.RenderHtml(1, 2, 3, 4);
  EXPECT_TRUE(recorder.items.empty()) << "a hidden label files nothing";
}

TEST_F(HtmlTextControlTest, ATextBoundToItsOwnControlDoesNotKeepItAlive) {
  // A text whose code block is bound to the control's own script object:
  // the control lets go of that reference, still evaluates with itself as
  // this, and goes with its form without a reference released twice or left
  // behind (the fixture's end and the sanitizer find either).
  ASSERT_EQ(Run("h = new HTML(f); h.text = {|| this.name}"), "");
  COrvikText &label = Control(0);
  // The designer's source binds such a block to the control it sets.
  CVar block{};
  // With 0 the text is read into the cell; the call with 1 further down stores one.
  label.TextValue(block, 0);
  ASSERT_EQ(block.tag, TAG_CODEBLOCK);
  CVar bound{};
  // The second cell shares the code of the first but is bound to the label's own script object,
  // which makes the cycle this test is about.
  CVar::SetCodeBlock(bound, CVar::GetCodeRef(block), label.ScriptFace());
  label.TextValue(bound, 1);
  // The test gives up both of its cells before rendering, so the evaluation below rests on what
  // the control itself holds.
  CVar::Release(bound);
  CVar::Release(block);
  recorder.items.clear();
  label.RenderHtml(label.PixelRect());
  ASSERT_EQ(recorder.items.size(), 1u);
  EXPECT_EQ(recorder.items[0].text, "HTML1");
}

// A memory device context mapped to twips, as report pages are.
class TwipsDc {
 public:
  TwipsDc() {
    // A new memory context holds a one-pixel monochrome bitmap, so a real one must be selected
    // before anything drawn can be counted.
    old_ = SelectObject(dc_, bitmap_);
    // The mode comes before the extents, because GDI ignores extents set in a fixed mode such as
    // MM_TEXT. At 96 dots per inch 1440 units then cover 96 pixels, 15 twips to a pixel, and the
    // 300-pixel bitmap shows 4500 twips each way.
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, 1440, 1440, nullptr);
    SetViewportExtEx(dc_, GetDeviceCaps(dc_, LOGPIXELSX), GetDeviceCaps(dc_, LOGPIXELSY), nullptr);
  }
  ~TwipsDc() {
    // The first bitmap goes back in before the deletes, since GDI does not delete a bitmap that is
    // still selected.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  void Clear() {
    RECT all{0, 0, 20000, 20000};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // Pixels near the colour (glyph edges are blended with the paper).
  int Count(COLORREF color) {
    // GetPixel takes logical coordinates, so the mapping is switched to MM_TEXT to make x and y
    // count pixels.
    const int mode = SetMapMode(dc_, MM_TEXT);
    // Each channel may be off by up to 59: for red at 255 that admits 196 and above, for a channel
    // at 0 it admits 59 and below.
    auto near = [](int a, int b) { return a > b - 60 && a < b + 60; };
    int count = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) {
        const COLORREF pixel = GetPixel(dc_, x, y);
        // The three comparisons join into one bool, which adds 1 only when all channels match.
        count += near(GetRValue(pixel), GetRValue(color)) && near(GetGValue(pixel), GetGValue(color)) &&
                 near(GetBValue(pixel), GetBValue(color));
      }
    SetMapMode(dc_, mode);
    // Switching to MM_TEXT reset the extents to one unit per pixel, so restoring the mode alone
    // would not bring the twips back.
    SetWindowExtEx(dc_, 1440, 1440, nullptr);
    SetViewportExtEx(dc_, GetDeviceCaps(dc_, LOGPIXELSX), GetDeviceCaps(dc_, LOGPIXELSY), nullptr);
    return count;
  }

 private:
  // Both handles are made here, before the constructor's body selects one into the other.
  HDC dc_ = CreateCompatibleDC(nullptr);
  HBITMAP bitmap_ = CreateBitmap(300, 300, 1, 32, nullptr);
  HGDIOBJ old_ = nullptr;
};

TEST_F(HtmlTextControlTest, EmptyAndBlankTextsRenderNothingUseNoHeightAndMeasureNothing) {
  ASSERT_EQ(Run("f.metric = 1; h = new HTML(f); h.variableHeight = true"), "");
  COrvikText &label = Control(0);
  TwipsDc page;
  struct Case {
    const char *script;
    bool usesHeight;  // a blank line still takes its height
  } cases[] = {{"h.text = \"\"", false}, {"h.text = \"   \"", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(c.script), "");
    // Render takes the bottom as the limit and writes back where the output ended, so the area is
    // built anew for each case. A bottom still at 500, the top, means no height was used.
    RECT area{0, 500, 8000, 9000};
    EXPECT_EQ(label.Render(page.dc(), area, 1, 0), 1);
    EXPECT_EQ(label.IsBlank(), 1);
    EXPECT_EQ(label.HasMoreOutput(), 0);
    EXPECT_EQ(area.bottom > 500, c.usesHeight);
  }
  ASSERT_EQ(Run("h.text = \"\""), "");
  // Starts at 1 by 1 so that the zeros expected below must have been written by the call.
  SIZE nothing{1, 1};
  label.MeasureExtent(page.dc(), nothing);
  EXPECT_EQ(nothing.cx, 0);
  EXPECT_EQ(nothing.cy, 0);

  ASSERT_EQ(Run("h.text = \"Total\""), "");
  RECT area{0, 500, 8000, 9000};
  label.Render(page.dc(), area, 1, 0);
  EXPECT_EQ(label.IsBlank(), 0);
  EXPECT_GT(area.bottom, 500);
  SIZE extent{};
  label.MeasureExtent(page.dc(), extent);
  EXPECT_GT(extent.cx, 0);
  EXPECT_GT(extent.cy, 0);
  EXPECT_GT(label.GetAverageCharWidth(page.dc()), 0);
  EXPECT_EQ(label.GetAverageCharWidth(nullptr), 0);
}

TEST_F(HtmlTextControlTest, AnHtmlRenderReachesAtLeastTheElementAndOnlyMeasuresWithFlagFour) {
  ASSERT_EQ(Run("f.metric = 1; h = new HTML(f); h.top = 100; h.text = \"<b>x</b>\""), "");
  COrvikText &label = Control(0);
  struct Case {
    int32_t flags;
    size_t filed;
  } cases[] = {{2 | 4, 0}, {2, 1}};
  for (const Case &c : cases) {
    recorder.items.clear();
    RECT area{0, 1000, 8000, 9000};
    // No device context is passed: with flag 2 the element is filed as HTML rather than drawn. The
    // area is much taller than the element, so the bottom checked below is one that Render wrote.
    EXPECT_EQ(label.Render(nullptr, area, c.flags, 0), 1);
    // 255 is the height a new label gets on a twips form, and the height was not changed here.
    EXPECT_GE(area.bottom - area.top, 255) << c.flags;
    EXPECT_EQ(recorder.items.size(), c.filed) << c.flags;
  }
  EXPECT_EQ(recorder.items[0].text, "<b>x</b>");
  // An area that ends left of the element renders nothing.
  ASSERT_EQ(Run("h.left = 5000"), "");
  // The area ends at 4000 while the element starts at 5000, so the call returns 0 and pulls the
  // bottom up to the top, 1000.
  RECT area{0, 1000, 4000, 9000};
  EXPECT_EQ(label.Render(nullptr, area, 2, 0), 0);
  EXPECT_EQ(area.bottom, 1000);
}

TEST_F(HtmlTextControlTest, APageBoundedRenderStopsAtTheBottomAndTheNextRenderContinues) {
  ASSERT_EQ(Run("f.metric = 1; h = new HTML(f); h.variableHeight = true;"
                "h.text = \"one<BR>two<BR>three<BR>four<BR>five<BR>six\""),
            "");
  COrvikText &label = Control(0);
  TwipsDc page;
  // Tall enough for all six lines in one go; as the top is 0, the bottom written back is the
  // height of the whole text.
  RECT all{0, 0, 8000, 100000};
  label.Render(page.dc(), all, 1, 0);
  ASSERT_EQ(label.HasMoreOutput(), 0);
  const LONG whole = all.bottom;
  const LONG line = whole / 6;

  // Half the text plus half a line, so that the limit falls inside a line. If a line were 200
  // high, the whole would be 1200 and the limit 700: three lines end at 600, and a fourth would
  // need 800.
  RECT first{0, 0, 8000, whole / 2 + line / 2};
  label.Render(page.dc(), first, 1, 0);
  EXPECT_EQ(label.HasMoreOutput(), 1);
  EXPECT_LE(first.bottom, whole / 2 + line / 2);
  EXPECT_GE(first.bottom, whole / 2 - line / 2);
  label.ResetRender();
  EXPECT_EQ(label.HasMoreOutput(), 0);

  // The reset dropped the position, so the first part is rendered once more to have something to
  // continue from.
  RECT again{0, 0, 8000, whole / 2 + line / 2};
  label.Render(page.dc(), again, 1, 0);
  ASSERT_EQ(label.HasMoreOutput(), 1);
  // The rest starts at another top, as on a new page, so the sum below compares heights and not
  // positions.
  RECT rest{0, 20000, 8000, 120000};
  label.Render(page.dc(), rest, 1, 0);
  EXPECT_EQ(label.HasMoreOutput(), 0);
  EXPECT_EQ((again.bottom - again.top) + (rest.bottom - rest.top), whole);
}

TEST_F(HtmlTextControlTest, ARenderedElementIsFramedByItsBorderStyleAroundItsText) {
  // At 96 dots per inch the element covers pixels 20 to 180 across and 20 to 100 down, well inside
  // the bitmap. The text is red so that black pixels can come only from the border.
  ASSERT_EQ(Run("f.metric = 1; h = new HTML(f); h.left = 300; h.top = 300; h.width = 2400; h.height = 1200;"
                "h.color = \"red\"; h.text = \"<FONT SIZE=7>Total</FONT>\""),
            "");
  COrvikText &label = Control(0);
  TwipsDc page;
  const COLORREF red = RGB(255, 0, 0), black = RGB(0, 0, 0);
  struct Case {
    int style;
    bool framed;
  } cases[] = {{0, false}, {3, false}, {1, false}, {4, true}, {5, true}, {6, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    ASSERT_EQ(Run("h.borderStyle = " + std::to_string(c.style)), "");
    // The bitmap keeps what the previous style drew, so it is painted white before each one.
    page.Clear();
    RECT area{0, 0, 8000, 9000};
    EXPECT_EQ(label.Render(page.dc(), area, 1, 0), 1);
    // The text stays whole inside every border (a double border's band
    // does not cover it).
    EXPECT_GT(page.Count(red), 40);
    // Style 1 is raised: white and the shadow colour, no black.
    EXPECT_EQ(page.Count(black) > 0, c.framed);
  }
}

TEST_F(HtmlTextControlTest, LinksTakeTheFormsLinkColourAndBlueWithoutOne) {
  ASSERT_EQ(Run("f.metric = 1; h = new HTML(f); h.fontSize = 20; h.text = \"<A HREF=x>WWW</A>\""), "");
  COrvikText &label = Control(0);
  TwipsDc page;
  struct Case {
    const char *script;
    // Each case also names the colour of the other one, so a link still drawn in the wrong colour
    // fails even if the right one appears.
    COLORREF shown, absent;
  } cases[] = {{"f.linkColor = \"\"", RGB(0, 0, 255), RGB(0, 255, 0)},
               {"f.linkColor = \"0x00FF00\"", RGB(0, 255, 0), RGB(0, 0, 255)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_EQ(Run(c.script), "");
    page.Clear();
    RECT area{0, 0, 4000, 4000};
    label.Render(page.dc(), area, 0, 0);
    EXPECT_GT(page.Count(c.shown), 0);
    EXPECT_EQ(page.Count(c.absent), 0);
  }
}

TEST_F(HtmlTextControlTest, OutsideADetailBandAnEqualTextIsNoDuplicate) {
  ASSERT_EQ(Run("f.metric = 1; h = new HTML(f); h.suppressIfDuplicate = true; h.text = \"Same\""), "");
  COrvikText &label = Control(0);
  TwipsDc page;
  // The second pass draws the same text into the same place; only the container, a form and not a
  // band, keeps it from counting as a repeat.
  for (int pass = 0; pass < 2; ++pass) {
    page.Clear();
    RECT area{0, 0, 4000, 4000};
    label.Render(page.dc(), area, 1, 0);
    EXPECT_EQ(label.IsBlank(), 0) << pass;
    EXPECT_GT(page.Count(RGB(0, 0, 0)), 0) << pass;
  }
}

TEST_F(HtmlTextControlTest, PreEvaluatingRunsAnExpressionTextOnceAndAValueTextNever) {
  // The block has a side effect, so n tells how often it ran. A count of 1 after the call also
  // shows that assigning the block did not run it.
  ASSERT_EQ(Run("n = 0; f.metric = 1; h = new HTML(f); h.text = {|| n++}"), "");
  COrvikText &label = Control(0);
  label.PreEvaluate();
  ExpectValues({{"n", "1"}});
  ASSERT_EQ(Run("h.text = \"plain\""), "");
  // The count stays at 1: neither replacing the block with a plain text nor this call evaluates
  // the old block.
  label.PreEvaluate();
  ExpectValues({{"n", "1"}});
}

// A report band as its controls see it: the form's script object, which
// also answers the band interface, holding a label of its own. The label
// is not entered into the form's list; the rest of the container is the
// form's.
class CBandOfForm final : public ISupports, public IControlContainer {
 public:
  explicit CBandOfForm(IControlContainer &form) : form_(form) {}
  // ISupports: the band's script object.
  void *GetInterface(int id) override {
    // Requests other than the band interface go on to the form's script object, which is how the
    // name set on f can serve as the band's name.
    return id == IID_IBandBody ? this : form_.GetObjectOfView()->GetInterface(id);
  }
  // The band lives on the test's stack, so references are not counted and a release never deletes
  // it.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  // IControlContainer.
  int32_t GetControlCount() override { return 0; }
  COrvikPanelObject *GetControl(int32_t) override { return nullptr; }
  int IsReportContainer() override { return 1; }
  void AddControl(COrvikPanelObject *) override {}
  int32_t MoveControlOrder(int32_t, int32_t) override { return 0; }
  void RemoveEntryAt(int32_t) override {}
  int32_t FindControlIndex(COrvikPanelObject *) override { return -1; }
  int32_t GetScrollX() override { return 0; }
  int32_t GetScrollY() override { return 0; }
  int32_t GetRowHeight() override { return form_.GetRowHeight(); }
  int32_t GetCharWidth() override { return form_.GetCharWidth(); }
  int HasControlNamed(const char *name) override { return form_.HasControlNamed(name); }
  int32_t GetPageNo() override { return 1; }
  // Answers with the band itself and not the form's object, so an interface request made through
  // the container reaches GetInterface above.
  ISupports *GetObjectOfView() override { return this; }
  int32_t GetMetric() override { return form_.GetMetric(); }
  // A band's "pixels" are twips, as its elements' rectangles are kept; the
  // tests measure in twips.
  int32_t UnitsToPixelsX(long double value) override { return static_cast<int32_t>(value); }
  int32_t UnitsToPixelsY(long double value) override { return static_cast<int32_t>(value); }
  long double PixelsToUnitsX(long double pixels) override { return pixels; }
  long double PixelsToUnitsY(long double pixels) override { return pixels; }
  ISupports *GetTopObject() override { return form_.GetTopObject(); }
  int IsContainerRunning() override { return form_.IsContainerRunning(); }
  IFormServices *GetFormServices() override { return form_.GetFormServices(); }

 private:
  // Only a reference, so the form must outlive the band.
  IControlContainer &form_;
};

TEST_F(HtmlTextControlTest, InADetailBandTheSecondOfTwoEqualTextsDrawsNothing) {
  ASSERT_EQ(Run("f.metric = 1; h = new HTML(f)"), "");
  // The control h serves only to reach the form's container; the label under test is the separate
  // one made on the band.
  CBandOfForm band(*Control(0).Container());
  auto *label = new COrvikText(&band, -1);
  label->SuppressIfDuplicate(1, 1);
  TwipsDc page;
  // The order of the cases is the test. A text is compared only with the one drawn just before:
  // "Same" is dropped when repeated at once but drawn again after "Other". Under the name
  // headerBand it is drawn both times, although the text before it was equal.
  struct Case {
    const char *band;  // the band's name
    const char *text;
    bool drawn;
  } cases[] = {
      {"detailBand", "Same", true},  {"detailBand", "Same", false}, {"detailBand", "Other", true},
      {"detailBand", "Same", true},  {"headerBand", "Same", true},  {"headerBand", "Same", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.band) + " " + c.text);
    // The name is changed between renders of one and the same label, so whether a repeat is
    // dropped has to be decided at render time.
    ASSERT_EQ(Run(std::string("f.name = \"") + c.band + "\""), "");
    ScopedCell text;
    CVar::SetCString(*text, c.text);
    label->TextValue(*text, 1);
    page.Clear();
    RECT area{0, 0, 4000, 4000};
    label->Render(page.dc(), area, 1, 0);
    // The pixels and the blank flag must agree: a suppressed repeat leaves no ink and reports
    // itself blank.
    EXPECT_EQ(page.Count(RGB(0, 0, 0)) > 0, c.drawn);
    EXPECT_EQ(label->IsBlank() != 0, !c.drawn);
  }
  // Measuring in between does not make the next drawing a duplicate.
  ASSERT_EQ(Run("f.name = \"detailBand\""), "");
  ScopedCell text;
  CVar::SetCString(*text, "Fresh");
  label->TextValue(*text, 1);
  SIZE extent{};
  // If measuring noted "Fresh" as the last text drawn, the render below would drop it as a repeat
  // and leave no black pixels.
  label->MeasureExtent(page.dc(), extent);
  page.Clear();
  RECT area{0, 0, 4000, 4000};
  label->Render(page.dc(), area, 1, 0);
  EXPECT_GT(page.Count(RGB(0, 0, 0)), 0);
  // The band keeps no list of controls, so the test releases the label itself, while the band it
  // points to still exists.
  label->Release();
}

}  // namespace
