// Text utilities on identifiers: whether a text is a valid script identifier,
// the rewriting of any text into one (field names become variable names this
// way), and the length of a text without its trailing blanks.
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
