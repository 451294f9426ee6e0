// The sixteen custom colours of the colour dialog, kept for the whole run in
// the class library's one array that every colour dialog shows: start-up
// reads them from "CustomColors"/"Colors", where they are stored as
// comma-separated numbers, and each colour dialog writes them back.
#pragma once

#include "platform/win32/types.h"

constexpr int kCustomColorCount = 16;

// Reads the setting into the sixteen colours, in order; colours the text
// does not give stay as they were (white at first).
void ReadCustomColors();
// Writes the sixteen colours as decimals joined by ',' to the setting.
void SaveCustomColors();
COLORREF (&CustomColors())[kCustomColorCount];
