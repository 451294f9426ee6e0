// Stream sources, groups and bands over a real table: the order in which
// headers, details and footers print around group breaks, which row is
// current for each, the runs without rows and without a rowset, the
// aggregates of a group (header totals equal footer totals), a band that
// can never fit, pages that follow while rows remain, and the served page's
// link to the next one. Each band holds a text whose canRender handler
// writes the band and the current row into a log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/interface_ids.h"
#include "foundation/scratch_files.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/user/testing/golden_image.h"
#include "reports/engine/report_device.h"
#include "reports/engine/report_hits.h"
#include "reports/engine/report_object.h"
#include "reports/engine/report_render.h"
#include "reports/engine/report_source.h"
#include "reports/table_script_fixture.h"
#include "forms/html_filing.h"
#include "server/html_fragments.h"
#include "server/html_page_stream.h"
#include "server/html_writer.h"
#include "server/image_requests.h"
#include "platform/webfront/agent_answer.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/serving_writer.h"

// Naming the class's record keeps the module that registers it.
extern const bool htmlTextClassRegistered;

namespace {

const std::vector<KoralFieldSpec> salesFields = {{"NAME", 'C', 2, 0}, {"STATE", 'C', 2, 0}, {"CITY", 'C', 6, 0},
                                                 {"AMOUNT", 'N', 6, 2}};

class ReportBandTest : public TableScriptTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallReportClasses());
    ASSERT_TRUE(htmlTextClassRegistered);
    TableScriptTest::SetUp();
    keptFiling_ = SetHtmlFiling(&fragments_);
    keptTemporary_ = TemporaryDirectory();
    SetTemporaryDirectory(temp_.path() + "/");
    // Eight rows: a state break between rows 3 and 4, city breaks inside.
    temp_.write("sales.dbf", KoralTableBytes(salesFields, {{"r1", "CA", "LA", "  2.00"},
                                                           {"r2", "CA", "LA", "  4.00"},
                                                           {"r3", "CA", "SF", "  4.00"},
                                                           {"r4", "NY", "SF", "  4.00"},
                                                           {"r5", "NY", "NYC", "  5.00"},
                                                           {"r6", "NY", "NYC", "  5.00"},
                                                           {"r7", "TX", "AUS", "  7.00"},
                                                           {"r8", "TX", "AUS", "  9.00"}}));
    temp_.write("blanks.dbf", KoralTableBytes(salesFields, {{"b1", "CA", "LA", "  3.00"},
                                                            {"b2", "CA", "LA", "      "},
                                                            {"b3", "CA", "LA", "  5.00"}}));
    ASSERT_EQ(Run("trail = \"\"; r = new Report(); r.autoSort = false; p = new PageTemplate(r); "
                  "r.firstPageTemplate = p; s = new StreamSource(r); "
                  "fr = new StreamFrame(p); fr.top = 0; fr.left = 0; fr.width = 9000; fr.height = 12000; "
                  "fr.streamSource = s"),
              "");
  }
  void TearDown() override {
    Run("fr = null");
    Run("s = null");
    Run("p = null");
    Run("r = null");
    Run("q = null");
    SetTemporaryDirectory(keptTemporary_);
    SetHtmlFiling(keptFiling_);
    TableScriptTest::TearDown();
  }
  // A text in the band that logs `mark` and the current row's name.
  void LogBand(const std::string &band, const std::string &mark, int height = 200) {
    const std::string t = "t" + std::to_string(++texts_);
    ASSERT_EQ(Run(band + ".height = " + std::to_string(height) + "; " + t + " = new HTML(" + band + "); " + t +
                  ".top = 0; " + t + ".width = 2000; " + t + ".height = " + std::to_string(height) + "; " + t +
                  ".text = \"" + mark + "\"; " + t + ".canRender = {; trail = trail + \"" + mark + "\"" +
                  (rows_ ? " + \"(\" + q.rowset.fields[\"NAME\"].value + \")\"" : "") +
                  " + \" \"; return true}"),
              "")
        << band;
  }
  void UseTable(const char *table) {
    rows_ = true;
    ASSERT_EQ(Run(std::string("q = new Query(\"select * from ") + table + "\"); s.rowset = q.rowset"), "");
  }
  // Two groups, by state and by city, each band logging.
  void TwoGroups() {
    ASSERT_EQ(Run("g1 = new Group(s); g1.groupBy = \"STATE\"; g2 = new Group(s); g2.groupBy = \"CITY\""), "");
    LogBand("r.reportGroup.headerBand", "RH");
    LogBand("g1.headerBand", "H1");
    LogBand("g2.headerBand", "H2");
    LogBand("s.detailBand", "D");
    LogBand("g2.footerBand", "F2");
    LogBand("g1.footerBand", "F1");
    LogBand("r.reportGroup.footerBand", "RF");
  }
  std::string Render() {
    EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (temp_ / "out") + "\"; ok = r.render()"), "");
    EXPECT_EQ(Value("ok"), "true");
    return Value("trail");
  }

  int texts_ = 0;
  bool rows_ = false;  // the logs name the current row
  std::string keptTemporary_;
  // Text controls file their HTML through the page writer, as in an agent.
  CHtmlFragments fragments_{GetPageWriter()};
  IHTML *keptFiling_ = nullptr;
};

