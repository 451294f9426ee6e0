// The control registry's lookup by class name: the kinds of object that a
// designer can place from a palette, registered by the modules that make
// them. The procedure service asks it which custom script classes stand on
// a registered control.
#pragma once

#include <cstdint>

#include "platform/win32/gdi/gdi_types.h"

class ISupports;

// What an entry makes when the designer places it: the new object in the
// container (a script object answering the control-container interface)
// at the rectangle drawn or the point dropped at; its script object, held
// by the container's form, or null.
using ControlFactory = ISupports *(*)(ISupports *container, const RECT &rect, POINT point);

// Appends an entry: its class name, its registered kind value (the palette
// image offset, sixteen per kind) and its factory when it has one.
void RegisterControlEntry(const char *className, int32_t kindValue, ControlFactory factory = nullptr);
// Removes the entries of that class name.
void UnregisterControlEntry(const char *className);
// The first entry whose class name equals `className` exactly: its kind
// number (the kind value divided by 16) in `kind`, and true; false when no
// entry matches.
bool ControlKindOfClass(const char *className, int32_t &kind);
// The factory of the first entry of that class name; null without one.
ControlFactory ControlFactoryOfClass(const char *className);
