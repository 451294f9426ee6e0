// The run time's initialisation and final clean-up, and the loading of the
// custom classes named in the settings file. The application's start-up
// calls RuntimeInitialize once the settings file, the resource library and
// the locale are chosen, and LoadCustomClassSettings once the `_sys` objects
// exist; its destructor calls FreeRuntimeBlocks. The steps set up, in a fixed
// order, the storage of every layer above the foundation, so this part of
// the foundation calls up into them.
#pragma once

#include <optional>

#include "foundation/startup_argument.h"

class IRuntimeHost;

// Sets up the run time (see the steps in the source) with `host` answering
// for the layers above it (null: the interpreter's own), and decides the
// start-up argument from the command line's (DecideStartupArgument).
std::optional<StartupText> RuntimeInitialize(const char *argument, IRuntimeHost *host);

// Runs the files named by "CustomClasses" (keys "cc0" to "cc98"): each name,
// escaped as a script string, goes into resource format 35155 and the
// command runs. A file that fails is reported where it failed, and the next
// key follows. Answers how many of them failed.
int LoadCustomClassSettings();

// Frees what RuntimeInitialize made, in the reverse order of its layers.
void FreeRuntimeBlocks();
