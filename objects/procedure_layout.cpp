// Splits a class source file into header, methods and trailer the way the
// compiler sees its lines: braces count only outside strings and comments,
// and "function" starts a method only at the class's own level. Every line
// the user wrote inside a method or after the class is kept as it was
// (blank lines, tabs inside strings, lines of any length), so a file that
// is loaded and written back keeps its methods word for word.
#include "objects/procedure_layout.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/current_directory.h"
#include "foundation/res_string.h"
#include "foundation/setting_keys.h"
#include "objects/class_source_lines.h"
#include "platform/mfc/string.h"

namespace {

constexpr size_t kProcedureIndentLimit = 3;
constexpr size_t kProcedureNameLimit = 32;
constexpr size_t kMarkerCompareLength = 11;
constexpr char kProcedureIndent[] = "   ";
constexpr UINT kBannerTextId = 31730;

bool BeginsWithLayoutMarker(std::string_view text, std::string_view marker) {
  return text.size() >= kMarkerCompareLength &&
         strncasecmp(text.data(), marker.data(), kMarkerCompareLength) == 0;
}

// Tabs of the leading indentation expanded to the code editor's tab size;
// a tab further on (one in a string) stays as it is.
std::string ExpandLeadingTabs(const std::string &line, size_t tabSize) {
  std::string out;
  size_t at = 0;
  for (; at < line.size() && (line[at] == ' ' || line[at] == '\t'); ++at) {
    if (line[at] == ' ')
      out += ' ';
    else
      out.append(tabSize - out.size() % tabSize, ' ');
  }
  return out + line.substr(at);
}

size_t LayoutLeadingBlanks(const std::string &line) {
  size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// What the brace count sees of a line: its braces and the word "function",
// outside strings, "//" comments and "/* */" comments (which may span
// lines), in order.
enum class LayoutToken { Open, Close, Function };
struct LayoutMark {
  LayoutToken token;
  size_t end;  // just past the token
};

class LayoutScanner {
 public:
  std::vector<LayoutMark> Scan(const std::string &line) {
    std::vector<LayoutMark> marks;
    size_t at = 0;
    while (at < line.size()) {
      if (m_inComment) {
        const size_t close = line.find("*/", at);
        if (close == std::string::npos) break;
        m_inComment = false;
        at = close + 2;
        continue;
      }
      const char c = line[at];
      if (c == '/' && at + 1 < line.size() && line[at + 1] == '/') break;
      if (c == '/' && at + 1 < line.size() && line[at + 1] == '*') {
        m_inComment = true;
        at += 2;
      } else if (c == '"' || c == '\'') {
        ++at;
        while (at < line.size() && line[at] != c) at += line[at] == '\\' && at + 1 < line.size() ? 2 : 1;
        ++at;
      } else if (c == '{' || c == '}') {
        marks.push_back({c == '{' ? LayoutToken::Open : LayoutToken::Close, ++at});
      } else if (IsWordCharacter(c)) {
        const size_t start = at;
        while (at < line.size() && IsWordCharacter(line[at])) ++at;
        if (line.compare(start, at - start, "function") == 0) marks.push_back({LayoutToken::Function, at});
      } else {
        ++at;
      }
    }
    return marks;
  }

 private:
  bool m_inComment = false;
};

}  // namespace

void CopyProcedureText(const CProcedure &procedure, std::string &out, bool indent, bool pad) {
  bool lastBlank = true;
  for (const std::string &line : procedure.lines) {
    // A blank line stays blank: no indentation is left at its end.
    if (indent && !line.empty()) out += kProcedureIndent;
    out += line;
    out += "\r\n";
    lastBlank = LayoutLeadingBlanks(line) == line.size();
  }
  if (pad && !procedure.lines.empty() && !lastBlank) out += "\r\n";
}

CProcedureLayout::CProcedureLayout() : m_procedures(kFirstMethod) {}

bool CProcedureLayout::LoadClassSource(const char *fileName, const char *className) {
  if (!FileExists(fileName)) return false;
  const size_t tabSize = static_cast<size_t>(std::clamp(GetScrivEditorTabSize(), 1, 999));
  std::vector<std::string> lines = ReadSourceFileLines(fileName);
  for (std::string &line : lines) line = ExpandLeadingTabs(line, tabSize);
  CProcedure &header = m_procedures[kHeader];
  bool markerMet = false;
  bool classMet = false;
  size_t at = 0;
  while (at < lines.size()) {
    const std::string &line = lines[at++];
    if (!markerMet) {
      if (BeginsWithLayoutMarker(line, kEndHeaderMarker))
        markerMet = true;
      else
        header.lines.push_back(line);
    }
    CString name;
    int32_t custom = 0;
    if (!ParseClassLine(line.c_str(), name, custom, nullptr)) continue;
    m_className = static_cast<const char *>(name);
    m_className = m_className.substr(0, m_className.find('('));
    if (!className || strcasecmp(m_className.c_str(), className) == 0) {
      classMet = true;
      break;
    }
  }
  if (!markerMet && classMet) {
    header.lines.pop_back();  // the class line itself
    DropRegeneratedLines(header.lines);
  }
  ReadBody(lines, at);
  return true;
}

void CProcedureLayout::DropRegeneratedLines(std::vector<std::string> &lines) const {
  // The two command lines of a form, then the banner's three lines.
  auto lastIs = [&](const std::string &text) { return !lines.empty() && lines.back() == text; };
  if (lastIs("f.open();")) lines.pop_back();
  if (!lines.empty() && lines.back().rfind("f = new " + m_className + "(", 0) == 0) lines.pop_back();
  const std::string banner = LoadResourceText(kBannerTextId, 255);
  const size_t n = lines.size();
  if (n >= 3 && lines[n - 1] == "//" && lines[n - 3] == "//" && !banner.empty() &&
      lines[n - 2].rfind(banner, 0) == 0)
    lines.resize(n - 3);
}

void CProcedureLayout::ReadBody(const std::vector<std::string> &lines, size_t first) {
  int depth = 1;
  bool trailerBegun = false;
  bool trailerCollecting = false;
  CProcedure *current = nullptr;  // the method being collected
  size_t indent = 0;
  LayoutScanner scanner;
  for (size_t at = first; at < lines.size(); ++at) {
    const std::string &line = lines[at];
    bool taken = false;
    auto take = [&] {
      if (taken) return;
      taken = true;
      if (trailerCollecting)
        m_procedures[kTrailer].lines.push_back(line);
      else if (current)
        current->lines.push_back(line.substr(std::min(indent, LayoutLeadingBlanks(line))));
    };
    for (const LayoutMark &mark : scanner.Scan(line)) {
      if (mark.token == LayoutToken::Open) {
        ++depth;
      } else if (mark.token == LayoutToken::Close) {
        --depth;
        if (!trailerBegun && depth == 0) {
          // The class ends here; the trailer is what follows this line.
          trailerBegun = true;
          current = nullptr;
          taken = true;
        } else if (!trailerBegun && depth == 1 && current) {
          take();
          current = nullptr;
        }
      } else if (!trailerBegun && depth == 1) {
        CProcedure method;
        const char *cursor = line.c_str() + mark.end;
        char word[kSourceWordSize];
        NextSourceWord(cursor, word, sizeof word);
        method.name.assign(word, std::min(std::strlen(word), kProcedureNameLimit));
        indent = std::min(LayoutLeadingBlanks(line), kProcedureIndentLimit);
        method.lines.push_back(line.substr(indent));
        m_procedures.push_back(std::move(method));
        current = &m_procedures.back();
        taken = true;
      }
    }
    // Blank lines and comments belong to the method or trailer around them.
    if (trailerCollecting || current) take();
    if (trailerBegun) trailerCollecting = true;
  }
  m_bodyClosed = trailerBegun;
}

bool CProcedureLayout::HasMethod(std::string_view name) const {
  for (size_t i = kFirstMethod; i < m_procedures.size(); ++i)
    if (m_procedures[i].name.size() == name.size() &&
        strncasecmp(m_procedures[i].name.data(), name.data(), name.size()) == 0)
      return true;
  return false;
}

void CProcedureLayout::WriteMethodByName(std::string &out, std::string_view name) const {
  out += "\r\n";
  for (size_t i = kFirstMethod; i < m_procedures.size(); ++i) {
    const CProcedure &method = m_procedures[i];
    if (method.name.size() == name.size() && strncasecmp(method.name.data(), name.data(), name.size()) == 0)
      CopyProcedureText(method, out, true, true);
  }
}

void CProcedureLayout::CollectExportedMethods(std::string &out) const {
  for (size_t i = kFirstMethod; i < m_procedures.size(); ++i) {
    std::string copied;
    CopyProcedureText(m_procedures[i], copied, true, true);
    // The third line of the copy, its indentation skipped.
    size_t start = 0;
    for (int line = 0; line < 2 && start != std::string::npos; ++line) {
      start = copied.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || start >= copied.size()) continue;
    while (start < copied.size() && copied[start] == ' ') ++start;
    if (BeginsWithLayoutMarker(std::string_view(copied).substr(start), kExportMarker)) out += copied;
  }
}
