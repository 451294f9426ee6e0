// The module the class library takes its resources from: the program's
// resource library once the start-up has loaded it and handed it over here
// (strings now; dialogs, menus and bitmaps with the window layer). Null until
// then: nothing is found.
#pragma once

#include "platform/win32/types.h"

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
