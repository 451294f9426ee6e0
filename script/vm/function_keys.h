// The texts assigned to the function keys: thirty slots, F1 to F10 at 0 to
// 9, Ctrl+F1 to Ctrl+F10 at 10 to 19, Shift+F1 to Shift+F10 at 20 to 29. When
// such a key is pressed the shell types its text into the program's queue,
// ";" as Enter; start-up gives F1 the text "help;".
#pragma once

#include <string>

constexpr int kFunctionKeySlots = 30;

// Replaces the text of a slot; a slot outside 0 to 29 is ignored.
void SetFunctionKeyText(int slot, const char *text);
// The slot's text, "" when it has none or lies outside the table.
std::string FunctionKeyText(int slot);
// The start-up texts: F1 "help;", F2 to F9 empty; F10 and the Shift and
// Ctrl slots keep theirs.
void LoadDefaultFunctionKeys();
