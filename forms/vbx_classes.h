// The VBX classes the program knows, each a script class whose constructor
// (`new ClassName(form [, name])`) makes a VBX control on the form, and what
// the form designer's palette asks of them. Nothing registers a class by
// itself: a loader of VBX libraries would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "forms/vbx_control.h"

class CMethodArguments;
class ISupports;

// Adds the class and declares its script constructor "Class::Class" (a
// class of a name already known, in any case, replaces that one in its
// place); the constructor's name id, or -1 when no more classes can be
// added.
int16_t RegisterVbxClass(const char *className, const char *libraryName, HVBXCLASS classValue);
// The palette's walk over the classes; null past the last.
const VbxClassRecord *FirstVbxClass();
const VbxClassRecord *NextVbxClass();
const VbxClassRecord *CurrentVbxClass();
// Class n's palette bitmap from its library; null when it has none.
HBITMAP VbxPaletteBitmap(size_t n);
// A control of the class on the form the arguments name (58 "1" without
// arguments, 59 "2" with more than two); its script object.
ISupports *NewVbxControl(const VbxClassRecord &cls, const CMethodArguments &arguments);
