// The report file's bootstrap lines, its trailing link statements and the
// command its view text runs.
#include "reports/engine/report_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pins down, as exact strings, the text a report writes into its file: the identifier and
// bootstrap lines made from the file name, the link statements made from a ReportLinks value, and
// the command made from a view text. Each test feeds literal input to the free functions and
// shares no state with the others. The link tests compare whole vectors, so a changed order or an
// extra statement fails just as a wrong text does.
TEST(ReportBootstrap, NamesTheArgumentsAfterTheFileAsAnIdentifier) {
  const struct {
    const char *file;
    const char *name;
  } cases[] = {
      {"monthly sales.jrp", "monthlySales"},
      {"Sales.jrp", "Sales"},
      {"sales", "sales"},
      {"2024 totals.jrp", "_024Totals"},
  };
  // A space is dropped and the letter after it raised; a leading digit gives way to an underscore,
  // so "2024 totals.jrp" keeps only 024 of its number.
  for (const auto &c : cases) EXPECT_EQ(ReportBootstrapName(c.file), c.name) << c.file;
}

TEST(ReportBootstrap, LinesRenderTheReportFromItsTwoArguments) {
  std::vector<std::string> lines;
  for (int i = 0; i < kReportCreationLineCount; ++i) lines.push_back(ReportCreationLine(i, "SalesReport", "monthly sales.jrp"));
  const std::vector<std::string> expected = {
      "var r = new SalesReport();",
      "if (monthlySales.arguments.length == 2) {",
      "   r.startPage = monthlySales.arguments[0];",
      "   r.endPage = monthlySales.arguments[1];",
      "}",
      "r.render();",
  };
  EXPECT_EQ(lines, expected);
  // 6 and -1 lie just outside the valid indices on either side; both must give the empty text.
  EXPECT_EQ(ReportCreationLine(6, "SalesReport", "a.jrp"), "");
  EXPECT_EQ(ReportCreationLine(-1, "SalesReport", "a.jrp"), "");
}

TEST(ReportStatements, LinkEachObjectOnceInWritingOrder) {
  ReportLinks links;
  links.firstPageTemplate = "form.<report>.pageTemplate1";
  links.templates.push_back({"pageTemplate1", "pageTemplate2", {{"pageTemplate1.streamFrame1", "streamSource1"}}});
  // Both templates link a frame to streamSource1, while the empty source of streamFrame2 and the
  // empty next template must write nothing.
  links.templates.push_back({"pageTemplate2", "", {{"pageTemplate2.streamFrame1", "streamSource1"},
                                                   {"pageTemplate2.streamFrame2", ""}}});
  links.sources.push_back({"streamSource1", "customer1"});
  links.sources.push_back({"streamSource2", ""});
  links.sources.push_back({"streamSource3", "orders1"});
  const std::vector<std::string> expected = {
      "this.firstPageTemplate = this.this.pageTemplate1",
      "this.pageTemplate1.nextPageTemplate = this.pageTemplate2",
      "this.pageTemplate1.streamFrame1.streamSource = this.streamSource1",
      "this.pageTemplate2.streamFrame1.streamSource = this.streamSource1",
      // With two page templates the rowsets still come once each.
      "this.streamSource1.rowset = this.customer1.rowset",
      "this.streamSource3.rowset = this.orders1.rowset",
  };
  EXPECT_EQ(ReportTrailingStatements(links), expected);
}

TEST(ReportStatements, AReportWithoutLinksWritesNone) {
  ReportLinks links;
  links.templates.push_back({"pageTemplate1", "", {{"pageTemplate1.streamFrame1", ""}}});
  EXPECT_TRUE(ReportTrailingStatements(links).empty());
}

TEST(ReportStatements, RowsetsAreLinkedAlsoWithoutPageTemplates) {
  ReportLinks links;
  links.sources.push_back({"streamSource1", "customer1"});
  EXPECT_EQ(ReportTrailingStatements(links), std::vector<std::string>{"this.streamSource1.rowset = this.customer1.rowset"});
}

TEST(ReportViewCommand, NamesCannotBreakOutOfTheCommand) {
  const struct {
    const char *text;
    const char *command;
  } cases[] = {
      {"", ""},
      {"select * from customer", "select * from customer"},
      {"SELECT *", "SELECT *"},
      {"SELECT", "Set View To \"SELECT\""},
      {"customer.dbf", "Set View To \"customer.dbf\""},
      {":sales:orders", "Set View To :sales:orders"},
      {"monthly sales.qbe", "Set View To \"monthly sales.qbe\""},
      {"\"my view.qbe\"", "Set View To \"my view.qbe\""},
      // Quotes, a line end and a backslash stay inside the one literal.
      {"a\" ; erase x \"b", "Set View To \"a\\\" ; erase x \\\"b\""},
      {"x.dbf\nquit", "Set View To \"x.dbf\\nquit\""},
      {"c:\\data\\my file.dbf", "Set View To \"c:\\\\data\\\\my file.dbf\""},
      {"x;quit", "Set View To \"x;quit\""},
  };
  // "SELECT *" has exactly 8 characters and passes as a command, while "SELECT" with 6 is quoted
  // as a name. Lower-case select passes too, a leading colon leaves the name unquoted, and quotes
  // already around a name are not doubled.
  for (const auto &c : cases) EXPECT_EQ(ReportViewCommand(c.text), c.command) << c.text;
}

}  // namespace
