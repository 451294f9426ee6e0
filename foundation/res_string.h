// The string loader every subsystem uses: every user-visible text is a
// resource string of the resource library, loaded by its id.
#pragma once

#include <string>

#include "platform/win32/types.h"

// Loads the string into the program's one shared 128-byte buffer and returns
// the buffer; the next call overwrites it. A missing id gives "".
char *LoadResString(UINT id);
// The same, with the application's plain flag passed through: 1 a plain load,
// 0 through the locale's string loader, which loads unchanged as well.
char *LoadResStringEx(UINT id, int plain);
// Loads at most size - 1 characters and a NUL into the caller's buffer;
// returns the length, 0 when the id is missing.
int LoadResText(UINT id, char *buffer, int size);
// The text of the id, at most maxLength characters; "" when it is missing.
std::string LoadResourceText(UINT id, int maxLength);
