// The template merge of character texts: a picture's template of position
// characters laid over a text, as the display of a character value, the
// run time's transform of a text and a memo rendered for a page use it. The
// logical letters are the local yes and no letters of the message table.
#pragma once

#include <string>

// The first occurrence of `code` among the function codes before any "M"
// (what follows "M" is a list of choices, not codes); null when there is
// none or `codes` is null.
const char *FindFunctionCode(char code, const char *codes);

// Rewrites `text` through the template (null or empty: unchanged). "9", "#",
// "A", "N" and "X" (either case) take the next character, "!" takes it upper
// case, "L" and "Y" take a logical letter; any other template character is a
// literal that takes the place of the next character, or with the code "R"
// is inserted without using one. The walk ends at the template's end or at
// a position that needs a character when the text is used up, so a literal
// under "R" still follows the last character.
void ApplyTemplateToText(std::string &text, const char *pictureTemplate, const char *codes);
