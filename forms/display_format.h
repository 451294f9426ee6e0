// A script value as a form shows it: laid over a template and passed through
// PICTURE function codes, by the value's class.
#pragma once

#include <string>

struct CVar;

// Flag bit 1: a character value is cut at the width that a function code
// "S" followed by a number gives.
constexpr int kDisplayCutAtScrollWidth = 2;

// The value's display text in `output`. An empty template counts as none.
// Answers the "S" width when the text was cut at it, else 0. The DATE
// format is what it was on every way out; a value of no displayable class
// raises 188 with its type's name.
int FormatValueForDisplay(const char *pictureTemplate, const char *codes, int flags, const CVar &value,
                          std::string &output);