TEST_F(ReportBandTest, GroupBreaksPrintFootersWithTheLastRowAndHeadersWithTheNext) {
  UseTable("sales");
  TwoGroups();
  const std::string log = Render();
  // State CA ends after r3: r3's city footer and state footer, then NY's
  // headers with r4.
  EXPECT_NE(log.find("D(r3) F2(r3) F1(r3) H1(r4) H2(r4) D(r4) "), std::string::npos) << log;
  EXPECT_EQ(log.rfind("RH(r1) H1(r1) H2(r1) D(r1) D(r2) F2(r2) H2(r3) D(r3)", 0), 0u) << log;
  EXPECT_EQ(log.substr(log.size() - 27), "D(r8) F2(r8) F1(r8) RF(r8) ") << log;
  // An element of a band reaches its report as its form, through its band,
  // group and stream source.
  EXPECT_EQ(Value("t4.form == r && t1.form == r"), "true");
}

TEST_F(ReportBandTest, NoRowsPrintNothingAndNoRowsetPrintsOneOfEachBand) {
  TwoGroups();
  ASSERT_EQ(Run("e = new Query(\"select * from orders\"); s.rowset = e.rowset"), "");
  EXPECT_EQ(Render(), "");
  ASSERT_EQ(Run("s.rowset = null; trail = \"\""), "");
  EXPECT_EQ(Render(), "RH H1 H2 D F2 F1 RF ");
}

// Over an empty table the report prints nothing and says nothing: its
// texts and totals, looked over before the render, read the fields blank
// instead of stopping at the missing row.
TEST_F(ReportBandTest, AnEmptyTableRendersWithoutAnError) {
  ASSERT_EQ(Run("e = new Query(\"select * from orders\"); s.rowset = e.rowset; s.detailBand.height = 200; "
                "n = new HTML(s.detailBand); n.text = {|| e.rowset.fields[\"NAME\"].value}; "
                "r.reportGroup.footerBand.height = 200; a = new HTML(r.reportGroup.footerBand); "
                "a.text = {|| r.reportGroup.agSum({|| e.rowset.fields[\"AMOUNT\"].value})}"),
            "");
  {
    ErrorHostScope<> errors;
    EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (temp_ / "out") + "\"; ok = r.render()"), "");
    EXPECT_EQ(errors.presenter.dialogs + errors.presenter.boxes, 0) << errors.presenter.dialogMessage;
  }
  EXPECT_EQ(Value("ok"), "true");
  // Outside the render the missing row is still an error.
  EXPECT_EQ(Run("x = e.rowset.fields[\"NAME\"].value"), Error(65));
  Run("n = null; a = null; e = null");
}

// A handler that asks for its report while the report renders is refused
// ("Report is already running"): the render under way keeps its rows and
// pages and prints every row once.
TEST_F(ReportBandTest, ARenderAskedForDuringTheRenderIsRefused) {
  UseTable("sales");
  LogBand("s.detailBand", "D");
  ASSERT_EQ(Run("refused = \"\"; t1.onRender = {; try { r.render() } catch (Exception e) { refused = refused + e.code + \" \" }}"),
            "");
  const std::string log = Render();
  EXPECT_EQ(log, "D(r1) D(r2) D(r3) D(r4) D(r5) D(r6) D(r7) D(r8) ");
  EXPECT_EQ(Value("refused"), "240 240 240 240 240 240 240 240 ");
  // The same from a text's expression, looked at before the pages begin.
  ASSERT_EQ(Run("t1.onRender = null; t1.text = {|| r.render()}; trail = \"\""), "");
  EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (temp_ / "out") + "\"; ok = r.render()"), "");
  EXPECT_EQ(Value("trail"), log);
  // Once it is over, the report renders again.
  ASSERT_EQ(Run("t1.text = \"D\"; trail = \"\""), "");
  EXPECT_EQ(Render(), log);
  // The report's own preRender, before any page or row: its render is
  // refused and the render under way prints every row once.
  ASSERT_EQ(Run("trail = \"\"; refused = \"\"; began = 0; "
                "r.preRender = {; began++; try { r.render() } catch (Exception e) { refused = refused + e.code + \" \" }}"),
            "");
  EXPECT_EQ(Render(), log);
  EXPECT_EQ(Value("refused"), "240 ");
  EXPECT_EQ(Value("began"), "1");
  // Left uncaught, the refusal is alerted and ends the handler; the render
  // under way still prints every row once.
  ASSERT_EQ(Run("trail = \"\"; began = 0; r.preRender = {; began++; r.render(); began = 100}"), "");
  {
    ErrorHostScope<> errors;
    EXPECT_EQ(Render(), log);
    EXPECT_EQ(errors.presenter.dialogs + errors.presenter.boxes, 1);
    const std::string said = errors.presenter.dialogMessage + errors.presenter.boxText;
    EXPECT_NE(said.find("Report is already running"), std::string::npos) << said;
  }
  EXPECT_EQ(Value("began"), "1");
  // Without the handler the report renders again.
  ASSERT_EQ(Run("r.preRender = null; trail = \"\""), "");
  EXPECT_EQ(Render(), log);
}

