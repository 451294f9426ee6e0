// The INI read cache: parsed files keyed by full Windows name, checked against the
// file's inode, size and both time stamps before every use.
#include "platform/win32/kernel/profile_cache.h"

#include <sys/stat.h>
#include <time.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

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

std::optional<ProfileFileIdentity> IdentityOf(const std::string &path, bool *ownerWrites = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (ownerWrites) *ownerWrites = (st.st_mode & S_IWUSR) != 0;
  return ProfileFileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool StampsSettled(const ProfileFileIdentity &identity) { return StampsSettled(identity.modified, identity.changed); }

struct CachedProfile {
  std::string linuxPath;
  ProfileFileIdentity identity;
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
  if (IdentityOf(entry->second.linuxPath) != entry->second.identity) {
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
    cache[windowsName] = CachedProfile{linuxPath, *before, lines, ownerWrites && lines->Text() == contents};
  }
  return lines;
}

void ForgetCachedProfile(const std::string &linuxPath) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  std::erase_if(cache, [&](const auto &entry) { return entry.second.linuxPath == linuxPath; });
}
