// The template merge of character texts over the local yes and no letters.
#include "foundation/picture_template.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/compiler_messages.h"
#include "foundation/locale.h"

namespace {

// Lower case letters count too, since the test is on the upper case form; "!", "L" and "Y" are
// matched exactly in ApplyTemplateToText, so a lower case "y" there is a literal.
bool IsCopyPosition(char c) {
  switch (CharToUpper(c)) {
    case '9': case '#': case 'A': case 'N': case 'X': return true;
    default: return false;
  }
}

// Expects a letter already in upper case; a lower case one would not match "T" or "F".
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

// The search stops at "M", because what follows is a list of choices, not codes: in "ZM Yes,No" a
// search for "Y" finds nothing. The match is exact, so codes must already be in upper case, as
// SplitPictureClause leaves them.
const char *FindFunctionCode(char code, const char *codes) {
  if (!codes) return nullptr;
  for (const char *c = codes; *c && *c != 'M'; ++c)
    if (*c == code) return c;
  return nullptr;
}

int FunctionWidth(const char *codes) {
  const char *s = FindFunctionCode('S', codes);
  // atoi stops at the first non-digit, so "!S12T" gives 12, and an "S" without digits gives 0.
  return s ? std::atoi(s + 1) : 0;
}

PictureClause SplitPictureClause(const char *picture, const char *prefixCodes) {
  constexpr size_t kCodesLimit = 254;
  constexpr size_t kTemplateLimit = 253;
  PictureClause clause;
  clause.codes = prefixCodes ? std::string(prefixCodes).substr(0, kCodesLimit) : "";
  const std::string text = picture ? picture : "";
  if (!text.empty() && text[0] == '@') {
    const size_t blank = text.find(' ');
    const size_t list = text.find_first_of("Mm");
    // An "M" before the first blank makes the whole rest codes, since blanks may belong to its
    // choices. Without a blank, npos compares greater than any position, so the test still holds.
    if (list != std::string::npos && list < blank) {
      clause.codes += text.substr(1);
    } else {
      clause.codes += text.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
      const size_t rest = blank == std::string::npos ? std::string::npos : text.find_first_not_of(' ', blank);
      if (rest != std::string::npos) {
        clause.hasTemplate = true;
        clause.pictureTemplate = text.substr(rest);
      }
    }
    clause.codes.resize(std::min(clause.codes.size(), kCodesLimit));
  } else if (!text.empty()) {
    clause.hasTemplate = true;
    clause.pictureTemplate = text;
  }
  if (clause.codes.empty()) return clause;
  clause.hasCodes = true;
  const size_t list = clause.codes.find_first_of("Mm");
  // Stops after the "M", so the choices keep their case; without one, npos lets the loop cover all
  // codes.
  for (size_t i = 0; i < clause.codes.size() && i <= list; ++i) clause.codes[i] = CharToUpper(clause.codes[i]);
  const size_t r = clause.codes.find("R ");
  // An "R " inside the choices after "M" must not be split. Otherwise the text behind it goes in
  // front of the template: codes "R (" with "999" become "R" and "( 999".
  if (r != std::string::npos && r < clause.codes.find('M')) {
    std::string front = clause.codes.substr(r + 2);
    if (clause.hasTemplate) front += " " + clause.pictureTemplate;
    clause.pictureTemplate = front.substr(0, kTemplateLimit);
    clause.hasTemplate = true;
    clause.codes.resize(r + 1);
  }
  return clause;
}

void ApplyTemplateToText(std::string &text, const char *pictureTemplate, const char *codes) {
  if (!pictureTemplate || !*pictureTemplate) return;
  const bool insertLiterals = FindFunctionCode('R', codes) != nullptr;
  std::string result;
  result.reserve(std::max(text.size(), std::strlen(pictureTemplate)));
  size_t next = 0;
  for (const char *t = pictureTemplate; *t; ++t) {
    const bool literal = !IsCopyPosition(*t) && *t != '!' && *t != 'L' && *t != 'Y';
    // Under "R" a literal uses up no text: "1234567" through "999-9999" gives "123-4567". Without
    // it the "-" replaces the "4", giving "123-567".
    if (literal && insertLiterals) {
      result += *t;
      continue;
    }
    // The result ends with the text, and text beyond the template's last position is dropped.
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
