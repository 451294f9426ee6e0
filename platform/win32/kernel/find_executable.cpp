// Document associations read from the registry.
#include "platform/win32/kernel/find_executable.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/command_line.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/registry.h"

namespace {

HINSTANCE Result(ULONG_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

// The default value of a key below HKEY_CLASSES_ROOT, or empty.
std::string ClassesDefault(const std::string &subKey) {
  char buffer[MAX_PATH * 2];
  LONG size = sizeof buffer;
  // A failed query is treated like an empty value, so FindExecutableA sees a missing key simply as
  // no association.
  if (RegQueryValueA(HKEY_CLASSES_ROOT, subKey.c_str(), buffer, &size) != ERROR_SUCCESS) return {};
  return buffer;
}

}  // namespace

// ---- FindExecutableA ----
HINSTANCE FindExecutableA(LPCSTR lpFile, LPCSTR lpDirectory, LPSTR lpResult) {
  // Cleared first, so that the later failure returns leave an empty string in lpResult.
  if (lpResult) lpResult[0] = '\0';
  if (!lpFile || !lpResult) return Result(SE_ERR_FNF);
  std::string name(lpFile);
  // A name with a drive letter, such as C:x.txt, does not count as relative, so lpDirectory is not
  // put before it.
  bool relative = !name.empty() && name[0] != '\\' && name[0] != '/' && (name.size() < 2 || name[1] != ':');
  if (lpDirectory && *lpDirectory && relative) name = std::string(lpDirectory) + "\\" + name;
  ResolvedPath document;
  if (!ResolvePath(name.c_str(), document) || document.full.kind != PathKind::File || !document.exists ||
      document.isDirectory)
    return Result(document.parentExists ? SE_ERR_FNF : SE_ERR_PNF);

  std::string found;
  size_t dot = document.full.text.rfind('.');
  size_t slash = document.full.text.rfind('\\');
  // The dot must come after the last backslash; in C:\a.b\notes the dot belongs to the directory
  // and the extension stays empty.
  std::string extension = dot != std::string::npos && dot > slash ? AnsiUpper(document.full.text.substr(dot)) : "";
  if (extension == ".EXE" || extension == ".COM" || extension == ".BAT") {
    found = document.full.text;
  } else if (!extension.empty()) {
    // Two lookups: .TXT gives a class name, and that class's open command gives the command line,
    // of which the first word is kept and the arguments dropped.
    std::string className = ClassesDefault(extension);
    std::string command = className.empty() ? "" : ClassesDefault(className + "\\shell\\open\\command");
    std::vector<std::string> words = SplitCommandLine(command);
    if (!words.empty()) found = words[0];
  }
  // The terminator needs room too, so at most MAX_PATH - 1 characters are accepted.
  if (found.empty() || found.size() >= MAX_PATH) return Result(SE_ERR_NOASSOC);
  memcpy(lpResult, found.c_str(), found.size() + 1);
  return Result(42);
}
