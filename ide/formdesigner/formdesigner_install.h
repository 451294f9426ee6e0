// The form designer's start-up: what it registers with the floors below
// before the run time declares the built-in functions.
#pragma once

// Registers the script function STREAM; true once done.
bool InstallFormDesigner();
