// The lines of each INI file last read, kept with the file's identity so a
// read that finds the same file unchanged costs one stat instead of a path
// resolution, a whole read and a split into lines. Start-up reads the
// settings file over a hundred times; each of those used to walk every
// component of its path and parse the whole file again.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/kernel/ini_text.h"

// The lines cached for a full Windows name, when one stat shows the file is
// the very one read. Null sends the caller down the slow path (and drops a
// stale entry). `settled`, when given, tells whether an edit that gives back
// these lines would find the file needs nothing: its text is exactly its
// lines joined again and its owner may write it.
std::shared_ptr<const IniText> FindCachedProfile(const std::string &windowsName, bool *settled = nullptr);

// Reads the file at linuxPath (a missing file reads as empty) and keeps its
// lines for windowsName when the file exists, its name matched exactly, and
// it did not change while being read. Null when it exists but cannot be read.
std::shared_ptr<const IniText> ReadAndCacheProfile(const std::string &windowsName, const std::string &linuxPath,
                                                   bool cacheable);

// Keeps, for windowsName, that the file at linuxPath is missing, while the
// deepest directory on its way that exists stays unchanged (start-up asks
// the printers' profile in a settings folder not yet made hundreds of
// times). `cacheable` as for a read: every part of the path that was found
// was found under its very name. Gives the empty lines a missing file reads
// as.
std::shared_ptr<const IniText> CacheMissingProfile(const std::string &windowsName, const std::string &linuxPath,
                                                   bool cacheable);

// Drops what is kept for a file we are about to rewrite.
void ForgetCachedProfile(const std::string &linuxPath);