TEST_F(ReportBandTest, AggregatesTotalTheGroupsRowsAndHeadersKnowThemFirst) {
  UseTable("sales");
  const char *block = "{|| q.rowset.fields[\"AMOUNT\"].value}";
  struct Aggregate {
    const char *method;
    const char *expected;
  } aggregates[] = {{"agSum", "40.00"},       {"agCount", "8"},        {"agAverage", "5.00"},
                    {"agMax", "9.00"},        {"agMin", "2.00"},       {"agVariance", "4.5714"},
                    {"agStdDeviation", "2.1381"}};
  int n = 0;
  for (const Aggregate &a : aggregates) {
    const std::string call = std::string("r.reportGroup.") + a.method + "(" + block + ")";
    for (const char *band : {"headerBand", "footerBand"}) {
      const std::string t = std::string("a") + std::to_string(++n);
      const std::string result = std::string(band) == "headerBand" ? "head" : "foot";
      // The handler writes into a variable that exists before the render.
      ASSERT_EQ(Run(t + " = new HTML(r.reportGroup." + band + "); " + result + a.method + " = \"\"; " + t + ".width = 1000; " + t +
                    ".height = 100; " + t + ".top = " + std::to_string(n * 100) + "; " + t + ".text = {|| " + call + "}" +
                    "; " + t + ".onRender = {; " + result + a.method + " = str(" + call + ", 10, 4)}"),
                "")
          << a.method;
    }
  }
  Render();
  for (const Aggregate &a : aggregates) {
    EXPECT_NE(Value(std::string("foot") + a.method).find(a.expected), std::string::npos) << a.method;
    EXPECT_EQ(Value(std::string("head") + a.method), Value(std::string("foot") + a.method)) << a.method;
  }
  // The read-ahead put the rowset back: the last footer left it on the last
  // row.
  EXPECT_EQ(Value("q.rowset.fields[\"NAME\"].value"), "r8");

  // Blank amounts are neither counted nor summed.
  UseTable("blanks");
  Render();
  EXPECT_NE(Value("footagCount").find("2"), std::string::npos) << Value("footagCount");
  EXPECT_NE(Value("footagSum").find("8.0000"), std::string::npos) << Value("footagSum");
}

TEST_F(ReportBandTest, AggregatesCheckTheirExpressionsBeforeTheRender) {
  UseTable("sales");
  // Outside a render an aggregate registers its expression, trying it once.
  EXPECT_EQ(Run("x = r.reportGroup.agSum({|| \"x\"})"), Error(163, "numeric"));
  EXPECT_EQ(Run("x = r.reportGroup.agMax({|| \"x\"})"), "");  // any value has a largest
  EXPECT_EQ(Run("x = r.reportGroup.agSum(5)").rfind(Error(163).substr(0, 20), 0), 0u);
  EXPECT_EQ(Value("r.reportGroup.release()"), "false");
  EXPECT_EQ(Run("r.reportGroup.groupBy = \"STATE\"; x = r.reportGroup.groupBy"), "");
  EXPECT_EQ(Value("x"), "");
}

// Rows of one state apart from each other in the table.
const std::vector<std::vector<std::string>> mixedStates = {
    {"m1", "NY", "NYC", "  1.00"}, {"m2", "CA", "LA", "  2.00"}, {"m3", "TX", "AUS", "  3.00"},
    {"m4", "CA", "SF", "  4.00"},  {"m5", "NY", "NYC", "  5.00"}};

