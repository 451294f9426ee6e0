// The Report class as scripts use it: its settings and their checks, the
// output a code stands for, release during a render, and a report file's
// class that extends Report.
#include "reports/engine/report_object.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/html_writer.h"

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/reports/script_runtime.h"

namespace {

// Runs script text against a fresh report in the variable `r` for each test and compares printed
// text, values or error codes. SetUp registers the classes before the base fixture starts the
// interpreter, then makes `r`; TearDown drops it while the interpreter still exists. Where scripts
// cannot reach a state, such as a render under way or a request being served, a test takes the C++
// object through ReportOfR and sets that state directly. The pointer is borrowed, so it is good
// only while `r` keeps the report.
class ReportObjectTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    // The interpreter takes the registered classes when it starts.
    ASSERT_TRUE(InstallReportClasses());
    PrintDriverRuntimeTest::SetUp();
    ASSERT_EQ(Run("r = new Report()"), "");
  }
  // The report behind the script variable r, borrowed.
  CReport *ReportOfR() {
    CVar *variable = NameVariable(theNameTable->LookupName("r"));
    return variable ? GetInterfaceAs<CReport>(CVar::GetObject(*variable), IID_CReport) : nullptr;
  }
  void TearDown() override {
    Run("r = null");
    PrintDriverRuntimeTest::TearDown();
  }
};

TEST_F(ReportObjectTest, ANewReportHasTheDefaultSettings) {
  ExpectValues({
      {"r.output", "3"},
      {"r.startPage", "1"},
      {"r.endPage", "-1"},
      {"r.reportPage", "0"},
      {"r.metric", "1"},
      {"r.autoSort", "true"},
      {"r.linkText", "Next page"},
      {"r.outputFilename", ""},
      {"r.firstPageTemplate == null", "true"},
      {"r.form == r", "true"},
      {"r.isLastPage()", "true"},
  });
}

TEST_F(ReportObjectTest, SettingsKeepWhatIsSet) {
  // Numbers print right-aligned in ten places, hence the nine blanks before a single digit. The
  // third case reads both page settings as a sum: 3 + 3 gives 6.
  RunCases({
      {"r.output = 5; ? r.output", "         5\n"},
      {"r.startPage = 3; r.endPage = 3; ? r.startPage + r.endPage", "         6\n"},
      {"r.title = \"Sales\"; ? r.title", "Sales\n"},
      {"r.linkText = \"\"; ? \"[\" + r.linkText + \"]\"", "[]\n"},
      {"r.outputFilename = \"  customers  \"; ? \"[\" + r.outputFilename + \"]\"", "[customers]\n"},
  });
  // A name longer than a path may be is cut to the 259 characters of one.
  CReport *report = ReportOfR();
  ASSERT_NE(report, nullptr);
  // Goes through C++ to give a name of exactly 300 characters; 259 leaves room for the closing
  // zero in a path of 260.
  EXPECT_EQ(std::string(report->OutputFilename(std::string(300, 'a').c_str(), 1)), std::string(259, 'a'));
}

TEST_F(ReportObjectTest, TheFirstPageTemplateMustBeAPageTemplate) {
  EXPECT_EQ(Run("r.firstPageTemplate = new Object()"), Error(296));
  // The refused object must leave the setting untouched, and null, set next, must be accepted
  // without an error.
  EXPECT_EQ(Value("r.firstPageTemplate == null"), "true");
  EXPECT_EQ(Run("r.firstPageTemplate = null"), "");
  EXPECT_EQ(Run("r.reportPage = 2"), Error(282, "reportPage"));
}

TEST_F(ReportObjectTest, ReleaseWaitsForTheEndOfARender) {
  CReport *report = ReportOfR();
  ASSERT_NE(report, nullptr);
  // A render under way refuses to close the report and leaves it usable.
  report->SetRendering(true);
  EXPECT_EQ(Value("r.release()"), "false");
  EXPECT_EQ(Value("r.output"), "3");
  report->SetRendering(false);
  // The same call succeeds once the flag is down, which shows that the refusal left the script
  // object open.
  EXPECT_EQ(Value("r.release()"), "true");
}

TEST_F(ReportObjectTest, TheDefaultOutputIsTheBrowserWhileARequestIsServed) {
  CReport *report = ReportOfR();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->EffectiveOutput(), kReportOutputWindow);
  ServingWriter writer;
  SetHtmlWriter(&writer);
  // Takes the writer out again even when an ASSERT leaves the test early. Being declared after
  // `writer`, it is destroyed first, so the global pointer does not outlast the local object.
  struct Uninstall {
    ~Uninstall() { SetHtmlWriter(nullptr); }
  } uninstall;
  EXPECT_EQ(report->EffectiveOutput(), kReportOutputBrowser);
  // Switching the writer back and forth on one report shows that the resolved code is worked out
  // at each call and not kept.
  writer.serving = false;
  EXPECT_EQ(report->EffectiveOutput(), kReportOutputWindow);
  writer.serving = true;
  ASSERT_EQ(Run("r.output = 5"), "");
  EXPECT_EQ(report->EffectiveOutput(), kReportOutputHtmlFile);
}

TEST(ReportOutput, TheDefaultCodeFollowsTheServing) {
  const struct {
    int32_t output;
    bool serving;
    int32_t effective;
  } cases[] = {
      {kReportOutputDefault, false, kReportOutputWindow}, {kReportOutputDefault, true, kReportOutputBrowser},
      {kReportOutputBrowser, false, kReportOutputBrowser}, {kReportOutputHtmlFile, true, kReportOutputHtmlFile},
      {kReportOutputPrinter, true, kReportOutputPrinter},
  };
  for (const auto &c : cases) EXPECT_EQ(EffectiveReportOutput(c.output, c.serving), c.effective) << c.output;
}

TEST_F(ReportObjectTest, AReportFileExtendsReport) {
  // The class is used above its declaration. In the expected text one blank separates the two
  // values and the number then fills ten places.
  EXPECT_EQ(RunProgram("var s = new SalesReport();\n"
                       "? s.title, s.output\n"
                       "class SalesReport extends Report {\n"
                       "  this.title = \"Monthly sales\";\n"
                       "  this.output = 5;\n"
                       "}\n"),
            "Monthly sales          5\n");
}

}  // namespace
