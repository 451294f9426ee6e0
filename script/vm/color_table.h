// The xBase colour table: 256 colours whose indexes are the one-byte colour
// attributes of xBase colour pairs. Entries 0-15 are the 16 basic colours in
// the order of the xBase colour letters with and without "+" (black, navy,
// green, teal, maroon, purple, olive, silver, then the bright ones), 16 and
// 17 the system's button face and button text; every other colour a script
// names gets the next free entry.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

// Entries in use after start-up.
constexpr int kStartupColorCount = 18;

// Fills the table as start-up leaves it: the basic colours, the two system
// colours, nothing else. Start-up calls it once; the table is also in that
// state before the first call.
void InitColorTable();

// The attribute of a colour (its low 24 bits): the first entry that holds
// it, or a new entry. Once 255 entries are used, entry 255 takes every
// further new colour.
uint8_t ColorIndex(COLORREF color);

// The colour of an attribute, and the count of entries in use.
COLORREF ColorTableColor(uint8_t attribute);
int ColorTableCount();