TEST_F(ReportBandTest, AutoSortBringsEachGroupsRowsTogetherAndKeepsTheQuerysOrderWithin) {
  temp_.write("mixed.dbf", KoralTableBytes(salesFields, mixedStates));
  const std::string tableBytes = TempDir::read(temp_ / "mixed.dbf");
  ASSERT_EQ(Run("r.autoSort = true; g1 = new Group(s)"), "");
  rows_ = true;
  LogBand("g1.headerBand", "H");
  LogBand("s.detailBand", "D");
  LogBand("g1.footerBand", "F");
  struct Case {
    const char *groupBy, *sql, *printed, *orderedSql;
  } cases[] = {
      {"STATE", "select * from mixed order by NAME DESC",
       "H(m4) D(m4) D(m2) F(m2) H(m5) D(m5) D(m1) F(m1) H(m3) D(m3) F(m3) ",
       "select * from mixed ORDER BY STATE,NAME DESC"},
      {"STATE DESC", "select * from mixed order by NAME",
       "H(m3) D(m3) F(m3) H(m1) D(m1) D(m5) F(m5) H(m2) D(m2) D(m4) F(m4) ",
       "select * from mixed ORDER BY STATE DESC,NAME"},
      // Already in the groups' order: the query is left as it is.
      {"STATE", "select * from mixed order by state, name",
       "H(m2) D(m2) D(m4) F(m4) H(m1) D(m1) D(m5) F(m5) H(m3) D(m3) F(m3) ",
       "select * from mixed order by state, name"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(Run(std::string("g1.groupBy = \"") + c.groupBy + "\"; q = new Query(\"" + c.sql +
                  "\"); s.rowset = q.rowset; trail = \"\""),
              "");
    EXPECT_EQ(Render(), c.printed) << c.groupBy << " over " << c.sql;
    EXPECT_EQ(Value("q.sql"), c.orderedSql);
    // A second render finds the rows in order already.
    ASSERT_EQ(Run("trail = \"\""), "");
    EXPECT_EQ(Render(), c.printed) << c.groupBy << " over " << c.sql << ", again";
  }
  EXPECT_EQ(TempDir::read(temp_ / "mixed.dbf"), tableBytes) << "the table itself is never reordered";
}

TEST_F(ReportBandTest, RowsThatCannotBeSortedByTheGroupsFailTheRenderAndKeepTheQuery) {
  temp_.write("mixed.dbf", KoralTableBytes(salesFields, mixedStates));
  UseTable("mixed");
  LogBand("s.detailBand", "D");
  const std::string tableBytes = TempDir::read(temp_ / "mixed.dbf");
  ASSERT_EQ(Run("g1 = new Group(s); r.autoSort = true; r.output = 5; r.outputFilename = \"" + (temp_ / "unsorted") +
                "\""),
            "");
  // A field the table lacks, which the query cannot order by; a text that
  // names no field and would change the statement.
  for (const char *groupBy : {"NOSUCH", "STATE; DELETE FROM mixed", "STATE\" DESC"}) {
    ASSERT_EQ(Run(std::string("g1.groupBy = '") + groupBy + "'; ok = r.render()"), "") << groupBy;
    EXPECT_EQ(Value("ok"), "false") << groupBy;
    EXPECT_EQ(Value("trail"), "") << groupBy;
    EXPECT_FALSE(std::filesystem::exists(temp_ / "unsorted.htm")) << groupBy;
    EXPECT_EQ(Value("q.sql"), "select * from mixed") << groupBy;
    EXPECT_EQ(Value("q.rowset.fields[\"NAME\"].value"), "m1") << "the query is open on its rows as before";
  }
  EXPECT_EQ(TempDir::read(temp_ / "mixed.dbf"), tableBytes);
  // Without the sort the rows print as they come.
  ASSERT_EQ(Run("g1.groupBy = \"STATE\"; r.autoSort = false; trail = \"\""), "");
  EXPECT_EQ(Render(), "D(m1) D(m2) D(m3) D(m4) D(m5) ");
}

TEST_F(ReportBandTest, RowsGoOnOnTheNextPageAndABandThatCanNeverFitIsReported) {
  UseTable("sales");
  // Three details to a page: eight rows need three pages of one template.
  ASSERT_EQ(Run("fr.height = 650"), "");
  LogBand("s.detailBand", "D");
  ASSERT_EQ(Run("pages = 0; r.onPage = {; trail = trail + \"| \"}"), "");
  EXPECT_EQ(Render(), "D(r1) D(r2) D(r3) | D(r4) D(r5) D(r6) | D(r7) D(r8) | ");
  EXPECT_EQ(Value("r.reportPage"), "3");

  // Page 3 alone: the rows before it are laid out, not written.
  ASSERT_EQ(Run("r.startPage = 3; r.endPage = 3; trail = \"\""), "");
  Render();
  const std::string html = TempDir::read(temp_ / "out.htm");
  size_t texts = 0;
  for (size_t at = html.find(">D<"); at != std::string::npos; at = html.find(">D<", at + 1)) ++texts;
  EXPECT_EQ(texts, 2u) << "the two rows of page 3 alone\n" << html;
  EXPECT_EQ(Value("trail"), "D(r1) D(r2) D(r3) | D(r4) D(r5) D(r6) | D(r7) D(r8) | ");

  // Pages asked for that the report does not reach write nothing and say
  // so: past the last page, and a first page after the last one asked for.
  struct PastTheEnd {
    const char *pages, *said;
  } pastTheEnd[] = {{"r.startPage = 4; r.endPage = 4", "startPage 4, last page 3"},
                    {"r.startPage = 9; r.endPage = -1", "startPage 9, last page 3"},
                    {"r.startPage = 3; r.endPage = 1", "startPage 3, endPage 1"}};
  for (const PastTheEnd &c : pastTheEnd) {
    ASSERT_EQ(Run(c.pages), "");
    EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (temp_ / "past") + "\"; ok = r.render()"),
              Error(132, c.said))
        << c.pages;
  }

  // A detail band taller than the frame: an error names it once the pages
  // so far are out.
  ASSERT_EQ(Run("r.startPage = 1; r.endPage = -1; s.detailBand.height = 900; t1.height = 900"), "");
  EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (temp_ / "tall") + "\"; ok = r.render()"),
            Error(132, "detailBand is taller than its frame"));
  EXPECT_TRUE(std::filesystem::exists(temp_ / "tall.htm"));
}

