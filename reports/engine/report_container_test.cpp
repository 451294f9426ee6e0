// The layout of a report page's controls: real text controls placed by a
// script, drawn into a memory device context mapped to twips, with every
// element the layout hands to the renderer written down (where its drawing
// area began, the flags it got) and the hit records telling where each
// landed.
#include "forms/report_container_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/panel_aggregate.h"
#include "forms/html_text_control.h"
#include "forms/pane.h"
#include "forms/panel_object.h"
#include "foundation/scoped_cell.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "platform/win32/gdi/gdi.h"
#include "reports/engine/page_template.h"
#include "reports/engine/report_hits.h"
#include "reports/engine/report_object.h"
#include "reports/engine/report_render.h"
#include "tests/support/reports/script_runtime.h"

// Naming the classes' records keeps the modules that register them.
extern const bool htmlTextClassRegistered;
extern const bool imageClassRegistered;

namespace {

struct RenderedElement {
  COrvikPanelObject *element;
  int32_t flags;
};

// The engine's renderer, with every element it is given written down.
class RecordingRenderer final : public IReportElementRenderer {
 public:
  void RenderElement(HDC dc, IRender &render, RECT &area, COrvikPanelObject &element, int32_t flags,
                     RenderInfoList *hits, bool design) override {
    rendered.push_back({&element, flags});
    RenderReportElement(dc, render, area, element, flags, hits, design);
  }
  void AddHit(RenderInfoList *hits, ISupports *object, ISupports *parent, const RECT &rect, bool newList) override {
    if (hits) hits->AddHit(object, parent, rect, newList);
  }
  RenderInfoList *CurrentHits() override { return RenderingHits(); }
  std::vector<RenderedElement> rendered;
};

class ReportContainerTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallReportClasses());
    ASSERT_TRUE(htmlTextClassRegistered && imageClassRegistered);
    PrintDriverRuntimeTest::SetUp();
    previous_ = SetReportElementRenderer(&recorder_);
    ASSERT_EQ(Run("r = new Report(); p = new PageTemplate(r)"), "");
    page_ = Native<CPageTemplate>("p", IID_CPageTemplate);
    ASSERT_NE(page_, nullptr);
    bitmap_ = CreateBitmap(1200, 1600, 1, 32, nullptr);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, 1440, 1440, nullptr);
    SetViewportExtEx(dc_, GetDeviceCaps(dc_, LOGPIXELSX), GetDeviceCaps(dc_, LOGPIXELSY), nullptr);
  }
  void TearDown() override {
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    SetReportElementRenderer(previous_);
    page_ = nullptr;
    Run("p = null");
    Run("r = null");
    PrintDriverRuntimeTest::TearDown();
  }
  template <typename T>
  T *Native(const char *name, int id) {
    const int16_t nameId = theNameTable->LookupName(name);
    CVar *variable = nameId > 0 ? NameVariable(nameId) : nullptr;
    return variable ? GetInterfaceAs<T>(CVar::GetObject(*variable), id) : nullptr;
  }
  ISupports *Face(const char *name) {
    const int16_t nameId = theNameTable->LookupName(name);
    CVar *variable = nameId > 0 ? NameVariable(nameId) : nullptr;
    return variable ? CVar::GetObject(*variable) : nullptr;
  }
  // A text control on the page: its top and height in twips, 4000 wide;
  // `text` is a script expression.
  void AddText(const char *name, int32_t top, int32_t height, const std::string &text,
               const std::string &settings = "") {
    const std::string n = name;
    ASSERT_EQ(Run(n + " = new HTML(p, \"" + n + "\"); " + n + ".left = 100; " + n + ".width = 4000; " + n +
                  ".top = " + std::to_string(top) + "; " + n + ".height = " + std::to_string(height) + "; " + n +
                  ".text = " + text + settings),
              "");
  }
  // Gives the text control n lines, "1" to "n", broken by carriage
  // returns.
  void SetLines(const char *name, int n) {
    std::string text = "1";
    for (int i = 2; i <= n; ++i) text += "\r" + std::to_string(i);
    auto *control = static_cast<COrvikText *>(Native<COrvikPanelObject>(name, IID_COrvikPanelObject));
    ASSERT_NE(control, nullptr);
    ScopedCell value;
    CVar::SetCString(*value, text.c_str());
    control->TextValue(*value, 1);
  }
  // One pass over the page's elements into an area from `top`.
  int32_t Pass(int32_t top = 1000, int32_t height = 3000, int32_t bottom = 20000) {
    RECT area{0, top, 12000, bottom};
    recorder_.rendered.clear();
    hits_.ClearHits();
    EXPECT_TRUE(page_->RenderChildren(dc_, area, height, 0, &hits_));
    return area.top;
  }
  RECT Landed(const char *name) {
    const CRenderInfo *record = hits_.FindHit(Face(name));
    EXPECT_NE(record, nullptr) << name;
    return record ? record->rect : RECT{};
  }
  int32_t FlagsOf(const char *name) {
    auto *control = Native<COrvikPanelObject>(name, IID_COrvikPanelObject);
    for (const RenderedElement &r : recorder_.rendered)
      if (r.element == control) return r.flags;
    ADD_FAILURE() << name << " was not rendered";
    return -1;
  }
  bool WasRendered(const char *name) {
    auto *control = Native<COrvikPanelObject>(name, IID_COrvikPanelObject);
    for (const RenderedElement &r : recorder_.rendered)
      if (r.element == control) return true;
    return false;
  }

  RecordingRenderer recorder_;
  IReportElementRenderer *previous_ = nullptr;
  CPageTemplate *page_ = nullptr;
  RenderInfoList hits_;
  HDC dc_ = CreateCompatibleDC(nullptr);
  HBITMAP bitmap_ = nullptr;
  // (The bitmap is 1200 by 1600 pixels: a Letter page at 96 dots per inch
  // and more.)
  HGDIOBJ oldBitmap_ = nullptr;
};

