// The work area an argument designates: a number counted from 1, a letter
// A to J, a text of digits, an alias, "_n" or "SQL_n". Commands, functions
// and opcodes all read area arguments through here, so every form means the
// same area wherever it is written.
#pragma once

#include "foundation/var.h"

#include <cstdint>

// Flags of `ResolveWorkArea`.
constexpr uint32_t kAreaNumber = 1;      // answer the area (from 0), not its table's driver slot
constexpr uint32_t kAreaNoSlot = 2;      // do not look up the driver slot (the area is answered)
constexpr uint32_t kAreaNoRaise = 4;     // answer -1 instead of raising
constexpr uint32_t kAreaBlankIsCurrent = 8;  // a blank argument is the selected area

// The area (or the driver slot of its table) the cell designates. Errors:
// 157 for an area outside the session's areas (the number as text), 34 for
// an area with no table when a slot is asked for, 178 for a text that
// names no area, 157 or 178 with an empty text for a blank argument; 163 for
// an argument that is neither a number nor a text. The null-seen flag keeps
// what it had unless the argument sets it.
int32_t WorkAreaOfArgument(const CVar &cell, uint32_t flags);
// The same for the top of the value stack, which is dropped.
int32_t ResolveWorkArea(uint32_t flags);
// 0 when the name reads as a work area (a letter A to J, "_" or "SQL_" and
// a number from 1 to one past the areas), so it cannot be an alias; any
// other name gives 1 when strict, else whether it is an identifier.
int IsNotWorkAreaAlias(const char *name, bool strict);