TEST_F(ReportBandTest, AServedPageEndsWithALinkToTheNextPage) {
  UseTable("sales");
  ASSERT_EQ(Run("fr.height = 650"), "");
  LogBand("s.detailBand", "D");
  class CollectedPage : public PageOutput {
   public:
    size_t Write(const void *data, size_t count) override {
      bytes.append(static_cast<const char *>(data), count);
      return count;
    }
    std::string bytes;
  };
  ServingWriter serving;
  ScopedHtmlWriter installed(serving);
  struct Case {
    const char *pages;
    bool link;
  } cases[] = {{"1", true}, {"3", false}};
  for (const Case &c : cases) {
    CollectedPage output;
    GetPageWriter().PushOutput(&output);
    EXPECT_EQ(Run(std::string("r.output = 3; r.startPage = ") + c.pages + "; r.endPage = " + c.pages +
                  "; ok = r.render()"),
              "");
    GetPageWriter().PopOutput();
    BufferedAnswer answer(output.bytes);
    PageStream page;
    ASSERT_EQ(ReadPageStream(answer, page, 1 << 20), AnswerRead::Complete) << c.pages;
    const std::string next = std::to_string(std::stoi(c.pages) + 1);
    EXPECT_EQ(page.body.find("velmosrv.vqx?(" + next + "," + next + ")\">Next page</A>") != std::string::npos, c.link)
        << page.body;
  }
  // An HTML file written while a request is answered leaves the request's
  // page to the request.
  {
    CollectedPage request;
    GetPageWriter().PushOutput(&request);
    EXPECT_EQ(Run("r.output = 5; r.startPage = 1; r.endPage = -1; r.outputFilename = \"" + (temp_ / "inside") +
                  "\"; ok = r.render()"),
              "");
    GetPageWriter().PutText("tail");
    GetPageWriter().PopOutput();
    EXPECT_EQ(request.bytes, std::string("\x05\x00\x00\x00tail\x00", 9));
    const std::string file = TempDir::read(temp_ / "inside.htm");
    EXPECT_NE(file.find("D<"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 7), "</html>");
    ASSERT_EQ(Run("r.output = 3"), "");
  }
  // No link text, no link.
  CollectedPage output;
  GetPageWriter().PushOutput(&output);
  EXPECT_EQ(Run("r.linkText = \"\"; r.startPage = 1; r.endPage = 1; ok = r.render()"), "");
  GetPageWriter().PopOutput();
  EXPECT_EQ(output.bytes.find("velmosrv.vqx?("), std::string::npos);
}

TEST_F(ReportBandTest, AServedPageNamesItsBackgroundWhichTheReportsFolderAnswersAndAFileNamesNone) {
  UseTable("sales");
  LogBand("s.detailBand", "D");
  // A GIF of one white pixel.
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                        "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                        35);
  temp_.write("paper.gif", gif);
  char kept[4096] = {};
  ASSERT_NE(getcwd(kept, sizeof kept), nullptr);
  IHTMLImages *keptImages = SetHtmlImages(nullptr);
  InstallHtmlImages();
  ServingWriter serving;
  ScopedHtmlWriter installed(serving);
  class CollectedBytes : public PageOutput {
   public:
    size_t Write(const void *data, size_t count) override {
      bytes.append(static_cast<const char *>(data), count);
      return count;
    }
    std::string bytes;
  };
  CollectedBytes served;
  GetPageWriter().PushOutput(&served);
  EXPECT_EQ(Run("p.background = \"filename paper.gif\"; r.virtualRoot = \"" + temp_.path() +
                "\"; r.output = 3; ok = r.render()"),
            "");
  GetPageWriter().PopOutput();
  BufferedAnswer pageAnswer(served.bytes);
  PageStream page;
  ASSERT_EQ(ReadPageStream(pageAnswer, page, 1 << 20), AnswerRead::Complete);
  const std::string address = page.field(PageField::BackgroundImage);
  ASSERT_EQ(address.rfind("velmosrv.vqx?op=i_background+0+0&sessionID=", 0), 0u) << address;

  // The browser asks for it later, wherever the agent stands meanwhile.
  ASSERT_EQ(chdir("/"), 0);
  CollectedBytes imageBytes;
  GetPageWriter().PushOutput(&imageBytes);
  ServeImageRequest(address.substr(address.find('?') + 1));
  GetPageWriter().PopOutput();
  BufferedAnswer imageAnswer(imageBytes.bytes);
  ImageAnswer image;
  ASSERT_EQ(ReadImageAnswer(imageAnswer, image, 1 << 20), AnswerRead::Complete);
  EXPECT_EQ(image.type, "gif");
  EXPECT_EQ(image.bytes, gif);

  // An HTML file carries no address of a served session.
  EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (temp_ / "backdrop") + "\"; ok = r.render()"), "");
  const std::string file = TempDir::read(temp_ / "backdrop.htm");
  EXPECT_NE(file.find("<body bgcolor=\"ffffff\">"), std::string::npos) << file;
  EXPECT_EQ(file.find("background="), std::string::npos) << file;
  ASSERT_EQ(Run("r.output = 3"), "");
  SetHtmlImages(keptImages);
  ASSERT_EQ(chdir(kept), 0);
}

