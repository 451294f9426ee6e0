// The shared text routines. Case changes go through the platform's ANSI
// character tables, as every case change of the run time does.
#include "foundation/text_helpers.h"

#include <cctype>
#include <cstring>

#include "foundation/file_types.h"
#include "foundation/locale.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

// The cast matters: a char above 0x7F is negative where char is signed, and isspace is undefined
// for such values.
bool IsWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// ---- Blanks ----

bool IsBlankString(const char *text) { return *SkipBlanks(text) == '\0'; }

// True when n is zero or less. A NUL is not a blank, so a text shorter than n gives false and is
// not read beyond its end.
bool IsBlankN(const char *text, int n) {
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ') return false;
  return true;
}

// An empty text counts as all digits; a sign, point or blank does not.
bool IsAllDigits(const char *text) {
  for (; *text; ++text)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

const char *SkipBlanks(const char *text) {
  while (*text == ' ') ++text;
  return text;
}

char *SkipBlanks(char *text) {
  while (*text == ' ') ++text;
  return text;
}

// Works in place. A text of blanks only becomes empty with length 0; `length` may be null.
char *TrimTrailingBlanks(char *text, int *length) {
  int n = static_cast<int>(std::strlen(text));
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  if (length) *length = n;
  return text;
}

std::string TrimBlanks(const char *text) {
  std::string trimmed = SkipBlanks(text ? text : "");
  // For an empty text the search gives npos, and npos + 1 wraps to 0, so the erase is still valid.
  trimmed.erase(trimmed.find_last_not_of(' ') + 1);
  return trimmed;
}

// Works in place but returns the first non-blank, which may lie beyond `text`, so callers must use
// the result. Blanks within quotes are kept: `  a   "b  c" ` becomes `a "b  c"`.
char *CollapseBlanks(char *text) {
  TrimTrailingBlanks(text);
  char *start = SkipBlanks(text);
  char *out = start;
  char quote = 0;
  for (const char *in = start; *in; ++in) {
    char c = *in;
    // A backslash and the character after it are copied as a pair, so an escaped quote neither
    // opens nor closes a quoted part.
    if (c == '\\' && in[1]) {
      *out++ = c;
      *out++ = *++in;
      continue;
    }
    if (quote) {
      // Only the quote character that opened the part closes it; the other kind is plain text
      // inside.
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ' ' && in[1] == ' ') {
      continue;  // the last blank of the run is written
    }
    *out++ = c;
  }
  *out = '\0';
  return start;
}

// The buffer needs length + 1 bytes. The NUL is set even when `from` is at or past `length`, which
// cuts a longer text.
void PadWithBlanks(char *text, int length, int from) {
  for (int i = from; i < length; ++i) text[i] = ' ';
  text[length] = '\0';
}

// `index` is the final width, and the buffer needs index + 1 bytes. "42" with width 5 and fill '0'
// moves 3 bytes, NUL included, up by 3 and gives "00042". A text already that wide is left alone.
void RightJustify(char *text, int index, char fill) {
  int n = static_cast<int>(std::strlen(text));
  if (n >= index) return;
  std::memmove(text + index - n, text, n + 1);
  std::memset(text, fill, index - n);
}

void ReplaceLineBreaksWithBlanks(char *text) {
  for (; *text; ++text)
    if (*text == '\r' || *text == '\n') *text = ' ';
}

void ReplaceBlanksWithPlus(char *text) {
  for (; *text; ++text)
    if (*text == ' ') *text = '+';
}

// ---- Bytes ----

void FillBytePairs(void *buffer, uint16_t pair, int count) {
  auto *bytes = static_cast<uint8_t *>(buffer);
  // `count` is in pairs, so 2 * count bytes are written. memcpy lets the buffer start at an odd
  // address.
  for (int i = 0; i < count; ++i) std::memcpy(bytes + 2 * i, &pair, 2);
}

// Both lengths are explicit, so NUL bytes can be searched for and through. An empty pattern, or
// one longer than the buffer, finds nothing.
const char *FindBytes(const char *pattern, int patternLength, const char *buffer, int bufferLength,
                      bool ignoreCase) {
  if (patternLength <= 0) return nullptr;
  for (int at = 0; at + patternLength <= bufferLength; ++at) {
    int i = 0;
    while (i < patternLength && (ignoreCase ? CharToUpper(buffer[at + i]) == CharToUpper(pattern[i])
                                            : buffer[at + i] == pattern[i]))
      ++i;
    if (i == patternLength) return buffer + at;
  }
  return nullptr;
}

// ---- Case ----

void CapitalizeWords(char *destination, const char *source) {
  // Only white space starts a new word: "o'neil-SMITH" becomes "O'neil-smith". Writing never runs
  // ahead of reading, so both pointers may name the same buffer.
  bool wordStart = true;
  for (; *source; ++source, ++destination) {
    char c = *source;
    if (IsWhiteSpace(c)) {
      *destination = c;
      wordStart = true;
    } else {
      *destination = wordStart ? CharToUpper(c) : CharToLower(c);
      wordStart = false;
    }
  }
  *destination = '\0';
}

void CapitalizeCString(CString &text) {
  text.MakeLower();
  // Only the first character of the whole text is raised, so "MY FILE" becomes "My file". An empty
  // string has no character 0 to set.
  if (!text.IsEmpty()) text.SetAt(0, CharToUpper(text[0]));
}

// Each input character is replaced once and the output is not scanned again. Text that is already
// escaped is escaped a second time: "&amp;" becomes "&amp;amp;".
std::string EscapeHtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

// With size "5", "ab cd" becomes "<Font Size=5>a</Font>b <Font Size=5>c</Font>d".
std::string EnlargeInitialLetters(const char *text, const char *size) {
  std::string out;
  bool wordStart = true;
  for (; *text; ++text) {
    if (*text == ' ') {
      wordStart = true;
      out += ' ';
    } else if (wordStart) {
      out += std::string("<Font Size=") + size + ">" + *text + "</Font>";
      wordStart = false;
    } else {
      out += *text;
    }
  }
  return out;
}

// ---- Matching and rewriting ----

bool MatchWildcard(const char *name, const char *pattern) {
  // On a mismatch after a '*', the star takes one more character and the
  // rest of the pattern is tried again.
  const char *star = nullptr;
  // Where in the name the last star's remainder was last tried. For "abcbd" against "a*bd", "bd"
  // fails at "bcbd" and "cbd", then matches at "bd".
  const char *resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      while (*pattern == '*' || *pattern == '?') ++pattern;  // '?' after '*' is absorbed
      if (!*pattern) return true;
      star = pattern;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star;
      name = ++resume;
    } else {
      return false;
    }
  }
  // The name is used up, so what is left may only be a star and what it absorbs: "a*?" matches
  // "a", but "a?" does not.
  while (*pattern == '*')
    while (*pattern == '*' || *pattern == '?') ++pattern;
  return *pattern == '\0';
}

