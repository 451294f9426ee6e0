// The global atom table: strings of up to 255 characters, each with a 16-bit
// number, compared without regard to case and counted by their adds and
// deletes. The table is shared by every process of the user's run directory
// (a shared segment of its own) and lives while any of them uses it; Windows
// keeps it for the whole session. Integer atoms ("#123" or MAKEINTATOM) stand
// for their own number and take no entry.
#pragma once

#include "platform/win32/types.h"

typedef WORD ATOM;

#define MAXINTATOM 0xC000
#define MAKEINTATOM(i) ((LPCSTR)((ULONG_PTR)((WORD)(i))))

// ---- GlobalAddAtomA ----
ATOM GlobalAddAtomA(LPCSTR lpString);
// ---- GlobalFindAtomA ----
ATOM GlobalFindAtomA(LPCSTR lpString);
// ---- GlobalGetAtomNameA ----
UINT GlobalGetAtomNameA(ATOM nAtom, LPSTR lpBuffer, int nSize);
// ---- GlobalDeleteAtom ----
// 0 on success, else the atom given.
ATOM GlobalDeleteAtom(ATOM nAtom);
