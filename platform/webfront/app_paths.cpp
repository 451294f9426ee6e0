// Name checks for the web front. Checking the text first keeps ".." and
// absolute names from ever reaching the file system or an agent; the real-path
// check afterwards catches links that lead out of the directory or to a file
// that is not sent under its own name (a table behind a ".gif").
#include "platform/webfront/app_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <strings.h>

bool IsNameInsideApplication(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view component = name.substr(start, end - start);
    if (component.empty() || component.front() == '.') return false;
    start = end + 1;
  }
  return true;
}

std::string_view ScriptFileOf(std::string_view scriptReference) {
  std::string_view file = scriptReference.substr(0, scriptReference.find('('));
  while (!file.empty() && file.back() == ' ') file.remove_suffix(1);
  return file;
}

const char *StaticContentType(std::string_view name) {
  static const struct {
    const char *extension;
    const char *type;
  } kTypes[] = {
      {".htm", "text/html"},   {".html", "text/html"},   {".gif", "image/gif"},
      {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"},  {".png", "image/png"},
      {".xbm", "image/x-xbitmap"}, {".ico", "image/x-icon"}, {".css", "text/css"},
  };
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string extension(name.substr(dot));
  for (const auto &known : kTypes)
    if (strcasecmp(extension.c_str(), known.extension) == 0) return known.type;
  return nullptr;
}

namespace {

// The name inside the directory, the separators the agents accept made "/".
std::string JoinedPath(const std::string &realDirectory, std::string_view name) {
  std::string joined = realDirectory + "/" + std::string(name);
  for (char &c : joined)
    if (c == '\\') c = '/';
  return joined;
}

// The real path of the name inside the directory; false when it cannot be
// resolved.
bool RealPathOf(const std::string &realDirectory, std::string_view name, std::string &real) {
  char resolved[PATH_MAX];
  if (!realpath(JoinedPath(realDirectory, name).c_str(), resolved)) return false;
  real = resolved;
  return true;
}

bool IsStrictlyInside(const std::string &realDirectory, std::string_view real) {
  return real.size() > realDirectory.size() + 1 && real.compare(0, realDirectory.size(), realDirectory) == 0 &&
         real[realDirectory.size()] == '/';
}

// The name as the agents find it on disk: each component the entry of that
// name in its folder, else the entry that equals it but for case (the agents
// read names the Windows way). Empty when a component is in no folder.
std::string OnDiskName(const std::string &realDirectory, std::string_view name) {
  std::string found;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string component(name.substr(start, end - start));
    const std::string folder = found.empty() ? realDirectory : JoinedPath(realDirectory, found);
    std::string entry;
    struct stat info;
    if (lstat((folder + "/" + component).c_str(), &info) == 0) {
      entry = component;
    } else if (DIR *listing = opendir(folder.c_str())) {
      while (dirent *item = readdir(listing))
        if (strcasecmp(item->d_name, component.c_str()) == 0) {
          entry = item->d_name;
          break;
        }
      closedir(listing);
    }
    if (entry.empty()) return {};
    found += (found.empty() ? "" : "/") + entry;
    start = end + 1;
  }
  return found;
}

}  // namespace

bool IsScriptFileInsideApplication(const std::string &realDirectory, std::string_view name) {
  if (!IsNameInsideApplication(name)) return false;
  const size_t slash = name.find_last_of("/\\");
  // The folder must be there and inside; a file not there yet is left to the
  // agent, which answers that it is missing.
  const std::string folder = slash == std::string_view::npos ? "" : OnDiskName(realDirectory, name.substr(0, slash));
  std::string real;
  if (slash != std::string_view::npos &&
      (folder.empty() || !RealPathOf(realDirectory, folder, real) || !IsStrictlyInside(realDirectory, real)))
    return false;
  const std::string file = OnDiskName(realDirectory, name);
  if (file.empty()) return true;
  // A link to nothing resolves to no real path and is refused.
  return RealPathOf(realDirectory, file, real) && IsStrictlyInside(realDirectory, real);
}

bool ResolveStaticFile(const std::string &realDirectory, std::string_view name, std::string &path,
                       const char *&contentType) {
  if (!IsNameInsideApplication(name) || !StaticContentType(name)) return false;
  std::string real;
  if (!RealPathOf(realDirectory, name, real) || !IsStrictlyInside(realDirectory, real)) return false;
  std::string_view realName = std::string_view(real).substr(realDirectory.size() + 1);
  struct stat info;
  if (!IsNameInsideApplication(realName) || !(contentType = StaticContentType(realName)) ||
      stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  path = real;
  return true;
}