TEST_F(ReportBandTest, TheDesignersPageMatchesItsPicture) {
  UseTable("sales");
  TwoGroups();
  ASSERT_EQ(Run("p.color = \"white/silver\"; h = new HTML(p); h.top = 0; h.left = 0; h.width = 6000; "
                "h.height = 400; h.text = \"<b>Sales</b> by state and city\"; fr.top = 500; fr.height = 6000; "
                "fr.borderStyle = 4"),
            "");
  // A Letter page at 96 dots per inch.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(816, 1056, 1, 32, nullptr);
  HGDIOBJ kept = SelectObject(dc, bitmap);
  SetTwipsMapping(dc);
  CVar *variable = NameVariable(theNameTable->LookupName("r"));
  auto *report = GetInterfaceAs<CReport>(CVar::GetObject(*variable), IID_CReport);
  bool last = false;
  RenderInfoList hits;
  EXPECT_TRUE(RenderDesignPage(*report, dc, dc, last, &hits, true));
  EXPECT_TRUE(last) << "the frame holds every band";
  // What lies under a point: a band's text, else the frame (the point
  // inside it), else the page.
  bool insideFrame = false;
  EXPECT_EQ(hits.HitTest({1200, 1700}, false, insideFrame), Object("t1"));  // the report header's text
  EXPECT_TRUE(insideFrame);
  EXPECT_EQ(hits.HitTest({8000, 7300}, false, insideFrame), Object("fr"));  // below the last band
  EXPECT_TRUE(insideFrame);
  EXPECT_EQ(hits.HitTest({8000, 9000}, false, insideFrame), Object("p"));
  EXPECT_FALSE(insideFrame);
  Surface picture(816, 1056, SurfaceFormat::Rgb32);
  std::vector<uint32_t> bits(816 * 1056);
  ASSERT_EQ(GetBitmapBits(bitmap, static_cast<LONG>(bits.size() * 4), bits.data()), static_cast<LONG>(bits.size() * 4));
  for (int y = 0; y < 1056; ++y)
    for (int x = 0; x < 816; ++x) picture.Set(x, y, bits[static_cast<size_t>(y) * 816 + x]);
  ExpectGolden(picture, "reports/engine/testdata/design_page.png", GoldenTolerance{8, 0.01});
  SelectObject(dc, kept);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(ReportLink, TheFileIsNamedFromTheApplicationsDirectoryAndEncoded) {
  struct Case {
    const char *source;
    const char *root;
    const char *link;
  } cases[] = {
      {"C:\\apps\\shop\\my report.jrp", "C:\\apps\\shop", "my+report.jrp"},
      {"C:\\apps\\shop\\sub\\sales.jrp", "C:\\APPS\\shop\\", "sub/sales.jrp"},
      {"D:\\elsewhere\\x&y\"z.jrp", "C:\\apps\\shop", "x%26y%22z.jrp"},  // no server path leaves
      {"", "C:\\apps", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(ReportLinkReference(c.source, c.root), c.link) << c.source;
}

}  // namespace

// Totals over every kind of numeric cell: whole-number fields (read as
// integers) beside decimal and float ones, blanks among them, in the groups'
// footers and the report's, on an HTML file and on a served page; the
// expected figures come from another reader of the same table.
const std::vector<KoralFieldSpec> stockFields = {
    {"CAT", 'C', 1, 0}, {"QTY", 'N', 5, 0}, {"AMOUNT", 'N', 10, 2}, {"WEIGHT", 'F', 6, 0}, {"RATE", 'F', 9, 3}};
const std::vector<std::vector<std::string>> stockRows = {
    {"A", "    3", "     12.50", "    10", "    1.250"}, {"A", "    5", "      7.25", "    20", "    2.500"},
    {"A", "     ", "      3.10", "      ", "    0.125"}, {"B", "    2", "    100.00", "     7", "    3.000"},
    {"B", "    9", "      0.05", "     1", "    4.750"}, {"B", "    4", "          ", "     3", "         "}};
const char *const stockNumbers[] = {"QTY", "AMOUNT", "WEIGHT", "RATE"};
const char *const spreadMethods[] = {"agSum", "agAverage", "agVariance", "agStdDeviation"};

// name -> figures (one per group, or the report's one), as printed by the
// other reader.
std::map<std::string, std::vector<double>> TotalsReadByPython(const std::string &table) {
  const std::string script =
      "import dbf, math\n"
      "t = dbf.Table('" + table + "'); t.open()\n"
      "rows = [r for r in t]\n"
      "def figures(values):\n"
      "  v = [x for x in values if x is not None]\n"
      "  n = len(v); s = sum(v); q = sum(x * x for x in v)\n"
      "  var = (q - s * s / n) / (n - 1) if n > 1 else 0.0\n"
      "  return {'agSum': s, 'agAverage': s / n if n else 0.0, 'agVariance': var, 'agStdDeviation': math.sqrt(var)}\n"
      "for f in ['QTY', 'AMOUNT', 'WEIGHT', 'RATE']:\n"
      "  total = figures([getattr(r, f.lower()) for r in rows])\n"
      "  groups = [figures([getattr(r, f.lower()) for r in rows if r.cat.strip() == c]) for c in ['A', 'B']]\n"
      "  for m in total:\n"
      "    print('tot_%s_%s %r' % (f, m, total[m]))\n"
      "    print('grp_%s_%s %s' % (f, m, ' '.join(repr(g[m]) for g in groups)))\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  std::map<std::string, std::vector<double>> totals;
  FILE *reader = popen(command.c_str(), "r");
  if (!reader) return totals;
  char line[512];
  while (std::fgets(line, sizeof line, reader)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    for (double figure; words >> figure;) totals[name].push_back(figure);
  }
  pclose(reader);
  return totals;
}

// The figures a page shows, in the order they print.
std::vector<double> FiguresPrinted(const std::string &page) {
  static const std::regex figure(R"(>\s*(-?[0-9]+\.[0-9]{6})<)");
  std::vector<double> figures;
  for (std::sregex_iterator it(page.begin(), page.end(), figure), end; it != end; ++it)
    figures.push_back(std::stod((*it)[1].str()));
  return figures;
}

TEST_F(ReportBandTest, TotalsOfWholeNumbersFloatsAndDecimalsEqualThoseOfAnotherReader) {
  if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0) GTEST_SKIP() << "python3-dbf is not installed";
  temp_.write("stock.dbf", KoralTableBytes(stockFields, stockRows));
  const auto expected = TotalsReadByPython(temp_.path() + "/stock.dbf");
  ASSERT_EQ(expected.size(), 32u);
  UseTable("stock");
  ASSERT_EQ(Run("g1 = new Group(s); g1.groupBy = \"CAT\"; r.reportGroup.footerBand.height = 1700; "
                "g1.footerBand.height = 1700"),
            "");
  // Each footer shows every field's four figures, one under another.
  std::vector<std::string> order;
  for (const char *field : stockNumbers)
    for (const char *method : spreadMethods) {
      const std::string block = std::string("{|| q.rowset.fields[\"") + field + "\"].value}";
      const std::string top = std::to_string(100 * order.size());
      order.push_back(std::string(field) + "_" + method);
      for (const std::string owner : {"r.reportGroup", "g1"}) {
        const std::string t = "n" + std::to_string(++texts_);
        ASSERT_EQ(Run(t + " = new HTML(" + owner + ".footerBand); " + t + ".top = " + top + "; " + t +
                      ".width = 3000; " + t + ".height = 100; " + t + ".text = {|| str(" + owner + "." + method +
                      "(" + block + "), 20, 6)}"),
                  "")
            << owner << " " << order.back();
      }
    }
  class CollectedPage : public PageOutput {
   public:
    size_t Write(const void *data, size_t count) override {
      bytes.append(static_cast<const char *>(data), count);
      return count;
    }
    std::string bytes;
  };
  ServingWriter serving;
  ScopedHtmlWriter installed(serving);
  for (const bool served : {false, true}) {
    std::string page;
    if (served) {
      CollectedPage output;
      GetPageWriter().PushOutput(&output);
      EXPECT_EQ(Run("r.output = 3; ok = r.render()"), "");
      GetPageWriter().PopOutput();
      BufferedAnswer answer(output.bytes);
      PageStream stream;
      ASSERT_EQ(ReadPageStream(answer, stream, 1 << 20), AnswerRead::Complete);
      page = stream.body;
    } else {
      serving.serving = false;
      EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (temp_ / "stock") + "\"; ok = r.render()"), "");
      serving.serving = true;
      page = TempDir::read(temp_ / "stock.htm");
    }
    EXPECT_EQ(Value("ok"), "true");
    // The footers of groups A and B, then the report's.
    const std::vector<double> printed = FiguresPrinted(page);
    ASSERT_EQ(printed.size(), 3 * order.size()) << (served ? "served\n" : "printed\n") << page;
    for (size_t k = 0; k < order.size(); ++k) {
      const std::vector<double> &groups = expected.at("grp_" + order[k]);
      const double total = expected.at("tot_" + order[k]).at(0);
      for (size_t g = 0; g < 2; ++g)
        EXPECT_NEAR(printed[g * order.size() + k], groups[g], 1e-6 * (1 + std::abs(groups[g])))
            << order[k] << " of group " << g << (served ? ", served" : ", printed");
      EXPECT_NEAR(printed[2 * order.size() + k], total, 1e-6 * (1 + std::abs(total)))
          << order[k] << " of the report" << (served ? ", served" : ", printed");
    }
  }
  // A field reference is totalled by the field's value: with the work area
  // held on its first record every row adds that record's figures.
  ASSERT_EQ(Run("use stock; r.reportGroup.footerBand.height = 1800; "
                "f1 = new HTML(r.reportGroup.footerBand); f1.top = 1700; f1.width = 3000; f1.height = 100; "
                "f1.text = {|| \"byref \" + str(r.reportGroup.agSum({|| stock->QTY}), 10, 2) + \"|\" + "
                "str(r.reportGroup.agSum({|| stock->AMOUNT}), 10, 2) + \"|\" + "
                "str(r.reportGroup.agVariance({|| stock->QTY}), 10, 2)}; r.output = 5"),
            "");
  serving.serving = false;
  EXPECT_EQ(Run("ok = r.render()"), "");
  EXPECT_NE(TempDir::read(temp_ / "stock.htm").find("byref      18.00|     75.00|      0.00"), std::string::npos)
      << TempDir::read(temp_ / "stock.htm");
  Run("use");
}

