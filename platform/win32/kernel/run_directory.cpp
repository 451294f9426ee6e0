// The run directory and the names of the things kept in it.
#include "platform/win32/kernel/run_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/kernel/last_error.h"

namespace {

bool RunDirectoryFail(DWORD error) {
  SetLastError(error);
  return false;
}

// A directory this user owns and nobody else may enter; a symbolic link is
// refused even when it points at one, since its target may change.
bool IsPrivateDirectory(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

bool RunDirectory(std::string &path) {
  const char *configured = getenv("VELMORA_RUN_DIR");
  path = configured && *configured ? std::string(configured) : "/tmp/velmora-" + std::to_string(geteuid());
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return RunDirectoryFail(Win32ErrorFromErrno(errno));
  if (!IsPrivateDirectory(path)) return RunDirectoryFail(ERROR_ACCESS_DENIED);
  return true;
}

std::string RunDirectoryKey(const std::string &path) {
  // FNV-1a over the path: short enough for a shared-memory name.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string EncodeRunName(const std::string &name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || (c == '.' && i > 0);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
