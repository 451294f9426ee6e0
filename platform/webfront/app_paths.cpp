// Name checks for the web front. Checking the text first keeps ".." and
// absolute names from ever reaching the file system or an agent; the real-path
// check afterwards catches links that lead out of the directory or to a file
// that is not sent under its own name (a table behind a ".gif").
#include "platform/webfront/app_paths.h"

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

bool ResolveStaticFile(const std::string &realDirectory, std::string_view name, std::string &path,
                       const char *&contentType) {
  if (!IsNameInsideApplication(name) || !StaticContentType(name)) return false;
  std::string joined = realDirectory + "/" + std::string(name);
  for (char &c : joined)
    if (c == '\\') c = '/';
  char real[PATH_MAX];
  if (!realpath(joined.c_str(), real)) return false;
  std::string_view resolved(real);
  if (resolved.size() <= realDirectory.size() + 1 || resolved.compare(0, realDirectory.size(), realDirectory) != 0 ||
      resolved[realDirectory.size()] != '/')
    return false;
  std::string_view realName = resolved.substr(realDirectory.size() + 1);
  struct stat info;
  if (!IsNameInsideApplication(realName) || !(contentType = StaticContentType(realName)) || stat(real, &info) != 0 ||
      !S_ISREG(info.st_mode))
    return false;
  path = real;
  return true;
}
