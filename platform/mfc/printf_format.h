// The printf formatting that CString::Format offers, with the conventions of
// the Windows run-time library the system was written for: "l" on an integer
// is 32 bits (a Windows long), "I64" is 64 bits and "I32" 32 bits, "I" is
// pointer-sized, "h" on %s and %c means the 8-bit forms, and %p prints the
// address as upper-case hexadecimal digits padded to the pointer's width.
// Each conversion takes its argument with exactly the type the format names,
// so a 32-bit argument is never read as a 64-bit one.
#pragma once

#include <cstdarg>

#include "platform/mfc/string.h"

// The formatted text. A wide-character conversion (%S, %C, %ls, %lc, %ws,
// %wc), %n, an unknown conversion or a format cut short throws
// CInvalidArgException.
CString FormatPrintf(LPCSTR lpszFormat, va_list args);