void SplitTrailingKeyword(const char *source, std::string *text, std::string *word) {
  *text = TrimBlanks(source);
  word->clear();
  size_t blank = text->rfind(' ');
  // A single word stays in `text`, even if it is one of the keywords.
  if (blank == std::string::npos) return;
  *word = text->substr(blank + 1);
  for (char &c : *word) c = CharToUpper(c);
  if (*word == "ASC" || *word == "ASCENDING" || *word == "DESC" || *word == "DESCENDING") {
    // Removes the whole run of blanks before the keyword: in "name   desc" the last blank is at 6
    // and the last non-blank before it at 3, so the text is cut at 4.
    text->erase(text->find_last_not_of(' ', blank) + 1);
  } else {
    word->clear();
  }
}

// Outer quotes go first, then a plain name loses its extension. After a leading ':' only the part
// behind the last ':' counts: a file type 0 or 1 extension is dropped, while any other replaces
// the name, so ":a:report.xyz" ends as "Xyz".
void NormalizeFileReference(CString &text) {
  std::string name(text, text.GetLength());
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  size_t dot = name.rfind('.');
  if (!name.empty() && name.front() == ':') {
    name = name.substr(name.rfind(':') + 1);
    // Cutting the prefix moved the characters, so the earlier position no longer holds.
    dot = name.rfind('.');
    if (dot != std::string::npos) {
      std::string extension = name.substr(dot);
      if (AnsiEqualNoCase(extension, GetFileTypeExtension(0)) || AnsiEqualNoCase(extension, GetFileTypeExtension(1)))
        name.erase(dot);
      else if (extension.size() > 1)
        name = extension.substr(1);
    }
  } else if (dot != std::string::npos) {
    name.erase(dot);
  }
  text = CString(name.data(), static_cast<int>(name.size()));
  CapitalizeCString(text);
}
