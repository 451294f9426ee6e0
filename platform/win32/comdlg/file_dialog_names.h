// What the file dialog makes of names, apart from its window: the filter
// list, a folder's listing under the patterns of a filter, the folders the
// look-in combo offers, and what a name typed into the name box means. Every
// name is in the Windows form of the path model and goes through it, so a
// name outside the drives the program may use is never taken.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

struct FileDialogFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.dbf", from the ";"-separated list
};

// The pairs of a filter block (description NUL patterns NUL ... NUL). A
// description without its patterns ends the list.
std::vector<FileDialogFilter> ParseFileDialogFilters(const char *filter);
// The patterns of a text such as "*.dbf;*.db" (blanks around each cut).
std::vector<std::string> SplitFilePatterns(const std::string &text);

struct FileDialogEntry {
  std::string name;
  bool isFolder = false;
};
// The folders of a folder (all of them), then its files that match one of the
// patterns, each group in the order of its upper-case names; hidden entries
// are left out. False when the folder cannot be read.
bool ListFileDialogFolder(const std::string &folder, const std::vector<std::string> &patterns,
                          std::vector<FileDialogEntry> &out);

// The folder a path names: "C:\" for a root, else without a trailing "\".
std::string FileDialogFolderOf(const std::string &path);
// The folder above; the same folder for a root.
std::string ParentFileDialogFolder(const std::string &folder);
// The look-in combo's entries: every drive's root, with the folders from the
// current folder's root down to it after that root.
std::vector<std::string> LookInFolders(const std::string &folder);

enum class TypedNameKind {
  Empty,
  Pattern,      // wildcards: list the folder with it
  Folder,       // an existing folder: enter it
  File,         // a file name (existing or not)
  Invalid,      // a character no file name may hold, or a name too long
  PathMissing,  // its drive or folder does not exist (or lies outside the drives)
};
struct TypedName {
  TypedNameKind kind = TypedNameKind::Empty;
  std::string path;  // full, Windows form (for a pattern: the pattern itself)
  bool exists = false;
};
// A name typed while `folder` is listed, relative to it unless it is full;
// `defaultExtension` (without its dot) is added to a file name without one
// when `addAlways` or when the name without it does not exist.
TypedName InterpretTypedName(const std::string &folder, const std::string &typed, const std::string &defaultExtension,
                             bool addAlways);
