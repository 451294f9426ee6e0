// The interpreter's part of the run time's start-up and final clean-up: the
// value stack with its frame table, and the host through which the error
// reporting reaches the interpreter. The string heaps, the name table, the
// variable area, the save stack and the loaded-code table are made before
// it, by their own start-up.
#pragma once

class IRuntimeHost;

// Makes the value stack and installs `host` (null: the interpreter's own)
// as the run time's host.
void InitInterpreter(IRuntimeHost *host = nullptr);
// Frees the loaded programs, the try records and the value stack, and
// restores the default host.
void FreeInterpreter();
