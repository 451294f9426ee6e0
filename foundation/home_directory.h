// The system's home directory, where it keeps the files of its own that a
// program may use, such as the include folder of the preprocessor. The
// start-up reads it once from the settings: "CommandSettings"/"_VELMOHOME"
// when that names an existing directory, else the parent of the program's own
// directory.
#pragma once

// The home directory, ending with a backslash: "\KORALWIN\" until the start-up
// reads it.
const char *GetHomeDirectory();

// Reads "CommandSettings"/"_VELMOHOME" (at most 258 characters) and makes the
// home directory that directory when it exists, else the parent of the
// program's directory (C:\APP\BIN\X.EXE gives C:\APP\; a program in a
// volume's root gives that root).
void ReadHomeDirectorySetting();
