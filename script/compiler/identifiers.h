// Text utilities on identifiers: whether a text is a valid script identifier,
// the rewriting of any text into one (field names become variable names this
// way), the length of a text without its trailing blanks, and the tests and
// rewriting of names in alias texts.
#pragma once

#include <cstddef>
#include <string>

// The longest identifier `MakeIdentifier` makes.
constexpr size_t kMaxMadeIdentifier = 31;

// A letter, '_' or a byte above 127 first, then letters, digits, '_' or bytes
// above 127; the empty text is not an identifier.
bool IsIdentifier(const char *text);
// Rewrites the text in place: lower case, words after blanks capitalised,
// other characters as '_', at most 31 characters ("My Field" -> "myField").
void MakeIdentifier(std::string &text);
// The length less the trailing blanks.
size_t TrimmedLength(const char *text, size_t length);
// "alias->name": each part trimmed and, when it is not an identifier,
// enclosed in ':' characters; a text without "->" is one part.
std::string NormalizeAliasArrow(const char *text);
// 1 unless the text is one name: an identifier, optionally followed by one
// ".name", and nothing else (no blank before or after it either).
int IsNotSingleName(const char *text);
