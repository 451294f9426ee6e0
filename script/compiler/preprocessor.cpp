// CPreProcessor: the macro tables, the line loop with comments, directives
// and conditions, macro expansion, and included files.
#include "script/compiler/preprocessor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/home_directory.h"
#include "foundation/locale.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/scratch_files.h"
#include "foundation/text_file_stream.h"
#include "foundation/text_helpers.h"
#include "platform/win32/kernel/file_management.h"
#include "script/compiler/compile_error.h"
#include "foundation/error_mappings.h"
#include "script/compiler/identifiers.h"
#include "script/compiler/native_stack.h"
#include "script/compiler/parser.h"
#include "foundation/interpreter_exceptions.h"

namespace {

constexpr uint32_t kFirstAreaSize = 0x10000;
constexpr uint32_t kSmallestAreaSize = 512;
constexpr unsigned kHashSize = 113;
constexpr uint16_t kNoRecord = 0xFFFF;
constexpr int kMaxConditions = 100;
// The longest line, read or after expansion.
constexpr size_t kMaxLine = 4096;
constexpr int kMaxPasses = 21;
constexpr size_t kMaxMacroName = 254;
// Native stack an include must leave: room for one more level of includes
// and the file calls below it, with the sanitizers' larger frames.
constexpr size_t kIncludeStackReserve = 64 * 1024;
// Files open inside one another at most: a file that includes itself ends
// here at once rather than when the native stack runs short.
constexpr int kMaxIncludeDepth = 32;

constexpr UINT kReadShareDenyNone = 0x40;
constexpr UINT kCreateExclusive = 0x1012;

// Letters, digits, '_', '~' and bytes above 127 make up the words that may
// name macros.
bool IsWordChar(char c) {
  auto u = (unsigned char)c;
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '~' ||
         u > 127;
}

size_t SkipBlanks(const char *text, size_t i) {
  while (text[i] == ' ') ++i;
  return i;
}

unsigned HashName(const char *name, size_t length) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i) h = h * 4 + (uint32_t)(int32_t)(signed char)name[i];
  return h % kHashSize;
}

// The end of the quoted string that starts at `i` (past its closing quote,
// or the end of the text); a backslash protects the next character.
size_t SkipQuoted(const std::string &text, size_t i) {
  char quote = text[i++];
  while (i < text.size() && text[i] != quote) i += text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
  return i < text.size() ? i + 1 : i;
}

bool EqualsNoCase(const std::string &a, const std::string &b) { return CompareStringsNoCase(a.c_str(), b.c_str()) == 0; }

// The parameter names of a record's name "NAME(a, b)".
std::vector<std::string> ParametersOf(const char *recordName) {
  std::vector<std::string> names;
  const char *open = std::strchr(recordName, '(');
  if (!open) return names;
  std::string list(open + 1);
  size_t close = list.find(')');
  if (close != std::string::npos) list.resize(close);
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    std::string name =
        TrimBlanks(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start).c_str());
    if (!name.empty()) names.push_back(name);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

// A temporary file of the preprocessor that goes when it is done with,
// unless "PREKEEP" asked to keep it.
class ScratchFile {
 public:
  ScratchFile(CString &name, bool keep) : m_name(name), m_keep(keep) {}
  ~ScratchFile() {
    if (!m_keep && !m_name.IsEmpty()) DeleteFileA(m_name);
  }
  ScratchFile(const ScratchFile &) = delete;
  ScratchFile &operator=(const ScratchFile &) = delete;

 private:
  CString &m_name;
  bool m_keep;
};

}  // namespace

// ---- Construction ----

CPreProcessor::CPreProcessor()
    : m_maxNameLength(kDefaultMaxNameLength), m_savedCoverage(GetRuntimeSettings().coverage) {
  std::memset(m_hash, 0xFF, sizeof m_hash);
}

CPreProcessor::~CPreProcessor() {
  GetRuntimeSettings().coverage = m_savedCoverage;
  if (!m_keep && !m_tempName.IsEmpty()) DeleteFileA(m_tempName);
}

// ---- Tables ----

const char *CPreProcessor::Macro::Name(const CPreProcessor &pp) const { return pp.m_definitions.get() + record; }

const char *CPreProcessor::Macro::Text(const CPreProcessor &pp) const {
  const char *name = Name(pp);
  uint32_t offset;
  std::memcpy(&offset, name + std::strlen(name) + 1 + 4, 4);
  return pp.m_replacements.get() + offset;
}

