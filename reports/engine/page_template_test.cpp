// Page templates as report files make them: the paper and margins a new one
// takes, measures across a change of metric, the checks on its links and
// colours, and the report's list of templates.
#include "reports/engine/page_template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/object_key.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "reports/design_object.h"
#include "forms/control_container.h"
#include "reports/engine/report_object.h"
#include "tests/support/reports/script_runtime.h"

namespace {

class PageTemplateTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallReportClasses());
    PrintDriverRuntimeTest::SetUp();
    ASSERT_EQ(Run("r = new Report(); p = new PageTemplate(r)"), "");
  }
  void TearDown() override {
    Run("p = null");
    Run("r = null");
    PrintDriverRuntimeTest::TearDown();
  }
  ISupports *ScriptObjectOf(const char *name) {
    CVar *variable = NameVariable(theNameTable->LookupName(name));
    return variable ? CVar::GetObject(*variable) : nullptr;
  }
  template <typename T>
  T *Native(const char *name, int id) {
    CVar *variable = NameVariable(theNameTable->LookupName(name));
    return variable ? GetInterfaceAs<T>(CVar::GetObject(*variable), id) : nullptr;
  }
};

TEST_F(PageTemplateTest, ANewTemplateTakesLetterPaperWithThreeQuarterInchMargins) {
  ExpectValues({
      {"p.width", "12240.00"},
      {"p.height", "15840.00"},
      {"p.marginTop", "1080.00"},
      {"p.marginLeft", "1080.00"},
      {"p.marginBottom", "1080.00"},
      {"p.marginRight", "1080.00"},
      {"p.gridLineWidth", "1"},
      {"p.color", "white"},
      {"p.nextPageTemplate == null", "true"},
  });
}

TEST_F(PageTemplateTest, MeasuresKeepTheirTwipsAcrossAMetricChange) {
  RunCases({
      {"r.metric = 3; p.width = 8.5; ? p.width", "         8.50\n"},
      {"r.metric = 4; ? p.width", "        21.59\n"},
      {"r.metric = 1; ? p.width", "     12240.00\n"},
  });
}

TEST_F(PageTemplateTest, LinksMustBePageTemplates) {
  EXPECT_EQ(Run("p.nextPageTemplate = new Object()"), Error(296));
  EXPECT_EQ(Value("p.nextPageTemplate == null"), "true");
  EXPECT_EQ(Run("q = new PageTemplate(r); p.nextPageTemplate = q; r.firstPageTemplate = p"), "");
  EXPECT_EQ(Value("p.nextPageTemplate == q"), "true");
  EXPECT_EQ(Value("r.firstPageTemplate == p"), "true");
  EXPECT_EQ(Run("p.nextPageTemplate = null"), "");
  Run("q = null");
}

TEST_F(PageTemplateTest, TheConstructorNeedsAReport) {
  EXPECT_EQ(Run("x = new PageTemplate()"), Error(58, "1"));
  EXPECT_EQ(Run("x = new PageTemplate(new Object())"), Error(307));
}

TEST_F(PageTemplateTest, ColoursFillThePageAndBadOnesChangeNothing) {
  auto *page = Native<CPageTemplate>("p", IID_CPageTemplate);
  auto *report = Native<CReport>("r", IID_CReport);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(report, nullptr);
  const struct {
    const char *script;
    COLORREF color;
  } cases[] = {
      {"p.color = \"red/blue\"", RGB(0, 0, 255)},
      {"p.color = \"WHITE\"", 0xFFFFFF},
      {"p.color = \"\"", 0xFFFFFF},
      {"p.color = \"red\"", RGB(255, 0, 0)},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Run(c.script), "") << c.script;
    EXPECT_EQ(page->GetPageColor(), c.color) << c.script;
    EXPECT_EQ(report->GetFirstPageColor(), c.color) << c.script;
  }
  // A colour the parser refuses ends the statement and keeps the old one.
  EXPECT_NE(Run("p.color = \"nosuchcolour/also\""), "");
  EXPECT_EQ(Value("p.color"), "red");
}

