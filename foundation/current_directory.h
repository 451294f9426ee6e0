// The current directory of each volume, the run time's default directory,
// and the tests whether a directory or a file exists. Directories are given
// with their volume root; tests that enter a directory always give the
// previous current directory back.
#pragma once

#include "foundation/file_name.h"

// In: a root. Out: that volume's current directory without the root,
// beginning and ending with "\".
void GetDirectoryOnVolume(CFileName &root);
// In: a root or a path. Out: its root (a drive letter upper-cased) followed by
// that volume's current directory.
void GetDriveCurrentDirectory(CFileName &rootOrPath);
// The current volume's current directory without its root.
void GetCurrentDirectoryPart(CFileName &out);
// The current volume's root and current directory, ending with "\".
void GetCurrentDirectoryFull(CFileName &out);
// The same without the trailing slash (a root keeps it).
void GetCurrentDirectoryNoSlash(CFileName &out);
// Makes the path's volume current (at its current directory) unless it is;
// true when it changed.
bool ChangeToVolume(const char *path);

// 0 on success, else the platform's error code.
DWORD ChangeCurrentDirectory(const char *path);
// Makes the path the current directory and its root the default volume;
// false when the directory cannot be entered.
bool SetDefaultDirectory(const char *path);
// Completes the path to its volume's full current directory (without a
// trailing slash) and hands it to the database layer as the current session's
// directory and to the recent-directory list.
void ApplyDefaultDirectory(const char *path);

// Whether the name (trimmed, without a trailing slash) can be entered as the
// current directory; the second form also gives the directory's canonical
// full name.
bool DirectoryExists(const char *name);
bool DirectoryExists(const char *name, CFileName &canonical);
// Whether a search for the name with the mask 130 finds an entry.
bool FileExists(const char *name);
// Whether the directory of the name (the name without its file-name part)
// exists; a name without a directory part is in the current directory.
bool FileDirectoryExists(const char *name);

// Past the full current directory when the path begins with it (compared
// without regard to case in the user's locale) and it is more than a root;
// else the path.
const char *SkipCurrentDirectoryPrefix(const char *path);
