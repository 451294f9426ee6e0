// The control registry's lookup by class name: the kinds of object that a
// designer can place from a palette, registered by the modules that make
// them. The procedure service asks it which custom script classes stand on
// a registered control.
#pragma once

#include <cstdint>

// Appends an entry: its class name and its registered kind value (the
// palette image offset, sixteen per kind).
void RegisterControlEntry(const char *className, int32_t kindValue);
// Removes the entries of that class name.
void UnregisterControlEntry(const char *className);
// The first entry whose class name equals `className` exactly: its kind
// number (the kind value divided by 16) in `kind`, and true; false when no
// entry matches.
bool ControlKindOfClass(const char *className, int32_t &kind);
