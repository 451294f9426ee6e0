// The help engine: a help file's directory, its index, the page a request
// names, and the viewers that show it. Index entries are trusted only as
// far as the directory goes: a page named with ".." or an absolute path is
// refused, so a help index cannot open files elsewhere on the machine.
#include "platform/win32/user/win_help.h"

#include "platform/win32/kernel/path_model.h"

#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

extern char **environ;

namespace {

// Hands the page to the desktop's browser.
class CDesktopHelpViewer : public IHelpViewer {
 public:
  bool ShowPage(const HelpRequest &request) override {
    const char *argv[] = {"xdg-open", request.page.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

bool HasDisplay() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char *value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

IHelpViewer *installedViewer = nullptr;

IHelpViewer &DefaultViewer() {
  static CDesktopHelpViewer desktop;
  static CRecordingHelpViewer recorder;
  static IHelpViewer &chosen = HasDisplay() ? static_cast<IHelpViewer &>(desktop) : recorder;
  return chosen;
}

// The Linux path of the help file's directory: its name without the
// extension, looked up as every file name is.
std::optional<std::string> HelpDirectory(LPCSTR helpFile) {
  if (!helpFile || !*helpFile) return std::nullopt;
  std::string name = helpFile;
  const size_t separator = name.find_last_of("\\/:");
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) name.erase(dot);
  ResolvedPath resolved;
  if (!ResolvePath(name.c_str(), resolved) || !resolved.exists || !resolved.isDirectory) return std::nullopt;
  return resolved.linuxPath;
}

// A page name that stays inside the help directory.
bool IsPlainPageName(const std::string &page) {
  if (page.empty() || page[0] == '/') return false;
  std::istringstream parts(page);
  for (std::string part; std::getline(parts, part, '/');)
    if (part == "..") return false;
  return true;
}

// The page of the index entry that the key matches: an entry equal to it
// (without regard to case) first, else the first that begins with it; with
// `exact` only an equal one.
std::optional<std::string> LookUpIndex(const std::string &directory, const std::string &key, bool exact) {
  std::ifstream index(directory + "/" + kHelpIndexFile);
  std::optional<std::string> prefixMatch;
  for (std::string line; std::getline(index, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string entry = line.substr(0, tab);
    if (entry.size() == key.size() && strcasecmp(entry.c_str(), key.c_str()) == 0) return line.substr(tab + 1);
    if (!exact && !prefixMatch && entry.size() > key.size() && strncasecmp(entry.c_str(), key.c_str(), key.size()) == 0)
      prefixMatch = line.substr(tab + 1);
  }
  return prefixMatch;
}

}  // namespace

IHelpViewer *SetHelpViewer(IHelpViewer *viewer) {
  IHelpViewer *previous = installedViewer;
  installedViewer = viewer;
  return previous;
}

IHelpViewer &HelpViewer() { return installedViewer ? *installedViewer : DefaultViewer(); }

bool HelpFileExists(LPCSTR lpszHelp) {
  const std::optional<std::string> directory = HelpDirectory(lpszHelp);
  struct stat info {};
  return directory && stat((*directory + "/" + kHelpIndexFile).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// ---- WinHelpA ----
BOOL WinHelpA(HWND, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  if (uCommand == HELP_QUIT) return TRUE;
  const std::optional<std::string> directory = HelpDirectory(lpszHelp);
  if (!directory) return FALSE;
  HelpRequest request{lpszHelp, uCommand, "", ""};
  std::optional<std::string> page;
  switch (uCommand) {
    case HELP_CONTEXT:
      request.key = std::to_string(static_cast<unsigned long>(dwData));
      page = LookUpIndex(*directory, "#" + request.key, true);
      break;
    case HELP_PARTIALKEY:
      request.key = dwData ? reinterpret_cast<const char *>(dwData) : "";
      page = request.key.empty() ? std::nullopt : LookUpIndex(*directory, request.key, false);
      if (!page) page = kHelpContentsPage;
      break;
    case HELP_CONTENTS:
    case HELP_FINDER: page = kHelpContentsPage; break;
    case HELP_HELPONHELP: page = kHelpOnHelpPage; break;
    default: return FALSE;
  }
  if (!page || !IsPlainPageName(*page)) return FALSE;
  request.page = *directory + "/" + *page;
  struct stat info {};
  if (stat(request.page.c_str(), &info) != 0) return FALSE;
  return HelpViewer().ShowPage(request) ? TRUE : FALSE;
}
