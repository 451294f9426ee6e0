// The rows of the program-wide property table that many classes share.
#pragma once

#include "objects/class_descriptor.h"

// "className": the object's class name (`IBDispatch` `GetClassName`),
// read-only, in the inspector's group 3.
extern PropertyDescriptor ClassNameRow;
