// Text inside the system is single-byte Windows code page 1252; Linux file
// names, environment values and our own text stores are UTF-8. This is the
// program's one table of that code page: its characters, the conversions at
// the UTF-8 edge and its case rules. The kernel compares names with it, and
// the Windows text functions and the language drivers build their 1252
// tables from it.
#pragma once

#include <string>
#include <string_view>

// The Unicode character of a code-page byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// characters of the same number, as Windows maps them.
char16_t AnsiToUnicode(char c);
// The code-page byte of a Unicode character, -1 when the code page lacks it.
int UnicodeToAnsi(char32_t u);

// Appends one Unicode character as UTF-8.
void AppendUtf8(std::string &out, char32_t u);

// Code page 1252 to UTF-8. The five bytes the code page leaves undefined map to
// the control characters of the same number, as Windows maps them, so every
// byte string survives a round trip.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to code page 1252; a character the code page lacks, or a byte that is
// not valid UTF-8, becomes "?" as in Windows' ANSI file functions.
std::string Utf8ToAnsi(std::string_view utf8);

// Upper and lower case of one code-page character (ASCII, the accented
// letters, and the pairs s/z caron, oe and y diaeresis); other characters
// stay as they are.
char AnsiToUpper(char c);
char AnsiToLower(char c);
std::string AnsiUpper(std::string_view text);
bool AnsiEqualNoCase(std::string_view a, std::string_view b);
// Orders names as the Windows file system lists them: by their upper case.
int AnsiCompareNoCase(std::string_view a, std::string_view b);
