// The system's home directory, where it keeps the files of its own that a
// program may use, such as the include folder of the preprocessor:
// "CommandSettings"/"_VELMOHOME" when that names an existing directory, else
// the parent of the program's own directory.
#pragma once

// The home directory with a trailing backslash, worked out at the first
// call.
const char *GetHomeDirectory();
