// The checks that the find and locate dialogs run on the text typed for a
// field's value: the text is evaluated as an expression, and a text that is
// no value of the field's kind is turned into a character or date literal.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/user/user_types.h"

// Literal kinds of QuoteSearchValue.
constexpr int kQuoteCharacter = 4;
constexpr int kQuoteDate = 8;

// 6 to 10 characters in which the first of "-", "/" and "." that occurs
// occurs at least twice.
bool LooksLikeDate(const std::string &text);
// Character: double quotes around the text, single ones when it holds a
// double quote, false when it holds both. Date: braces when the text looks
// like a date, else false. The text is left alone on false.
bool QuoteSearchValue(std::string &text, int kind);
// Whether the text is a value of one of the type classes (1 numeric, 2
// logical, 4 character, 8 date, 16 memo). A text that is not, for a
// character, date or memo field, becomes that kind's literal, padded back to
// its length when it shrank. A refusal is shown in the error box over the
// owner.
bool ValidateSearchValue(std::string &text, uint32_t acceptedClasses, HWND owner);
// Trims trailing blanks; a text that does not evaluate, or evaluates to a
// character value, becomes a character literal.
void PrepareSearchValue(std::string &text);