TEST_F(PageTemplateTest, TheReportListsItsTemplatesUntilEitherGoes) {
  auto *page = Native<CPageTemplate>("p", IID_CPageTemplate);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetKey(), 0);
  ASSERT_EQ(Run("q = new PageTemplate(r)"), "");
  auto *second = Native<CPageTemplate>("q", IID_CPageTemplate);
  EXPECT_EQ(second->GetKey(), 1);
  // Keyed collections see the same order; the designer may delete neither.
  auto *firstKey = Native<IKey>("p", IID_IKey);
  auto *secondKey = Native<IKey>("q", IID_IKey);
  ASSERT_NE(firstKey, nullptr);
  ASSERT_NE(secondKey, nullptr);
  int32_t keys[2] = {-7, -7};
  EXPECT_EQ(firstKey->GetKey(keys[0]), 0);
  EXPECT_EQ(secondKey->GetKey(keys[1]), 1);
  EXPECT_EQ(keys[1], 1);
  EXPECT_LT(firstKey->GetKeyCompare()(&keys[0], &keys[1]), 0);
  EXPECT_EQ(Native<CDesignObject>("q", IID_CDesignObject)->CanDelete(), 0);
  // The first goes: the second moves up.
  ASSERT_EQ(Run("p = null"), "");
  EXPECT_EQ(second->GetKey(), 0);
  // The report goes first: the template lives on without it, in twips.
  ASSERT_EQ(Run("r = null"), "");
  EXPECT_EQ(second->GetKey(), -1);
  EXPECT_EQ(Value("q.width"), "12240.00");
  Run("q = null");
}

// Pages that follow themselves or one another do not outlive their report
// through those links: the report takes the chain with it.
TEST_F(PageTemplateTest, PagesThatNameOneAnotherGoWithTheirReport) {
  ASSERT_EQ(Run("q = new PageTemplate(r); p.nextPageTemplate = q; q.nextPageTemplate = p; "
                "s = new PageTemplate(r); s.nextPageTemplate = s"),
            "");
  auto *kept = Native<CPageTemplate>("s", IID_CPageTemplate);
  ASSERT_NE(kept, nullptr);
  kept->AddRef();  // the test's own hold, to look at it afterwards
  ASSERT_EQ(Run("p = null; q = null; s = null; r = null"), "");
  EXPECT_EQ(kept->NextPageTemplate(nullptr, 0), nullptr);
  EXPECT_EQ(kept->GetKey(), -1);
  kept->Release();
}

TEST_F(PageTemplateTest, AnUnnamedTemplateTakesTheFirstNameTheReportLacks) {
  auto *first = Native<CPageTemplate>("p", IID_CPageTemplate);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "PageTemplate1");
  // The report keeps the first under that name and has a third already.
  ASSERT_EQ(Run("r.PageTemplate1 = p; r.PageTemplate3 = 0; q = new PageTemplate(r)"), "");
  auto *second = Native<CPageTemplate>("q", IID_CPageTemplate);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Name(), "PageTemplate2");
  ASSERT_EQ(Run("r.PageTemplate2 = q; x = new PageTemplate(r)"), "");
  EXPECT_EQ(Native<CPageTemplate>("x", IID_CPageTemplate)->Name(), "PageTemplate4");
  ASSERT_EQ(Run("y = new PageTemplate(r, \"cover\")"), "");
  EXPECT_EQ(Native<CPageTemplate>("y", IID_CPageTemplate)->Name(), "cover");
  Run("x = null; y = null; q = null");
}

TEST_F(PageTemplateTest, ATemplateKnowsItsReportAndTheNameItIsHeldUnder) {
  EXPECT_EQ(Value("p.parent == r"), "true");
  EXPECT_EQ(Value("p.name"), "");
  ASSERT_EQ(Run("r.cover = p"), "");
  EXPECT_EQ(Value("p.name"), "cover");
  EXPECT_NE(Run("p.name = \"other\""), "");
  auto *page = Native<ISupports>("p", IID_CPageTemplate);
  auto *report = Native<CReport>("r", IID_CReport);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(report, nullptr);
  auto *container = static_cast<IPageElementCont *>(page->GetInterface(IID_IPageElementCont));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(page->GetInterface(IID_IPageElementContSecond), container);
  // Its elements' form is the report; once the report is gone, none.
  auto *list = GetInterfaceAs<IControlContainer>(ScriptObjectOf("p"), IID_IControlContainer);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTopObject(), report->ScriptObject());
  ASSERT_EQ(Run("r = null"), "");
  EXPECT_EQ(list->GetTopObject(), nullptr);
  EXPECT_EQ(Value("p.parent == null"), "true");
}

}  // namespace
