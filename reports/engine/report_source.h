// The source text a report contributes when it is written back as a report
// file: the bootstrap lines after the class, which make a run of the file
// render it (from and to the pages of its two arguments), and the trailing
// statements that link page templates, stream frames, stream sources and
// rowsets again; also the command a report's view text runs.
#pragma once

#include <string>
#include <vector>

constexpr int kReportCreationLineCount = 6;

// The name under which a report file's arguments are read: the file name
// without its extension, made an identifier unless it is one ("monthly
// sales.jrp" gives monthlySales, "Sales.jrp" Sales).
std::string ReportBootstrapName(const std::string &fileName);
// Bootstrap line `index` (0-5) for a report of the class written to the
// file; the empty text for any other index.
std::string ReportCreationLine(int index, const std::string &className, const std::string &fileName);

// A dotted object reference as the statements write it: a reference that
// runs through the report ("...<report>.x") starts at "this" instead.
std::string ReportObjectPath(const std::string &reference);

// What the trailing statements link, each object by its reference.
struct ReportLinks {
  struct Frame {
    std::string path;
    std::string streamSource;  // empty: not linked
  };
  struct Template {
    std::string path;
    std::string nextPageTemplate;  // empty: not linked
    std::vector<Frame> frames;
  };
  struct Source {
    std::string path;
    std::string rowsetOwner;  // the query holding the rowset; empty: no rowset
  };
  std::string firstPageTemplate;  // empty: not set
  std::vector<Template> templates;
  std::vector<Source> sources;
};

// The statements in writing order: the first page template, each page
// template's next template and frames, then each stream source's rowset.
std::vector<std::string> ReportTrailingStatements(const ReportLinks &links);

// The command that opens a view text: a text of at least 8 characters
// starting with "SELECT " is the command; any other names a view or table
// for SET VIEW TO. The empty text gives no command.
std::string ReportViewCommand(const std::string &text);