void CPreProcessor::PrepareTables(const std::vector<std::string> *definitions) {
  for (uint32_t size = kFirstAreaSize;; size /= 2) {
    if (size < kSmallestAreaSize) Error(107);
    m_definitions.reset(new (std::nothrow) char[size]);
    m_replacements.reset(new (std::nothrow) char[size]);
    if (m_definitions && m_replacements) {
      m_areaSize = size;
      break;
    }
  }
  m_definitionsUsed = m_replacementsUsed = 0;
  std::memset(m_hash, 0xFF, sizeof m_hash);
  Define("__velmora__ 1");
  if (definitions)
    for (const std::string &definition : *definitions) Define(definition.c_str());
}

bool CPreProcessor::Lookup(const char *name, size_t length, Macro &found) const {
  if (!m_definitions) return false;
  for (uint32_t record = m_hash[HashName(name, length)]; record != kNoRecord;) {
    const char *recordName = m_definitions.get() + record;
    if (std::strncmp(recordName, name, length) == 0 && (recordName[length] == 0 || recordName[length] == '(')) {
      found.record = record;
      return true;
    }
    std::memcpy(&record, recordName + std::strlen(recordName) + 1, 4);
  }
  return false;
}

void CPreProcessor::Define(const char *text) {
  size_t i = SkipBlanks(text, 0);
  size_t nameStart = i;
  while (text[i] && text[i] != ' ' && text[i] != '(') ++i;
  std::string name(text + nameStart, i - nameStart);
  if (!IsIdentifier(name.c_str())) Error(321, name.c_str());
  // A parameter list directly after the name belongs to the record's name.
  if (text[i] == '(') {
    const char *close = std::strchr(text + i, ')');
    if (!close) Error(62, name.c_str());
    i = (size_t)(close - text) + 1;
  }
  std::string recordName(text + nameStart, i - nameStart);
  std::string replacement = TrimBlanks(text + SkipBlanks(text, i));
  Expand(replacement);

  Macro existing;
  if (Lookup(name.c_str(), name.size(), existing)) {
    if (replacement != existing.Text(*this)) Error(298, name.c_str());
    return;
  }
  uint32_t recordSize = (uint32_t)recordName.size() + 1 + 8;
  uint32_t textSize = (uint32_t)replacement.size() + 1;
  if (m_definitionsUsed + recordSize > m_areaSize || m_replacementsUsed + textSize > m_areaSize) Error(107);
  unsigned chain = HashName(name.c_str(), name.size());
  char *record = m_definitions.get() + m_definitionsUsed;
  std::memcpy(record, recordName.c_str(), recordName.size() + 1);
  uint32_t link = m_hash[chain];
  std::memcpy(record + recordName.size() + 1, &link, 4);
  std::memcpy(record + recordName.size() + 5, &m_replacementsUsed, 4);
  std::memcpy(m_replacements.get() + m_replacementsUsed, replacement.c_str(), textSize);
  m_hash[chain] = (uint16_t)m_definitionsUsed;
  m_definitionsUsed += recordSize;
  m_replacementsUsed += textSize;
  m_expand = true;
}

// The record stays, its name made of '$' characters that no word matches.
void CPreProcessor::Undefine(const char *name) {
  Macro macro;
  if (!Lookup(name, std::strlen(name), macro)) return;
  char *recordName = m_definitions.get() + macro.record;
  std::memset(recordName, '$', std::strlen(recordName));
}

// ---- Expansion ----

void CPreProcessor::Expand(std::string &text) const {
  if (!m_expand) return;
  for (int pass = 0; pass < kMaxPasses && ExpandPass(text); ++pass) {
  }
}

