// The least of the application shell's start-up and shutdown: enough of the
// run time to run scripts without windows. The resource library and the
// system locale are opened, the run time's storage made (string heaps, name
// table, variables, save stack, loaded-code table), the object model started
// (event names, the built-in functions and classes), the compiler's message
// texts and the error decoration loaded, and the interpreter started with
// the shell's host. The settings file, the switches, the windows and the
// database layer come with the full start-up.
#pragma once

class IRuntimeHost;

// `host` (null: the interpreter's own) answers the error reporting.
void StartRunTime(IRuntimeHost *host);
// The final clean-up: unloads every plug-in library, then frees the run time.
void EndRunTime();