TEST_F(ReportContainerTest, APageAnswersItsElementListAndCore) {
  AddText("a", 0, 300, "\"A\"");
  AddText("b", 300, 300, "\"B\"");
  ISupports *face = Face("p");
  auto *list = GetInterfaceAs<IControlContainer>(face, IID_IControlContainer);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetControlCount(), 2);
  EXPECT_TRUE(list->IsReportContainer());
  EXPECT_EQ(list->GetControl(0), Native<COrvikPanelObject>("a", IID_COrvikPanelObject));
  EXPECT_EQ(list->GetControl(2), nullptr);
  EXPECT_EQ(list->GetTopObject(), Face("r"));
  EXPECT_EQ(face->GetInterface(IID_CRepContainerCore), static_cast<IRepContainerCore *>(page_));
  // Controls measure in the report's metric: twips here, inches after.
  EXPECT_EQ(Value("a.top"), "0.00");
  EXPECT_EQ(Value("b.top"), "300.00");
  EXPECT_EQ(Run("r.metric = 3"), "");
  EXPECT_EQ(list->UnitsToPixelsY(1), 1440);
  EXPECT_EQ(Run("r.metric = 1"), "");
  // A page closes its elements when it goes.
  EXPECT_EQ(Run("q = new PageTemplate(r); c = new HTML(q); q = null"), "");
  EXPECT_EQ(Run("x = c.text"), Error(281));
  Run("c = null");
}

TEST_F(ReportContainerTest, ABlankTextThatSuppressesItselfLiftsTheControlsBelowUnlessFixed) {
  AddText("head", 0, 300, "\"Name\"");
  AddText("street", 300, 300, "\"\"", "; street.suppressIfBlank = true");
  AddText("city", 600, 300, "\"Springfield\"");
  AddText("stamp", 900, 300, "\"Paid\"", "; stamp.fixed = true");
  Pass();
  EXPECT_EQ(Landed("head").top, 1000);
  EXPECT_EQ(Landed("city").top, 1300);  // into the blank's place
  EXPECT_EQ(Landed("stamp").top, 1900);  // a fixed control stays put
  // Without the suppression the blank keeps its room.
  EXPECT_EQ(Run("street.suppressIfBlank = false"), "");
  Pass();
  EXPECT_EQ(Landed("city").top, 1600);
}

