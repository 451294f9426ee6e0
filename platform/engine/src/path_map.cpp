// Path mapping through platform/win32: a relative name is joined to its
// directory before the path model makes it full, so the process's current
// directory never decides where a table lives.
#include "platform/engine/src/path_map.h"

#include <optional>

#include "platform/engine/src/engine_error.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/path_model.h"

namespace {

bool IsRooted(const std::string &name) {
  return (name.size() >= 2 && name[1] == ':') || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

}  // namespace

std::string WindowsDirectory(const std::string &name) {
  ResolvedPath path;
  if (name.empty() || !ResolvePath(name.c_str(), path) || !path.exists || !path.isDirectory)
    FailWith(kEngPathNotFound, kContextFile, name);
  // The name as the disk spells it, not as it was asked for.
  std::optional<std::string> text = LinuxPathToWindowsName(path.linuxPath);
  if (!text) FailWith(kEngPathNotFound, kContextFile, name);
  return *text;
}

std::string LinuxFilePath(const std::string &name, const std::string &directory, bool mustExist) {
  std::string full = name;
  if (!IsRooted(name) && !directory.empty())
    full = directory + (directory.back() == '\\' ? "" : "\\") + name;
  ResolvedPath path;
  if (!ResolvePath(full.c_str(), path)) FailWith(kEngPathNotFound, kContextFile, full);
  if (path.full.kind != PathKind::File) FailWith(kEngReservedName, kContextFile, full);
  if (!path.parentExists) FailWith(kEngPathNotFound, kContextFile, full);
  if (mustExist && !path.exists) FailWith(kEngFileNotFound, kContextFile, full);
  return path.linuxPath;
}

std::string LinuxDirectoryPath(const std::string &directory) {
  ResolvedPath path;
  if (directory.empty() || !ResolvePath(directory.c_str(), path) || !path.exists || !path.isDirectory)
    FailWith(kEngPathNotFound, kContextFile, directory);
  return path.linuxPath;
}

std::string WindowsFileName(const std::string &linuxPath) {
  std::optional<std::string> text = LinuxPathToWindowsName(linuxPath);
  return text ? *text : linuxPath;
}
