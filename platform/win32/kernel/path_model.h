// How Windows names become Linux paths. Names keep their Windows form inside
// the system: a drive letter or UNC root, backslashes (slashes are taken too),
// no case. A name is first made full the way GetFullPathNameA makes it (the
// current directory of its drive, "." and ".." removed, trailing dots and
// blanks cut); then each component is looked up on disk: the exact name, else
// a name that differs only in case, else an entry whose 8.3 alternate name it
// is. The reserved device names (NUL, CON, PRN, AUX, COM1-9, LPT1-9, with any
// extension, in any directory) name devices, not files.
#pragma once

#include <time.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

enum class PathKind { File, Device, Pipe };

struct FullPath {
  PathKind kind = PathKind::File;
  std::string text;                     // the full Windows name
  std::string volume;                   // "C:" or "\\SERVER\SHARE" (files only)
  std::vector<std::string> components;  // below the volume's root
  bool trailingSeparator = false;
  std::string device;                   // the device's name in upper case ("NUL")
};

// The full form of a name (code page 1252). Fails only with
// ERROR_INVALID_NAME for a UNC name without a server.
DWORD MakeFullPath(std::string_view name, FullPath &out);

struct ResolvedPath {
  FullPath full;
  std::string linuxPath;    // UTF-8; components not found keep the case given
  bool exists = false;      // the whole path exists
  bool parentExists = false;  // every directory above the last component exists
  bool isDirectory = false;
  std::string linuxName;    // the last component as it is on disk (UTF-8)
};

// Resolves a name for a file function. False, with the last error set, for a
// name of MAX_PATH or more characters or whose full form is that long
// (ERROR_FILENAME_EXCED_RANGE), a character Windows refuses in names
// (ERROR_INVALID_NAME), an unknown drive (ERROR_PATH_NOT_FOUND), an unknown
// UNC server or share (ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME). Devices and
// pipes resolve without touching the disk.
bool ResolvePath(const char *name, ResolvedPath &out);

// The same for a name that is already full.
bool ResolveFullPath(const FullPath &full, ResolvedPath &out);

// One entry of a directory: its Linux name, its name in the code page and its
// 8.3 alternate name (empty when it needs none).
struct DirectoryEntry {
  std::string linuxName;
  std::string name;
  std::string alternateName;
};
// The entries of a directory other than "." and "..", in the order the disk
// gives them, with their alternate names unless told otherwise (deriving them
// takes the whole directory); false (errno set) when it cannot be read.
bool ReadDirectoryEntries(const std::string &linuxDir, std::vector<DirectoryEntry> &out, bool alternates = true);

// Gives entries read without their alternate names those names, from the same
// listing.
void AddAlternateNames(std::vector<DirectoryEntry> &entries);

// Whether a component holds a character that Windows refuses in file names.
bool HasInvalidNameCharacter(std::string_view component, bool wildcardsAllowed);

// The Linux path of a directory and a name in it.
std::string JoinLinuxPath(const std::string &dir, const std::string &name);

// Whether a file's stamps are older than any tick of the coarse clock the
// file system may stamp with: only then does a later change surely stamp a
// different time, so that equal stamps mean an unchanged file.
bool StampsSettled(const timespec &modified, const timespec &changed);
