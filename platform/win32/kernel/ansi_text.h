// Text inside the system is single-byte Windows code page 1252; Linux file
// names, environment values and our own text stores are UTF-8. These are the
// conversions at that edge, and the code page's case rules that the kernel
// layer uses to compare names without regard to case.
#pragma once

#include <string>
#include <string_view>

// Code page 1252 to UTF-8. The five bytes the code page leaves undefined map to
// the control characters of the same number, as Windows maps them, so every
// byte string survives a round trip.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to code page 1252; a character the code page lacks, or a byte that is
// not valid UTF-8, becomes "?" as in Windows' ANSI file functions.
std::string Utf8ToAnsi(std::string_view utf8);

// Upper case of one code-page character (ASCII and the accented letters).
char AnsiToUpper(char c);
std::string AnsiUpper(std::string_view text);
bool AnsiEqualNoCase(std::string_view a, std::string_view b);
// Orders names as the Windows file system lists them: by their upper case.
int AnsiCompareNoCase(std::string_view a, std::string_view b);
