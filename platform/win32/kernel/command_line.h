// Splitting a Windows command line into an argument vector by the rules of
// the Windows C run time, which every program started with CreateProcessA
// applies to its own command line: blanks and tabs separate arguments outside
// double quotes; 2n backslashes before a quote give n backslashes and the
// quote opens or closes a quoted stretch, 2n+1 give n backslashes and a
// literal quote; inside quotes a doubled quote is one literal quote; other
// backslashes are literal. The program name is read more simply: up to the
// next quote when it starts with one, else up to the first blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> SplitCommandLine(std::string_view commandLine);
