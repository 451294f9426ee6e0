// The INI read cache: parsed files keyed by full Windows name, checked against the
// file's inode, size and both time stamps before every use.
#include "platform/win32/kernel/profile_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/text_store_file.h"

namespace {

struct ProfileFileIdentity {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified, changed;

  bool operator==(const ProfileFileIdentity &other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

std::optional<ProfileFileIdentity> IdentityOf(const std::string &path, bool *ownerWrites = nullptr,
                                              bool directory = false) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return std::nullopt;
  if (ownerWrites) *ownerWrites = (st.st_mode & S_IWUSR) != 0;
  return ProfileFileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool StampsSettled(const ProfileFileIdentity &identity) { return StampsSettled(identity.modified, identity.changed); }

struct CachedProfile {
  std::string linuxPath;
  // For a file found missing, the deepest directory on its way that exists:
  // while that directory is unchanged no entry was added to it, so the rest
  // of the path is still missing under every spelling. Empty for a file
  // that exists.
  std::string missingFrom;
  ProfileFileIdentity identity;  // of the file, or of missingFrom
  unsigned driveMapChanges;      // a changed drive map may put the name elsewhere
  std::shared_ptr<const IniText> lines;  // shared with readers still using an older entry
  bool settled;  // the text is the lines joined and the owner may write (a chmod changes the identity)
};

std::mutex cacheMutex;
std::map<std::string, CachedProfile> cache;

}  // namespace

std::shared_ptr<const IniText> FindCachedProfile(const std::string &windowsName, bool *settled) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  auto entry = cache.find(windowsName);
  if (entry == cache.end()) return nullptr;
  const CachedProfile &kept = entry->second;
  const bool missing = !kept.missingFrom.empty();
  if (kept.driveMapChanges != DriveMapChanges() ||
      IdentityOf(missing ? kept.missingFrom : kept.linuxPath, nullptr, missing) != kept.identity) {
    cache.erase(entry);
    return nullptr;
  }
  if (settled) *settled = entry->second.settled;
  return entry->second.lines;
}

std::shared_ptr<const IniText> ReadAndCacheProfile(const std::string &windowsName, const std::string &linuxPath,
                                                   bool cacheable) {
  bool ownerWrites = false;
  std::optional<ProfileFileIdentity> before = cacheable ? IdentityOf(linuxPath, &ownerWrites) : std::nullopt;
  std::string contents;
  if (!ReadTextStore(linuxPath, contents)) return nullptr;
  auto lines = std::make_shared<const IniText>(contents);
  if (before && StampsSettled(*before) && IdentityOf(linuxPath) == before) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    cache[windowsName] =
        CachedProfile{linuxPath, {}, *before, DriveMapChanges(), lines, ownerWrites && lines->Text() == contents};
  }
  return lines;
}

std::shared_ptr<const IniText> CacheMissingProfile(const std::string &windowsName, const std::string &linuxPath,
                                                   bool cacheable) {
  auto lines = std::make_shared<const IniText>(std::string());
  if (!cacheable) return lines;
  // The deepest directory on the way that exists, and the name in it that
  // the path goes on with.
  std::string directory = linuxPath, missing;
  std::optional<ProfileFileIdentity> before;
  while (!before) {
    const size_t slash = directory.rfind('/');
    if (slash == std::string::npos || directory == "/") return lines;
    missing = directory.substr(slash + 1);
    directory = slash == 0 ? "/" : directory.substr(0, slash);
    before = IdentityOf(directory, nullptr, true);
  }
  // A directory changed within a clock tick could change again under the
  // same stamps. An entry under the very name (a file where a folder should
  // be, a link to nowhere yet) leaves the miss unkept: what it leads to can
  // change without a new stamp on the directory. An entry under another
  // case or its 8.3 name was taken by the resolution, so the path was not
  // found under its very name and is not kept.
  struct stat st;
  if (!StampsSettled(*before) || lstat(JoinLinuxPath(directory, missing).c_str(), &st) == 0 ||
      IdentityOf(directory, nullptr, true) != before)
    return lines;
  std::lock_guard<std::mutex> lock(cacheMutex);
  // Never settled: an edit must go the way that makes the file.
  cache[windowsName] = CachedProfile{linuxPath, directory, *before, DriveMapChanges(), lines, false};
  return lines;
}

void ForgetCachedProfile(const std::string &linuxPath) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  std::erase_if(cache, [&](const auto &entry) { return entry.second.linuxPath == linuxPath; });
}