bool CPreProcessor::ExpandPass(std::string &text) const {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      size_t end = SkipQuoted(text, i);
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    if (!IsWordChar(c)) {
      out += c;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    Macro macro;
    if (end - i > kMaxMacroName || !Lookup(text.c_str() + i, end - i, macro)) {
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    // A macro with parameters takes the argument list that follows it; any
    // other macro stands for its text alone, and a list after it stays.
    size_t open = SkipBlanks(text.c_str(), end);
    if (!std::strchr(macro.Name(*this), '(') || open >= text.size() || text[open] != '(') {
      out += macro.Text(*this);
      i = end;
      continue;
    }
    std::vector<std::string> arguments;
    std::string argument;
    int depth = 0;
    size_t k = open + 1;
    bool closed = false;
    while (k < text.size()) {
      char a = text[k];
      if (a == '"' || a == '\'') {
        size_t quoted = SkipQuoted(text, k);
        argument.append(text, k, quoted - k);
        k = quoted;
        continue;
      }
      if (a == '[') {
        size_t close = text.find(']', k);
        size_t after = close == std::string::npos ? text.size() : close + 1;
        argument.append(text, k, after - k);
        k = after;
        continue;
      }
      if (depth == 0 && (a == ',' || a == ')')) {
        arguments.push_back(argument);
        argument.clear();
        ++k;
        if (a == ')') {
          closed = true;
          break;
        }
        continue;
      }
      if (a == '(') ++depth;
      if (a == ')') --depth;
      argument += a;
      ++k;
    }
    std::string name(text, i, end - i);
    if (!closed) Error(62, name.c_str());
    if (arguments.size() < ParametersOf(macro.Name(*this)).size()) Error(117, name.c_str());
    out += Substitute(macro, arguments);
    i = k;
  }
  if (out.size() > kMaxLine) Error(229);
  bool changed = out != text;
  text = std::move(out);
  return changed;
}

// Every whole word of the macro's text that names a parameter (without
// regard to case) is replaced by the argument in the same position, all in
// one walk over the text, so that an argument is never searched again.
std::string CPreProcessor::Substitute(const Macro &macro, const std::vector<std::string> &arguments) const {
  std::vector<std::string> parameters = ParametersOf(macro.Name(*this));
  std::string text = macro.Text(*this);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsWordChar(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    std::string word(text, i, end - i);
    size_t p = 0;
    while (p < parameters.size() && !EqualsNoCase(parameters[p], word)) ++p;
    out += p < parameters.size() ? arguments[p] : word;
    i = end;
  }
  if (out.size() > kMaxLine) Error(229);
  return out;
}

// ---- Conditions ----

void CPreProcessor::PushCondition(bool value) {
  if (m_level + 1 >= kMaxConditions) Error(227);
  uint8_t state = !Active() ? 2 : value ? 1 : 0;
  m_conditions[++m_level] = state;
}

// "#if name op value": the macro's text against the value, as numbers when
// both begin with a digit (equal within 1e-7), else as texts without regard
// to case. A macro that does not exist gives false.
bool CPreProcessor::EvaluateIf(const char *text) {
  size_t i = SkipBlanks(text, 0);
  size_t nameEnd = i;
  while (IsWordChar(text[nameEnd])) ++nameEnd;
  size_t opStart = SkipBlanks(text, nameEnd), opEnd = opStart;
  while (text[opEnd] == '=' || text[opEnd] == '<' || text[opEnd] == '>') ++opEnd;
  std::string op(text + opStart, opEnd - opStart);
  if (nameEnd == i || !(op == "=" || op == "==" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">="))
    Error(63, text);
  Macro macro;
  if (!Lookup(text + i, nameEnd - i, macro)) return false;
  std::string left = macro.Text(*this);
  std::string right = TrimBlanks(text + opEnd);
  int order;
  auto isDigit = [](const std::string &s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; };
  if (isDigit(left) && isDigit(right)) {
    double a = std::strtod(left.c_str(), nullptr), b = std::strtod(right.c_str(), nullptr);
    order = (a - b <= 1e-7 && b - a <= 1e-7) ? 0 : a < b ? -1 : 1;
  } else {
    order = CompareStringsNoCase(left.c_str(), right.c_str());
  }
  if (op == "=" || op == "==") return order == 0;
  if (op == "<>") return order != 0;
  if (op == "<") return order < 0;
  if (op == "<=") return order <= 0;
  if (op == ">") return order > 0;
  return order >= 0;
}

// ---- Lines ----

const char *CPreProcessor::PreprocessFile(const char *sourceName, const std::vector<std::string> *definitions) {
  PrepareTables(definitions);
  PreprocessInto(sourceName, m_tempName);
  return m_tempName;
}

void CPreProcessor::PreprocessInto(const char *sourceName, CString &tempName) {
  std::unique_ptr<ITextFileStream> source = NewSourceTextFileStream();
  CFileException e;
  if (!source->Open(sourceName, kReadShareDenyNone, &e)) Error(FileErrorToRuntimeError(e.m_cause, 0), sourceName);

  // The temporary file is created at once, exclusively, before it is
  // opened for writing: no other file can be taken for it.
  std::string name;
  if (!MakeScratchFileName(&name, nullptr)) Error(1, TemporaryDirectory().c_str());
  tempName = name.c_str();
  std::unique_ptr<ITextFileStream> output = NewTextFileStream(TRUE);
  if (!output->Open(tempName, kCreateExclusive, &e)) Error(FileErrorToRuntimeError(e.m_cause, kCreateExclusive), tempName);

  m_debug = GetEnvironmentValue("PREDEBUG") != nullptr;
  m_noLines = GetEnvironmentValue("PRENOLINE") != nullptr;
  m_keep = GetEnvironmentValue("PREKEEP") != nullptr;

  ProcessStream(*source, *output);
  output->Close();
  source->Close();
}

void CPreProcessor::WriteLineEnd(ITextFileStream &output, LONG line) const {
  output.Write("\r\n", 2);
  if (m_noLines) return;
  char marker[3] = {0x01, (char)(line & 0xFF), (char)((line >> 8) & 0xFF)};
  output.Write(marker, 3);
}

void CPreProcessor::ProcessStream(ITextFileStream &source, ITextFileStream &output) {
  int startLevel = m_level;
  LONG lineDelta = 0;  // the output's line number less the source's
  LONG nextDelta = 0;   // the same from the next line on (#line sets it)
  std::vector<char> buffer(kMaxLine + 1);  // on the heap: includes recurse through here
  for (;;) {
    source.ReadLine(buffer.data(), (UINT)buffer.size());
    if (source.IsEof()) break;
    std::string line(buffer.data());
    RemoveComments(line, source);
    SetCurrentCompileLine(source.GetLineNumber());
    try {
      if (!Directive(line, source, output, lineDelta, nextDelta) && Active() && !line.empty()) {
        if (line[0] != '*') Expand(line);
        output.WriteString(line.c_str());
      }
    } catch (CEndIntExecException &e) {
      // An error whose report came back (logged by the compile status, or
      // answered in the dialog): the line gives no output, the next one is
      // read.
      if (e.m_code != kEndExecNestedCompileError) throw;
    }
    ++m_linesDone;
    if (m_debug) ShowCount();
    if (!source.IsEof()) WriteLineEnd(output, source.GetLineNumber() + lineDelta);
    lineDelta = nextDelta;
  }
  if (m_debug) ShowCount();
  if (m_level != startLevel) Error(228);
}

// Outside quoted strings: "//" ends the line, "/* ... */" becomes one blank.
// A block comment that the line does not close takes the following source
// lines with it, which then give no output lines of their own.
void CPreProcessor::RemoveComments(std::string &line, ITextFileStream &source) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"' || c == '\'') {
      i = SkipQuoted(line, i);
      continue;
    }
    if (c != '/' || i + 1 >= line.size() || (line[i + 1] != '/' && line[i + 1] != '*')) {
      ++i;
      continue;
    }
    if (line[i + 1] == '/') {
      line.resize(i);
      return;
    }
    std::string rest = line.substr(i + 2);
    size_t close;
    std::vector<char> buffer(kMaxLine + 1);
    while ((close = rest.find("*/")) == std::string::npos) {
      source.ReadLine(buffer.data(), (UINT)buffer.size());
      if (source.IsEof()) {
        close = rest.size();  // the comment runs to the end of the text
        rest += "*/";
        break;
      }
      rest = buffer.data();
    }
    line = line.substr(0, i) + " " + rest.substr(close + 2);
    ++i;
  }
}

