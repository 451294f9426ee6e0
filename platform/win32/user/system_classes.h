// The window classes the window layer itself provides (the MDI client and
// the menu popups), registered as global classes the first time a window of
// a class nobody registered is asked for.
#pragma once

// Registers them once; later calls do nothing.
void RegisterSystemClasses();
