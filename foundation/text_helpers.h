// Small text routines that many parts of the run time share: blank handling,
// padding and justifying, byte searches, case edits, wildcard matching and
// the rewriting of sort-order texts. Texts are NUL-terminated ANSI;
// "blank" means the space character only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/mfc/string.h"

// ---- Blanks ----
bool IsBlankString(const char *text);          // empty or all blanks
bool IsBlankN(const char *text, int n);        // the first n characters are blanks (true for 0)
bool IsAllDigits(const char *text);            // true for an empty text
const char *SkipBlanks(const char *text);      // the first non-blank character
char *SkipBlanks(char *text);
// Removes trailing blanks in place; the new length goes to `length`.
char *TrimTrailingBlanks(char *text, int *length = nullptr);
// A copy without leading and trailing blanks ("" for null).
std::string TrimBlanks(const char *text);
// In place: trims trailing blanks, then reduces every run of blanks outside
// single- or double-quoted parts to one blank (a backslash makes the next
// character ordinary). Returns the first non-blank character.
char *CollapseBlanks(char *text);
// Blanks from `from` up to `length`, where the text then ends.
void PadWithBlanks(char *text, int length, int from);
// Moves the text so that it ends at `index` (its NUL there) and fills the
// front with `fill`; a text that long or longer stays as it is.
void RightJustify(char *text, int index, char fill);
void ReplaceLineBreaksWithBlanks(char *text);  // every CR and LF
void ReplaceBlanksWithPlus(char *text);

// ---- Bytes ----
// `count` copies of the two bytes of `pair` (in memory order).
void FillBytePairs(void *buffer, uint16_t pair, int count);
// The first occurrence of the pattern in the buffer, null when there is none
// or the pattern is empty; ignoring case compares the bytes upper-cased.
const char *FindBytes(const char *pattern, int patternLength, const char *buffer, int bufferLength,
                      bool ignoreCase);

// ---- Case ----
// The first character of each word upper case, the rest lower; any white
// space separates words and is copied as it is.
void CapitalizeWords(char *destination, const char *source);
// Lower case with the first character upper case.
void CapitalizeCString(CString &text);
// Each blank-separated word's first letter wrapped in
// <Font Size=size>...</Font>.
std::string EnlargeInitialLetters(const char *text, const char *size);

// ---- HTML ----
// The text with the characters that HTML gives a meaning (& < > " ')
// written as entities.
std::string EscapeHtmlText(std::string_view text);

// ---- Matching and rewriting ----
// '?' matches one character, '*' any run (none included; a '?' right after
// it is taken into it); other characters match themselves, case included.
bool MatchWildcard(const char *name, const char *pattern);
// `text` gets the source trimmed on both sides. When it holds a blank, its
// last word upper-cased goes to `word`; when that word is ASC, ASCENDING,
// DESC or DESCENDING the text loses it and the blanks before it, else the
// word is emptied.
void SplitTrailingKeyword(const char *source, std::string *text, std::string *word);
// A file reference as a display name: a text starting with ':' keeps what
// follows its last ':', loses an extension of a table file type (.dbf, .db)
// and is replaced by any other extension (without the dot); any other text
// loses its extension. Enclosing double quotes go first. The result is in
// lower case with its first character upper case.
void NormalizeFileReference(CString &text);
