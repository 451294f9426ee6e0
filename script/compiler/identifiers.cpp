// Identifier tests and rewriting. Characters are bytes of the ANSI code page;
// every byte above 127 counts as a letter.
#include "script/compiler/identifiers.h"

#include <cstring>

#include "foundation/text_helpers.h"
#include "script/compiler/tokenizer.h"

namespace {
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool StartsIdentifier(unsigned char c) { return IsLetter(c) || c == '_' || c > 127; }
bool ContinuesIdentifier(unsigned char c) { return StartsIdentifier(c) || IsDigit(c); }
// Only ASCII letters change case here and in Upper; a letter above 127 keeps the case it has.
char Lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }
char Upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }
}  // namespace

bool IsIdentifier(const char *text) {
  auto *p = reinterpret_cast<const unsigned char *>(text);
  // The empty text fails here on its terminator, which keeps the loop below from stepping past it.
  if (!StartsIdentifier(*p)) return false;
  while (*++p)
    if (!ContinuesIdentifier(*p)) return false;
  return true;
}

void MakeIdentifier(std::string &text) {
  if (text.empty()) return;
  std::string result;
  auto first = static_cast<unsigned char>(Lower(text[0]));
  // An unfit first character is replaced, not kept behind a '_': "1st name" becomes "_stName".
  result += StartsIdentifier(first) ? static_cast<char>(first) : '_';
  bool capitalise = false;  // a blank came since the last letter or digit appended
  for (size_t i = 1; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(Lower(text[i]));
    if (c == ' ') {
      capitalise = true;
    } else if (ContinuesIdentifier(c)) {
      result += capitalise ? Upper(c) : static_cast<char>(c);
      // An underscore leaves the capital pending for the next letter, so "a _b" gives "a_B". The
      // replacement '_' below does the same: "x -y" gives "x_Y".
      if (c != '_') capitalise = false;
    } else {
      result += '_';
    }
  }
  if (result.size() > kMaxMadeIdentifier) result.resize(kMaxMadeIdentifier);
  text = result;
}

size_t TrimmedLength(const char *text, size_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

std::string NormalizeAliasArrow(const char *text) {
  std::string whole = text;
  // Only the first arrow splits the text. In "a->b->c" the second part is "b->c", which is no
  // identifier, so the result is "a->:b->c:".
  size_t arrow = whole.find("->");
  std::string parts[2] = {whole.substr(0, arrow), arrow == std::string::npos ? "" : whole.substr(arrow + 2)};
  std::string out;
  for (int i = 0; i < (arrow == std::string::npos ? 1 : 2); ++i) {
    std::string part = TrimBlanks(parts[i].c_str());
    if (!IsIdentifier(part.c_str())) part = ":" + part + ":";
    if (i > 0) out += "->";
    out += part;
  }
  return out;
}

int IsNotSingleName(const char *text) {
  size_t length = std::strlen(text);
  if (length == 0 || text[0] == ' ' || text[length - 1] == ' ') return 1;
  TokenRecord records[4];
  const char *cursor = text;
  TokenRecord *out = records;
  Tokenize(cursor, out, 4, 0);
  int i = 0;
  // A reserved word such as "if" does not come back as TK_ID and is refused here. "form.title"
  // passes as TK_ID, TK_DOT_ID, TK_EOL, so at most three of the four records are looked at.
  if (records[i].token != TK_ID) return 1;
  ++i;
  if (records[i].token == TK_DOT_ID) ++i;
  return records[i].token == TK_EOL ? 0 : 1;
}
