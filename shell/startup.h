// The run time's start without the application object, for programs that
// run scripts but no main loop (the benchmarks), and the end of the run
// time that the application's shutdown shares.
#pragma once

class IRuntimeHost;

// The resource library beside the program, the system locale, and the run
// time's initialisation with `host` (null: the interpreter's own) answering
// for the layers above it; no settings file, no start-up argument.
void StartRunTime(IRuntimeHost *host);
// Unloads the plug-in libraries (while the run time they may call back into
// is whole), frees the run time, then closes the low-level files scripts
// left open.
void EndRunTime();