// The render's scratch files in the temporary folder.
std::vector<std::string> RenderScratchFiles(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("VLMR", 0) == 0) names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(ReportBandTest, AFooterBeginningANewFramePrintsBelowTheRepeatedHeaders) {
  UseTable("sales");
  // A group whose header repeats at the top of every frame and whose footer
  // asks for a frame of its own, over a template that follows itself.
  ASSERT_EQ(Run("p.nextPageTemplate = p; g1 = new Group(s); g1.groupBy = \"STATE\"; g1.headerEveryFrame = true; "
                "r.onPage = {; trail = trail + \"| \"}"),
            "");
  LogBand("g1.headerBand", "H");
  LogBand("s.detailBand", "D");
  LogBand("g1.footerBand", "F");
  ASSERT_EQ(Run("g1.footerBand.beginNewFrame = true"), "");
  const std::string trail = Render();
  size_t footers = 0, pages = 0;
  for (size_t at = trail.find("F("); at != std::string::npos; at = trail.find("F(", at + 1)) ++footers;
  for (size_t at = trail.find('|'); at != std::string::npos; at = trail.find('|', at + 1)) ++pages;
  EXPECT_EQ(footers, 3u) << trail;
  EXPECT_EQ(pages, 4u) << trail;
  EXPECT_NE(trail.find("D(r8)"), std::string::npos) << trail;
  EXPECT_EQ(RenderScratchFiles(temp_.path()), std::vector<std::string>());
}