TEST_F(ReportContainerTest, AGrowingTextPushesEveryLaterControlBelowIt) {
  AddText("notes", 0, 100, "\"\"", "; notes.variableHeight = true");
  SetLines("notes", 4);
  AddText("total", 100, 200, "\"Total\"");
  AddText("sign", 300, 200, "\"Signed\"");
  AddText("side", 0, 100, "\"Beside\"", "; side.left = 5000");
  const int32_t after = Pass(1000, 100);
  const RECT notes = Landed("notes");
  ASSERT_GT(notes.bottom - notes.top, 300) << "four lines reach further than the designed 100 twips";
  EXPECT_EQ(Landed("total").top, notes.bottom + 1);
  EXPECT_EQ(Landed("sign").top, Landed("total").bottom + 1);
  EXPECT_EQ(Landed("side").top, 1000);  // level with the growing text, not below it
  // The container grew with them, and the moved controls may stop at the
  // area's bottom.
  EXPECT_EQ(after, Landed("sign").bottom);
  EXPECT_EQ(FlagsOf("notes") & kRenderFlagMovedDown, 0);
  EXPECT_EQ(FlagsOf("total") & kRenderFlagMovedDown, kRenderFlagMovedDown);
  EXPECT_EQ(FlagsOf("side") & kRenderFlagMovedDown, kRenderFlagMovedDown);
}

TEST_F(ReportContainerTest, WhatDoesNotFitGoesOnInTheNextPassOnlyInAnExpandableCore) {
  AddText("body", 0, 100, "\"\"", "; body.variableHeight = true");
  SetLines("body", 10);
  AddText("beside", 0, 200, "\"Beside\"", "; beside.left = 5000");
  auto *longText = Native<COrvikPanelObject>("body", IID_COrvikPanelObject);
  auto *render = GetInterfaceAs<IRender>(longText, IID_IRender);
  ASSERT_NE(render, nullptr);

  // Room for about four lines: the rest waits for the next page.
  Pass(1000, 800, 1900);
  EXPECT_TRUE(render->HasMoreOutput());
  EXPECT_TRUE(page_->IsContinuing());
  Pass(0, 800, 20000);
  EXPECT_FALSE(WasRendered("beside"));  // only what was pending
  EXPECT_EQ(Landed("body").top, 0);    // from the top of the new area
  EXPECT_FALSE(render->HasMoreOutput());
  EXPECT_FALSE(page_->IsContinuing());

  // Not expandable: the text is cut at the designed height and goes no
  // further.
  EXPECT_EQ(page_->Expandable(0, 1), 0);
  Pass(1000, 800, 20000);
  EXPECT_FALSE(render->HasMoreOutput());
  EXPECT_FALSE(page_->IsContinuing());
  EXPECT_LE(Landed("body").bottom, 1800);
}

TEST_F(ReportContainerTest, HtmlFilesCarryNoImages) {
  AddText("caption", 0, 300, "\"Logo\"");
  ASSERT_EQ(Run("logo = new Image(p); logo.top = 300; logo.height = 500; logo.width = 500"), "");
  struct Case {
    int output;
    bool drawn;
  } cases[] = {{5, false}, {4, true}, {1, true}, {0, true}};
  for (const Case &c : cases) {
    ASSERT_EQ(Run("r.output = " + std::to_string(c.output)), "");
    Pass();
    EXPECT_EQ(WasRendered("logo"), c.drawn) << "output " << c.output;
    EXPECT_TRUE(WasRendered("caption"));
  }
}

