// The sixteen custom colours of the colour dialog, kept for the whole run:
// start-up reads them from "CustomColors"/"Colors", where they are stored as
// comma-separated numbers.
#pragma once

#include <array>

#include "platform/win32/types.h"

constexpr int kCustomColorCount = 16;

// Reads the setting into the sixteen colours, in order; colours the text
// does not give stay as they were (white at first).
void ReadCustomColors();
std::array<COLORREF, kCustomColorCount> &CustomColors();
