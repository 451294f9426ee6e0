// The resource library VELM????.DLL, where every user-visible text, list and
// picture of the program lives: start-up resolves its name, loads it, and
// ends the program with a message when it cannot. These are services of the
// application shell that the lower layers call.
#pragma once

#include <string>

#include "platform/win32/types.h"

// The resource library's name for the template ("VELM????.DLL"): the key's
// value from the settings file (its Windows name; none when empty) when it is
// one to four hexadecimal digits, padded with "0" to four; else the first
// file in the program's directory whose four characters at the "????" are
// hexadecimal digits; else the template itself. The current directory is
// never searched, so a library planted there is not loaded.
std::string ResolveFileNameTemplate(const std::string &settingsPath, const char *section, const char *key,
                                    const char *fileTemplate);

// Resolves ("CommandSettings", "Language", "VELM????.DLL") and loads the
// library; when it cannot be loaded, shows "Error (%d) loading resource file
// %s\nCannot start Velmora." and ends the process with exit code 1.
void LoadResourceLibraryAtStartup(const std::string &settingsPath);

// The loaded resource library; null before start-up loaded it.
HMODULE ResourceModule();
void SetResourceModule(HMODULE module);

// A message box with the resource caption 20070; with end set it frees the
// resource library and ends the process with exit code 1. Until the window
// layer exists the box is written to the standard error stream, as every
// message box of a program without a display is.
void FatalStartupError(const char *text, bool end);