TEST_F(ReportContainerTest, APaneRendersItsChildrenInsideItsRectangleThenItsBorder) {
  // Scripts make no panes: the test places one on the page.
  auto *pane = new COrvikPane(page_, -1);
  pane->Left(2000, 1);
  pane->Top(600, 1);
  pane->Width(5000, 1);
  pane->Height(1500, 1);
  pane->Aggregate().BorderStyle(4, 1);  // a single black line
  EXPECT_EQ(pane->GetInterface(IID_CRepContainerCore), static_cast<IRepContainerCore *>(pane));
  EXPECT_EQ(pane->GetInterface(IID_IControlContainer), static_cast<IControlContainer *>(&pane->Children()));
  EXPECT_EQ(page_->GetControlCount(), 1);
  COrvikText *inner[2] = {new COrvikText(&pane->Children(), -1), new COrvikText(&pane->Children(), -1)};
  for (int i = 0; i < 2; ++i) {
    inner[i]->Left(100, 1);
    inner[i]->Top(100 + 400 * i, 1);
    inner[i]->Width(3000, 1);
    inner[i]->Height(300, 1);
    ScopedCell text;
    CVar::SetCString(*text, i ? "second" : "first");
    inner[i]->TextValue(*text, 1);
  }
  EXPECT_EQ(pane->Children().GetControlCount(), 2);
  EXPECT_EQ(page_->GetControlCount(), 1) << "children are the pane's";
  RECT white{0, 0, 18000, 24000};
  FillRect(dc_, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  // A page pass from (0, 0): the children land inside the pane.
  RECT area{0, 0, 12000, 20000};
  recorder_.rendered.clear();
  ASSERT_TRUE(page_->RenderChildren(dc_, area, 3000, 0, &hits_));
  ASSERT_EQ(recorder_.rendered.size(), 3u);
  EXPECT_EQ(recorder_.rendered[0].element, pane);
  EXPECT_EQ(recorder_.rendered[1].element, inner[0]);
  EXPECT_EQ(recorder_.rendered[2].element, inner[1]);
  const CRenderInfo *second = hits_.FindHit(inner[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->rect.left, 2100);
  EXPECT_EQ(second->rect.top, 1100);
  // The border is drawn round the pane's rectangle: its left edge is
  // black, inside it stays white.
  EXPECT_EQ(GetPixel(dc_, 2000, 1200) & 0xFFFFFF, 0u);
  EXPECT_EQ(GetPixel(dc_, 1950, 1200) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc_, 2060, 1200) & 0xFFFFFF, 0xFFFFFFu);
  pane->Release();
}

// A pane's children land where their measures say in every unit of the
// report, as the page's own elements do: twips, points (20 twips each) and
// pixels (15 twips each at 96 dpi) place them alike.
TEST_F(ReportContainerTest, APanesChildrenLandAtTheSamePlaceInEveryUnit) {
  struct Case {
    int metric;
    int twipsPerUnit;
  } cases[] = {{1, 1}, {2, 20}, {6, 15}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.metric);
    ASSERT_EQ(Run("r.metric = " + std::to_string(c.metric)), "");
    auto units = [&](int twips) { return static_cast<long double>(twips) / c.twipsPerUnit; };
    auto *pane = new COrvikPane(page_, -1);
    pane->Left(units(3000), 1);
    pane->Top(units(600), 1);
    pane->Width(units(6000), 1);
    pane->Height(units(1500), 1);
    auto *child = new COrvikText(&pane->Children(), -1);
    child->Left(units(300), 1);
    child->Top(units(450), 1);
    child->Width(units(3000), 1);
    child->Height(units(300), 1);
    RECT area{0, 0, 12000, 20000};
    hits_.ClearHits();
    ASSERT_TRUE(page_->RenderChildren(dc_, area, 3000, 0, &hits_));
    const CRenderInfo *landed = hits_.FindHit(child);
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->rect.left, 3300);
    EXPECT_EQ(landed->rect.top, 1050);
    EXPECT_EQ(landed->rect.right - landed->rect.left, 3000);
    EXPECT_EQ(landed->rect.bottom - landed->rect.top, 300);
    pane->Release();
    hits_.ClearHits();
  }
  ASSERT_EQ(Run("r.metric = 1"), "");
}

}  // namespace