TEST_F(ReportBandTest, AScheduleThatCannotGoOnStopsTheRenderNamingTheBand) {
  UseTable("sales");
  // Below the repeated header there is never room for the footer.
  ASSERT_EQ(Run("p.nextPageTemplate = p; fr.height = 650; g1 = new Group(s); g1.groupBy = \"STATE\"; "
                "g1.headerEveryFrame = true"),
            "");
  LogBand("g1.headerBand", "H", 400);
  LogBand("s.detailBand", "D");
  LogBand("g1.footerBand", "F", 300);
  ASSERT_EQ(Run("g1.footerBand.beginNewFrame = true"), "");
  EXPECT_EQ(Run("r.output = 5; r.outputFilename = \"" + (temp_ / "stuck") + "\"; ok = r.render()"),
            Error(132, "Group1.footerBand does not fit in a frame below the headers repeated there"));
  EXPECT_TRUE(std::filesystem::exists(temp_ / "stuck.htm")) << "the pages so far are written";
  EXPECT_EQ(RenderScratchFiles(temp_.path()), std::vector<std::string>());
  // A repeated header that never fits a frame stops the run as well.
  ASSERT_EQ(Run("g1.footerBand.beginNewFrame = false; g1.footerBand.height = 0; t3.height = 0; "
                "g1.headerBand.height = 700; t1.height = 700"),
            "");
  EXPECT_EQ(Run("ok = r.render()"), Error(132, "Group1.headerBand is taller than its frame"));
  EXPECT_EQ(RenderScratchFiles(temp_.path()), std::vector<std::string>());
}

TEST_F(ReportBandTest, ScratchFilesLeftByAKilledRenderGoAtTheNextOneAndOnesInUseStay) {
  UseTable("sales");
  LogBand("s.detailBand", "D");
  // One left by a render that was killed, one a running job holds locked.
  temp_.write("VLMRkilled", "\x05\x00\x00\x00half");
  const std::string held = temp_.write("VLMRrunnin", "");
  HANDLE running = CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(running, 0, 0, 1, 0));
  Render();
  EXPECT_EQ(RenderScratchFiles(temp_.path()), std::vector<std::string>{"VLMRrunnin"});
  CloseHandle(running);
}

TEST_F(ReportBandTest, AnOutputFileNameNoFileCanHaveIsSaidToBeOne) {
  LogBand("s.detailBand", "D");
  for (const char *output : {"5", "2"}) {
    EXPECT_EQ(Run(std::string("r.output = ") + output + "; r.outputFilename = \"bad?name*\"; ok = r.render()"),
              Error(185, "bad?name*"))
        << "output " << output;
    EXPECT_EQ(Value("trail"), "") << "no page before the name is checked";
  }
  EXPECT_EQ(RenderScratchFiles(temp_.path()), std::vector<std::string>());
}
