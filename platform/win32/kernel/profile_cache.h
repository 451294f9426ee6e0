// The text of each INI file last read, kept with the file's identity so a
// read that finds the same file unchanged costs one stat instead of a path
// resolution and a whole read. Start-up reads the settings file over a
// hundred times; each of those used to walk every component of its path.
#pragma once

#include <string>

// The resolved Linux path and text cached for a full Windows name, when one
// stat shows the file is the very one read. False sends the caller down the
// slow path (and drops a stale entry).
bool FindCachedProfile(const std::string &windowsName, std::string &linuxPath, std::string &contents);

// Reads the file at linuxPath (a missing file reads as empty) and keeps its
// text for windowsName when the file exists, its name matched exactly, and it
// did not change while being read. False when it exists but cannot be read.
bool ReadAndCacheProfile(const std::string &windowsName, const std::string &linuxPath, bool cacheable,
                         std::string &contents);

// Drops what is kept for a file we are about to rewrite.
void ForgetCachedProfile(const std::string &linuxPath);