bool CPreProcessor::Directive(const std::string &line, ITextFileStream &source, ITextFileStream &output,
                              LONG lineDelta, LONG &nextDelta) {
  const char *text = line.c_str();
  size_t i = SkipBlanks(text, 0);
  if (text[i] != '#') return false;
  i = SkipBlanks(text, i + 1);
  size_t end = i;
  while (IsWordChar(text[end])) ++end;
  std::string keyword(text + i, end - i);
  const char *rest = text + SkipBlanks(text, end);
  auto is = [&](const char *name) { return EqualsNoCase(keyword, name); };

  if (is("ifdef") || is("ifndef")) {
    size_t n = 0;
    while (IsWordChar(rest[n])) ++n;
    Macro macro;
    bool exists = n > 0 && Lookup(rest, n, macro);
    PushCondition(is("ifdef") ? exists : !exists);
  } else if (is("if")) {
    PushCondition(Active() && EvaluateIf(rest));
  } else if (is("else")) {
    if (m_level < 0) Error(225);
    if (m_conditions[m_level] != 2) m_conditions[m_level] ^= 1;
  } else if (is("endif")) {
    if (m_level < 0) Error(226);
    --m_level;
  } else if (is("define") || is("undef") || is("line") || is("include") || is("pragma")) {
    if (!Active()) return true;
    if (is("define")) {
      Define(rest);
    } else if (is("undef")) {
      size_t n = 0;
      while (IsWordChar(rest[n])) ++n;
      Undefine(std::string(rest, n).c_str());
    } else if (is("line")) {
      char *numberEnd;
      long number = std::strtol(rest, &numberEnd, 10);
      if (numberEnd == rest) Error(63, text);
      // The next source line counts as the number given.
      nextDelta = (LONG)number - (source.GetLineNumber() + 1);
    } else if (is("include")) {
      Include(rest, output, source.GetLineNumber() + lineDelta);
    } else {
      Pragma(rest);
    }
  } else {
    return false;
  }
  return true;
}

