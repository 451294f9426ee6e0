// The word scanner and the two declaration-line parsers. Words are matched
// against the keyword table exactly, so "Class" or "CLASS" at the start of a
// line is not a declaration: the compiler accepts only the lower-case words.
#include "objects/class_source_lines.h"

#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_exception.h"
#include "script/compiler/keyword_table.h"

#include <strings.h>

namespace {

// NUL has to be among the ends, or the scanner would run past the end of the string.
bool EndsWord(char c) { return c == 0 || c == '\n' || c == ' ' || c == '('; }

// The keyword a word is, or -1.
int32_t KeywordOf(const char *word, int length) { return LookupReservedWord(word, static_cast<size_t>(length)); }

}  // namespace

// A line feed ends a word but is not skipped, so the cursor stays on it and further calls return
// 0; callers take 0 as the end of the line. The size must be above 2, as size - 2 is unsigned.
int NextSourceWord(const char *&cursor, char *buffer, size_t size) {
  while (*cursor == ' ' || *cursor == '(') ++cursor;
  int length = 0;
  while (!EndsWord(*cursor) && static_cast<size_t>(length) < size - 2) buffer[length++] = *cursor++;
  buffer[length] = 0;
  return length;
}

bool ParseClassLine(const char *line, CString &name, int32_t &custom, const char *filter) {
  char word[kSourceWordSize];
  const char *cursor = line;
  int length = NextSourceWord(cursor, word, sizeof word);
  // Leaves before anything is stored, so the caller's name and flag survive a line of another
  // kind. A class line the filter rejects has already overwritten both.
  if (KeywordOf(word, length) != TK_CLASS) return false;
  NextSourceWord(cursor, word, sizeof word);
  name = word;
  custom = 0;
  bool extendsSeen = false;
  bool matches = true;
  while ((length = NextSourceWord(cursor, word, sizeof word)) > 0) {
    const int32_t keyword = KeywordOf(word, length);
    if (keyword == TK_CUSTOM) {
      custom = 1;
    } else if (keyword == TK_EXTENDS) {
      // The base is read here and not by the loop, so a base spelled like a keyword is not taken
      // for one.
      if (NextSourceWord(cursor, word, sizeof word) == 0) break;  // "extends" ends the line
      extendsSeen = true;
      // One base that differs settles it: nothing sets the flag back.
      if (filter && strcasecmp(word, filter) != 0) matches = false;
    }
  }
  return !filter || (extendsSeen && matches);
}

bool ParseFunctionLine(const char *line, CString &name) {
  char word[kSourceWordSize];
  const char *cursor = line;
  const int length = NextSourceWord(cursor, word, sizeof word);
  if (KeywordOf(word, length) != TK_FUNCTION) return false;
  NextSourceWord(cursor, word, sizeof word);
  name = word;
  return true;
}

std::vector<std::string> ReadSourceFileLines(const char *fileName) {
  CFile file;
  CFileException failure;
  const UINT flags = CFile::modeRead | CFile::shareDenyNone;
  std::vector<std::string> lines;
  if (!file.Open(fileName, flags, &failure)) {
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, flags), fileName);
    return lines;
  }
  // The whole file is gathered first, so a line or a CR LF pair that straddles two blocks is not
  // cut.
  std::string bytes;
  try {
    char block[4096];
    for (UINT got; (got = file.Read(block, sizeof block)) > 0;) bytes.append(block, got);
  } catch (CFileException &e) {
    RaiseErrorText(FileErrorToRuntimeError(e.m_cause, flags), fileName);
    return lines;
  }
  // "a\r\n\nb" gives "a", "" and "b". A line feed at the end of the file adds no empty line after
  // it.
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    if (end > start && bytes[end - 1] == '\r') --end;
    lines.emplace_back(bytes, start, end - start);
    start = next;
  }
  return lines;
}
