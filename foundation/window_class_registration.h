// Registration of the program's own window classes: a class registered
// again with another window procedure replaces the old one.
#pragma once

#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_class.h"

// Registers the class; when one of that name exists with another window
// procedure it is unregistered first, and one with the same procedure stays
// as it is. FALSE when the registration failed.
BOOL RegisterWindowClass(const WNDCLASSA &windowClass);

// Registers the class for its own instance and, once the resource library is
// loaded, for that library too, whose dialog templates name the class as
// well. FALSE when either registration failed.
BOOL RegisterWindowClassWithResources(WNDCLASSA windowClass);
