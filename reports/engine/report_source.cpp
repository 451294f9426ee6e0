// Bootstrap lines, trailing link statements and view commands of reports.
#include "reports/engine/report_source.h"

#include <cctype>
#include <string>
#include <strings.h>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/source_string.h"
#include "script/compiler/identifiers.h"

// The extension pointer points into name's own buffer, so the subtraction gives the offset to cut
// at and must come before name changes. What remains is rewritten in place only when it is not
// already an identifier.
std::string ReportBootstrapName(const std::string &fileName) {
  std::string name = fileName;
  const char *extension = FindFileExtension(name.c_str());
  if (extension && *extension) name.erase(static_cast<size_t>(extension - name.c_str()));
  if (!IsIdentifier(name.c_str())) MakeIdentifier(name);
  return name;
}

// Lines run from index 0 to 5, and any other index gives an empty string. The page range is taken
// over only when exactly two arguments were passed.
std::string ReportCreationLine(int index, const std::string &className, const std::string &fileName) {
  const std::string name = ReportBootstrapName(fileName);
  switch (index) {
    case 0: return "var r = new " + className + "();";
    case 1: return "if (" + name + ".arguments.length == 2) {";
    case 2: return "   r.startPage = " + name + ".arguments[0];";
    case 3: return "   r.endPage = " + name + ".arguments[1];";
    case 4: return "}";
    case 5: return "r.render();";
    default: return "";
  }
}

// A reference without the marker comes back unchanged; "<report>.page1" becomes "this.page1".
std::string ReportObjectPath(const std::string &reference) {
  if (reference.find("<report>") == std::string::npos) return reference;
  return "this" + reference.substr(reference.find('>') + 1);
}

// The first page comes first, then each template's next page and its frames' stream sources, and
// the rowset links last. An empty link yields no statement.
std::vector<std::string> ReportTrailingStatements(const ReportLinks &links) {
  const auto path = [](const std::string &reference) { return "this." + ReportObjectPath(reference); };
  std::vector<std::string> statements;
  if (!links.firstPageTemplate.empty())
    statements.push_back("this.firstPageTemplate = " + path(links.firstPageTemplate));
  for (const auto &pageTemplate : links.templates) {
    if (!pageTemplate.nextPageTemplate.empty())
      statements.push_back(path(pageTemplate.path) + ".nextPageTemplate = " + path(pageTemplate.nextPageTemplate));
    for (const auto &frame : pageTemplate.frames)
      if (!frame.streamSource.empty())
        statements.push_back(path(frame.path) + ".streamSource = " + path(frame.streamSource));
  }
  // Each rowset is linked once: repeating the links after every page
  // template only made longer files that reopened nothing new.
  for (const auto &source : links.sources)
    if (!source.rowsetOwner.empty())
      statements.push_back(path(source.path) + ".rowset = " + path(source.rowsetOwner) + ".rowset");
  return statements;
}

std::string ReportViewCommand(const std::string &text) {
  if (text.empty()) return "";
  // Eight characters means at least one after "SELECT ", in either case: "select a" is returned as
  // it stands, while a bare "SELECT " goes to SetViewCommand.
  if (text.size() >= 8 && strncasecmp(text.c_str(), "SELECT ", 7) == 0) return text;
  return SetViewCommand(text);
}
