// Pictures: a clause of function codes (after "@") and a template of
// position characters, split apart, and the template merge of character
// texts that the display of a character value, the run time's transform of
// a text and a memo rendered for a page use. The logical letters are the
// local yes and no letters of the message table.
#pragma once

#include <string>

// The first occurrence of `code` among the function codes before any "M"
// (what follows "M" is a list of choices, not codes); null when there is
// none or `codes` is null.
const char *FindFunctionCode(char code, const char *codes);

// The display width the codes give: the number after "S", 0 without one.
int FunctionWidth(const char *codes);

// A picture clause taken apart.
struct PictureClause {
  bool hasCodes = false;  // false: no function codes at all
  std::string codes;      // upper case up to the "M" list, which keeps its case
  bool hasTemplate = false;
  std::string pictureTemplate;
};
// Splits a picture: `prefixCodes` (at most 254 characters) start the codes;
// a picture beginning with "@" adds the codes up to its first blank, the
// rest after the blanks being the template, or, when an "M" comes first, up
// to its end with no template; any other picture is all template. An "R"
// followed by a blank among the codes ends them, and the text after it goes
// in front of the template with one blank between (253 characters at most).
PictureClause SplitPictureClause(const char *picture, const char *prefixCodes);

// Rewrites `text` through the template (null or empty: unchanged). "9", "#",
// "A", "N" and "X" (either case) take the next character, "!" takes it upper
// case, "L" and "Y" take a logical letter; any other template character is a
// literal that takes the place of the next character, or with the code "R"
// is inserted without using one. The walk ends at the template's end or at
// a position that needs a character when the text is used up, so a literal
// under "R" still follows the last character.
void ApplyTemplateToText(std::string &text, const char *pictureTemplate, const char *codes);
