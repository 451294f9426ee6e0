// The directory picker: the folder browser over the drives' folders,
// started at a directory, captioned with the program's texts and limited to
// file-system directories.
#pragma once

#include <string>

#include "platform/win32/user/user_types.h"

constexpr UINT kPickDirectoryCaption = 32155;
constexpr UINT kPickDirectoryTitle = 32156;

// Starts at `directory` and leaves the chosen directory in it, in the
// Windows form; true when one was chosen. Cancel (or a folder without a
// path) empties it.
bool PickDirectory(std::string &directory, HWND parent);
