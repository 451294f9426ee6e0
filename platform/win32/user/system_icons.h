// The system's own icons, drawn by the window layer itself: the four that
// message boxes show beside their text.
#pragma once

#include "platform/win32/user/user_types.h"

// The icon of IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION or IDI_ASTERISK (made
// once, shared for the life of the process); null for any other id.
HICON StandardIcon(ULONG_PTR id);
