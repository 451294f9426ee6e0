// The template merge of character texts over the local yes and no letters.
#include "foundation/picture_template.h"

#include <algorithm>
#include <cstring>

#include "foundation/compiler_messages.h"
#include "foundation/locale.h"

namespace {

bool IsCopyPosition(char c) {
  switch (CharToUpper(c)) {
    case '9': case '#': case 'A': case 'N': case 'X': return true;
    default: return false;
  }
}

bool IsLogicalLetter(char upper) {
  return upper == 'T' || upper == 'F' || upper == YesLetter() || upper == NoLetter();
}

// "L": a logical letter as it is, upper case; anything else a blank.
char LogicalUnderL(char c) {
  const char upper = CharToUpper(c);
  return IsLogicalLetter(upper) ? upper : ' ';
}

// "Y": true and false shown as the local yes and no letters.
char LogicalUnderY(char c) {
  const char upper = CharToUpper(c);
  if (upper == 'T') return YesLetter();
  if (upper == 'F') return NoLetter();
  return IsLogicalLetter(upper) ? upper : ' ';
}

}  // namespace

const char *FindFunctionCode(char code, const char *codes) {
  if (!codes) return nullptr;
  for (const char *c = codes; *c && *c != 'M'; ++c)
    if (*c == code) return c;
  return nullptr;
}

void ApplyTemplateToText(std::string &text, const char *pictureTemplate, const char *codes) {
  if (!pictureTemplate || !*pictureTemplate) return;
  const bool insertLiterals = FindFunctionCode('R', codes) != nullptr;
  std::string result;
  result.reserve(std::max(text.size(), std::strlen(pictureTemplate)));
  size_t next = 0;
  for (const char *t = pictureTemplate; *t; ++t) {
    const bool literal = !IsCopyPosition(*t) && *t != '!' && *t != 'L' && *t != 'Y';
    if (literal && insertLiterals) {
      result += *t;
      continue;
    }
    if (next >= text.size()) break;
    const char c = text[next++];
    if (literal) result += *t;
    else if (*t == '!') result += CharToUpper(c);
    else if (*t == 'L') result += LogicalUnderL(c);
    else if (*t == 'Y') result += LogicalUnderY(c);
    else result += c;
  }
  text = std::move(result);
}
