// The read-modify-write of the kernel layer's text stores (INI files and the
// registry file). A writer takes an exclusive flock of the file, reads it,
// writes the new contents to a temporary twin in the same directory and
// renames the twin over the file, so a reader sees either the old file or the
// new one, never a half-written one, and two writers (threads or processes)
// never lose each other's changes.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/types.h"

// Reads a whole file; a missing file reads as empty. False (errno set) when it
// exists but cannot be read.
bool ReadTextStore(const std::string &path, std::string &contents);

// Locks the file (creating it empty when missing), hands its contents to the
// change, and replaces the file with the text the change leaves when it
// returns true. A file without write permission is refused with
// ERROR_ACCESS_DENIED; other failures give the mapped Windows error. Returns
// ERROR_SUCCESS or the error.
DWORD UpdateTextStore(const std::string &path, const std::function<bool(std::string &contents)> &change);