void CPreProcessor::Pragma(const char *text) {
  std::string compact;
  for (const char *p = text; *p; ++p)
    if (*p != ' ') compact += *p;
  if (EqualsNoCase(compact, "maxid(on)")) {
    m_maxNameLength = 32;
  } else if (EqualsNoCase(compact, "maxid(off)")) {
    m_maxNameLength = 10;
  } else if (EqualsNoCase(compact, "coverage(on)")) {
    GetRuntimeSettings().coverage = true;
  } else if (EqualsNoCase(compact, "coverage(off)")) {
    GetRuntimeSettings().coverage = false;
  } else if (CompareStringsNoCaseN(text, "message(", 8) == 0) {
    std::string message = TrimBlanks(text + 8);
    if (!message.empty() && message.back() == ')') {
      message.pop_back();
      Message(message.c_str());
    }
  }
}

bool FindIncludeFile(const std::string &name, std::string &found) {
  const char *lastSeparator = std::max(std::strrchr(name.c_str(), '\\'), std::strrchr(name.c_str(), '/'));
  const char *fileName = lastSeparator ? lastSeparator + 1 : name.c_str();
  bool hasDirectory = lastSeparator || name.find(':') != std::string::npos;
  bool hasExtension = std::strchr(fileName, '.') != nullptr;

  std::vector<std::string> candidates{name};
  if (!hasExtension) candidates.push_back(name + ".h");
  if (!hasDirectory) {
    std::vector<std::string> names = candidates;
    if (const char *home = GetHomeDirectory(); *home)
      for (const std::string &n : names) candidates.push_back(std::string(home) + "include\\" + n);
    if (const char *folder = GetEnvironmentValue("INCLUDE")) {
      std::string include = folder;
      for (const std::string &n : names)
        if (include.size() + n.size() <= MAX_PATH - 1) candidates.push_back(include + n);
    }
  }
  for (const std::string &candidate : candidates) {
    DWORD attributes = GetFileAttributesA(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      found = candidate;
      return true;
    }
  }
  return false;
}

// The file is found by FindIncludeFile. It is preprocessed into a temporary file
// of its own with the same macros and conditions, whose lines are then
// copied into the output, each marked with the #include line's number.
void CPreProcessor::Include(const char *text, ITextFileStream &output, LONG line) {
  std::string name;
  if (*text == '"' || *text == '<') {
    const char *close = std::strchr(text + 1, *text == '"' ? '"' : '>');
    name.assign(text + 1, close ? (size_t)(close - text - 1) : std::strlen(text + 1));
  } else {
    name.assign(text, std::strcspn(text, " "));
  }
  std::string found;
  if (!FindIncludeFile(name, found)) Error(230, name.c_str());
  if (NativeStackRemaining() < kIncludeStackReserve || m_includeDepth >= kMaxIncludeDepth) Error(327, name.c_str());

  CString included;
  ScratchFile scratch(included, m_keep);
  ++m_includeDepth;
  try {
    PreprocessInto(found.c_str(), included);
  } catch (...) {
    --m_includeDepth;
    throw;
  }
  --m_includeDepth;
  std::unique_ptr<ITextFileStream> copy = NewSourceTextFileStream();
  CFileException e;
  if (!copy->Open(included, kReadShareDenyNone, &e)) Error(FileErrorToRuntimeError(e.m_cause, 0), included);
  std::vector<char> buffer(kMaxLine + 1);
  for (;;) {
    copy->ReadSourceLine(buffer.data(), (UINT)buffer.size());
    if (copy->IsEof() && !buffer[0]) break;
    output.WriteString(buffer.data());
    WriteLineEnd(output, line);
    if (copy->IsEof()) break;
  }
  copy->Close();
}

// ---- Output ----

// As a compile error: the line is recorded as the error's line. The nested
// and silent compiles, which a compile error treats otherwise, compile text
// that is never preprocessed.
void CPreProcessor::Error(int number, const char *text) const { RaiseCompileError(number, text); }

// "#pragma message(...)": a new line and the text on the output.
void CPreProcessor::Message(const char *text) const {
  RuntimeHost().EndOutputLine();
  RuntimeHost().OutputText(text, 0, 0);
}

// "PREDEBUG": the running count on the status line.
void CPreProcessor::ShowCount() const {
  char text[64];
  std::snprintf(text, sizeof text, "%ld lines preprocessed.", m_linesDone);
  RuntimeHost().SetStatusPromptText(text, true);
}
