// Libraries found in configured directories: a library that is neither
// loaded nor beside the program may sit in a directory that a registry value
// lists. The language-driver library and the plug-in libraries are looked
// for this way; the current directory is never searched.
#pragma once

#include "platform/win32/types.h"

#include <string>
#include <vector>

// The directories of the HKEY_LOCAL_MACHINE registry value (REG_SZ, read as
// at most 260 characters, entries separated by ";"), each given a trailing
// backslash; empty entries are skipped. Empty when the value is missing.
std::vector<std::string> RegistryDirectoryList(const char *subKey, const char *valueName);

// Loads the library from the first directory that holds it (the module
// loader's rules for the name: ".DLL" added to a name without extension, case
// ignored). Null when none holds it (last error ERROR_MOD_NOT_FOUND) or when
// the file found does not load (the loader's error).
HMODULE LoadLibraryFromDirectories(const char *fileName, const std::vector<std::string> &directories);
