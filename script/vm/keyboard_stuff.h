// Keyboard stuffing: a text whose characters are typed and whose key names
// in braces ("{F2}", "{CTRL-S}", "{13}") are pressed, into the program's
// message queue as if the user had typed them, or straight to one window.
#pragma once

#include "platform/win32/user/user_types.h"

// The characters before each "{" are typed. Braces holding 1 to 16
// characters that name a key (a number, optionally negative, taken as an
// xBase key code; or a key label beginning with a letter and holding no
// blank) press that key; other braces are typed with their content, and an
// opening brace without a closer types the rest. With a window the keys go
// to it at once and the keyboard state is put back if an error passes.
void KeyboardStuff(const char *text, HWND window);
