// Splits a class source file into header, methods and trailer the way the
// compiler's tokeniser sees its lines: braces count only outside strings
// and line comments, and "function" starts a method only while the class is
// open. Blank lines never reach a procedure.
#include "objects/procedure_layout.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "foundation/current_directory.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"
#include "foundation/setting_keys.h"
#include "objects/class_source_lines.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_exception.h"
#include "platform/mfc/string.h"
#include "script/compiler/keyword_table.h"
#include "script/compiler/tokenizer.h"

namespace {

constexpr size_t kProcedureIndentLimit = 3;
constexpr size_t kProcedureNameLimit = 32;
constexpr size_t kMarkerCompareLength = 11;
constexpr int kLayoutTokenCapacity = 640;
constexpr char kProcedureIndent[] = "   ";

bool BeginsWithLayoutMarker(std::string_view text, std::string_view marker) {
  return text.size() >= kMarkerCompareLength &&
         strncasecmp(text.data(), marker.data(), kMarkerCompareLength) == 0;
}

// The file's lines without their line ends, tabs expanded to the code
// editor's tab size.
std::vector<std::string> ReadLayoutLines(const char *fileName) {
  CFile file;
  CFileException failure;
  const UINT flags = CFile::modeRead | CFile::shareDenyNone;
  if (!file.Open(fileName, flags, &failure)) RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, flags), fileName);
  std::string bytes;
  try {
    char block[4096];
    for (UINT got; (got = file.Read(block, sizeof block)) > 0;) bytes.append(block, got);
  } catch (CFileException &e) {
    RaiseErrorText(FileErrorToRuntimeError(e.m_cause, flags), fileName);
  }
  const size_t tabSize = static_cast<size_t>(std::clamp(GetScrivEditorTabSize(), 1, 999));
  std::vector<std::string> lines;
  std::string line;
  for (size_t at = 0; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    } else if (c == '\t') {
      line.append(tabSize, ' ');
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// The line's tokens, the whole line however many it holds.
std::vector<TokenRecord> TokenizeLayoutLine(const std::string &line) {
  std::vector<TokenRecord> tokens;
  TokenRecord records[kLayoutTokenCapacity];
  const char *cursor = line.c_str();
  do {
    TokenRecord *out = records;
    const char *before = cursor;
    Tokenize(cursor, out, kLayoutTokenCapacity, 0);
    for (TokenRecord *record = records; record < out && record->token != TK_EOL; ++record) tokens.push_back(*record);
    if (cursor == before) break;
  } while (*cursor);
  return tokens;
}

bool IsLayoutKeyword(const TokenRecord &record, int32_t token, std::string_view word) {
  return record.token == token && std::string_view(record.text, static_cast<size_t>(record.length)) == word;
}

size_t LayoutLeadingBlanks(const std::string &line) {
  size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

}  // namespace

void CopyProcedureText(const CProcedure &procedure, std::string &out, bool indent, bool pad) {
  bool lastBlank = true;
  for (const std::string &line : procedure.lines) {
    if (indent) out += kProcedureIndent;
    out += line;
    out += "\r\n";
    lastBlank = LayoutLeadingBlanks(line) == line.size();
  }
  if (pad && !procedure.lines.empty() && !lastBlank) out += "\r\n";
}

CProcedureLayout::CProcedureLayout() : m_procedures(kFirstMethod) {}

bool CProcedureLayout::LoadClassSource(const char *fileName, const char *className) {
  if (!FileExists(fileName)) return false;
  const std::vector<std::string> lines = ReadLayoutLines(fileName);
  CProcedure &header = m_procedures[kHeader];
  bool markerMet = false;
  int classLines = 0;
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
    ++classLines;
    m_className = static_cast<const char *>(name);
    m_className = m_className.substr(0, m_className.find('('));
    if (!className || strcasecmp(m_className.c_str(), className) == 0) break;
  }
  if (!markerMet || classLines > 1) header.lines.clear();
  ReadBody(lines, at);
  return true;
}

void CProcedureLayout::ReadBody(const std::vector<std::string> &lines, size_t first) {
  int depth = 1;
  bool trailerBegun = false;
  bool trailerCollecting = false;
  CProcedure *current = nullptr;  // the method being collected
  size_t indent = 0;
  for (size_t at = first; at < lines.size(); ++at) {
    const std::string &line = lines[at];
    const std::vector<TokenRecord> tokens = TokenizeLayoutLine(line);
    bool taken = false;
    auto take = [&] {
      if (taken) return;
      taken = true;
      if (trailerCollecting)
        m_procedures[kTrailer].lines.push_back(line);
      else if (current)
        current->lines.push_back(line.substr(std::min(indent, LayoutLeadingBlanks(line))));
    };
    for (size_t t = 0; t < tokens.size(); ++t) {
      const TokenRecord &token = tokens[t];
      if (token.token == TK_SLASH && token.text[1] == '/') {
        if (trailerCollecting || current) take();
        break;
      }
      if (token.token == TK_LBRACE) {
        ++depth;
      } else if (token.token == TK_RBRACE) {
        --depth;
        if (!trailerBegun && depth == 0) {
          // The class ends here; the trailer is what follows this line.
          trailerBegun = true;
          current = nullptr;
          taken = true;
          continue;
        }
        if (!trailerBegun && depth == 1 && current) {
          take();
          current = nullptr;
          continue;
        }
      } else if (!trailerBegun && IsLayoutKeyword(token, TK_FUNCTION, "function")) {
        CProcedure method;
        const char *cursor = token.text + token.length;
        char word[kSourceWordSize];
        NextSourceWord(cursor, word, sizeof word);
        method.name.assign(word, std::min(std::strlen(word), kProcedureNameLimit));
        indent = std::min(LayoutLeadingBlanks(line), kProcedureIndentLimit);
        method.lines.push_back(line.substr(indent));
        m_procedures.push_back(std::move(method));
        current = &m_procedures.back();
        taken = true;
        continue;
      }
      if (trailerCollecting || current) take();
    }
    if (trailerBegun) trailerCollecting = true;
  }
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
