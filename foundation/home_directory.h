// The system's home directory, where it keeps the files of its own that a
// program may use, such as the include folder of the preprocessor:
// "CommandSettings"/"_VELMOHOME" when that names an existing directory, else
// the parent of the program's own directory.
#pragma once

// The home directory with a trailing backslash, as the settings file says it
// now; valid until the next call.
const char *GetHomeDirectory();
