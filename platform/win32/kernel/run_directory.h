// The run directory: where the kernel layer keeps what processes of one user
// share at run time, the sockets that stand for named pipes and the lock file
// that orders the creation of named objects. It is $VELMORA_RUN_DIR, else
// /tmp/velmora-UID; it must be a directory of the user's own that no one else
// may enter (mode 0700), so no other user can plant or reach a pipe there.
#pragma once

#include <string>

#include "platform/win32/types.h"

// The run directory's Linux path, created (mode 0700) when it is missing.
// False with ERROR_ACCESS_DENIED when the path exists but is not a directory
// of this user closed to everyone else, or with the error of the failed
// creation.
bool RunDirectory(std::string &path);

// A key that tells run directories apart, for the names of shared objects
// that cannot live inside the directory itself (POSIX shared memory).
std::string RunDirectoryKey(const std::string &path);

// A name the system gives (a pipe or object name, in code page 1252) as one
// file-name component: ASCII letters, digits, "-", "_" and "." stay, anything
// else and a leading "." become %XX. Different names give different
// components, and none begins with a dot.
std::string EncodeRunName(const std::string &name);
