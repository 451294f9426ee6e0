// The volume table and the current directories, kept together because a new
// volume map starts the current directories afresh.
#include "platform/win32/kernel/drive_map.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/win32/kernel/ansi_text.h"

namespace {

// Translates between Windows volume roots and Linux directories, and remembers the current
// directory of each volume. One shared map holds the drives, the shares and the directories;
// lookups take its mutex and go through LoadedMap, which fills the map from the defaults and the
// environment on first use. The helpers in the unnamed namespace expect the mutex to be held and
// do not take it. The current directory is read from the process later still, when one is first
// asked for or set. Volume changes also raise a counter that is read without the mutex.
struct DriveMap {
  std::mutex mutex;
  bool loaded = false;
  // Index 0 is A: and index 25 is Z:; an empty slot is a letter that is not mapped.
  std::array<std::optional<VolumeInfo>, 26> drives;
  std::map<std::string, VolumeInfo> shares;  // by upper-case "\\SERVER\SHARE"
  // Current directories: known once the process's working directory has been
  // read (or set) after the map was loaded.
  bool currentKnown = false;
  std::string currentVolume;
  std::map<std::string, std::string> directories;  // by upper-case volume
};

DriveMap &TheMap() {
  static DriveMap map;
  return map;
}

// A configured directory as an absolute Linux path without a trailing "/";
// existing directories are taken by their real path, so that working
// directories read from the process map back to them.
std::string CanonicalRoot(const std::string &dir) {
  char resolved[PATH_MAX];
  // realpath fails for a directory that does not exist; the text is then kept as given, with its
  // links unresolved.
  std::string root = realpath(dir.c_str(), resolved) ? std::string(resolved) : dir;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// Shares are stored and looked up by this key, so case does not matter.
// SetVolumeMaxComponentLength builds the same key by upper-casing a whole root.
std::string ShareKey(std::string_view server, std::string_view share) {
  return AnsiUpper("\\\\" + std::string(server) + "\\" + std::string(share));
}

// A remapped letter gets a fresh VolumeInfo, so its component length goes back to 255. 'd' and 'D'
// both give index 3; anything outside A to Z is ignored.
void PutDrive(DriveMap &map, char letter, const std::string &linuxRoot) {
  int index = AnsiToUpper(letter) - 'A';
  if (index < 0 || index >= 26) return;
  if (linuxRoot.empty()) {
    map.drives[index].reset();
    return;
  }
  VolumeInfo info;
  info.root = std::string(1, static_cast<char>('A' + index)) + ":";
  info.linuxRoot = CanonicalRoot(linuxRoot);
  map.drives[index] = info;
}

void PutShare(DriveMap &map, std::string_view server, std::string_view share, const std::string &linuxRoot) {
  std::string key = ShareKey(server, share);
  if (linuxRoot.empty()) {
    map.shares.erase(key);
    return;
  }
  VolumeInfo info;
  // The root keeps the spelling it was configured with; only the key is upper-cased.
  info.root = "\\\\" + std::string(server) + "\\" + std::string(share);
  info.linuxRoot = CanonicalRoot(linuxRoot);
  info.remote = true;
  map.shares[key] = info;
}

// Entries "D:=/dir" and "\\SERVER\SHARE=/dir", separated by ";".
void LoadFromEnvironment(DriveMap &map) {
  const char *text = getenv("VELMORA_DRIVES");
  if (!text) return;
  std::string_view rest(text);
  // For "D:=/a;E:=/b" the first pass takes "D:=/a" and leaves "E:=/b"; the second finds no ";" and
  // empties the rest, which ends the loop.
  while (!rest.empty()) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name = Utf8ToAnsi(entry.substr(0, eq));
    // The directory stays in the bytes Linux uses; only the name is converted to the code page. It
    // may be empty, so "C:=" removes the default drive.
    std::string dir(entry.substr(eq + 1));
    if (name.size() == 2 && name[1] == ':') {
      PutDrive(map, name[0], dir);
    } else if (name.size() > 2 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/')) {
      // "\\SRV\DATA" becomes "SRV\DATA" here and is split at the first slash of either kind into
      // SRV and DATA.
      std::string unc = name.substr(2);
      size_t slash = unc.find_first_of("\\/");
      if (slash != std::string::npos) PutShare(map, unc.substr(0, slash), unc.substr(slash + 1), dir);
    }
  }
}

void LoadDefaults(DriveMap &map) {
  map.drives = {};
  map.shares.clear();
  // C: comes before the environment is read, so that an entry there can remap or remove it.
  PutDrive(map, 'C', "/");
  LoadFromEnvironment(map);
  map.loaded = true;
  map.currentKnown = false;
  map.directories.clear();
}

// Takes no lock: the caller must hold the mutex already, which cannot be locked twice by one
// thread. The result is the same object as TheMap returns, so callers may go on using either
// reference.
DriveMap &LoadedMap() {
  DriveMap &map = TheMap();
  if (!map.loaded) LoadDefaults(map);
  return map;
}

// Whether a Linux path lies in a volume's directory; the rest after it.
bool Within(const std::string &path, const std::string &root, std::string &rest) {
  // "/" already ends in the separator that the general case looks for after the root, so it needs
  // its own branch.
  if (root == "/") {
    rest = path.substr(1);
    return path[0] == '/';
  }
  if (path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) {
    rest.clear();
    return true;
  }
  // The match must end at a component boundary: "/srv/database" does not lie in "/srv/data".
  if (path[root.size()] != '/') return false;
  rest = path.substr(root.size() + 1);
  return true;
}

std::optional<std::string> ReverseMapLocked(DriveMap &map, const std::string &linuxPath) {
  if (linuxPath.empty() || linuxPath[0] != '/') return std::nullopt;
  const VolumeInfo *best = nullptr;
  std::string bestRest;
  auto consider = [&](const VolumeInfo &info) {
    std::string rest;
    // The longest directory wins: with C: at "/" and D: at "/srv/data", the path "/srv/data/x"
    // becomes "D:\x". On equal length the first one considered stays, which puts drives before
    // shares and lower letters before higher ones.
    if (Within(linuxPath, info.linuxRoot, rest) && (!best || info.linuxRoot.size() > best->linuxRoot.size())) {
      best = &info;
      bestRest = rest;
    }
  };
  for (const auto &drive : map.drives)
    if (drive) consider(*drive);
  for (const auto &[key, share] : map.shares) consider(share);
  if (!best) return std::nullopt;
  std::string name = best->root + "\\";
  std::string ansiRest = Utf8ToAnsi(bestRest);
  while (!ansiRest.empty() && ansiRest.back() == '/') ansiRest.pop_back();
  for (char &c : ansiRest)
    if (c == '/') c = '\\';
  return name + ansiRest;
}

// Reads the process's working directory as the current directory of its
// volume; a directory outside every volume leaves the first drive's root
// current (the process directory is not changed behind the caller's back).
void EnsureCurrentKnown(DriveMap &map) {
  if (map.currentKnown) return;
  // Set before the attempt, so that a failed read falls back once and is not repeated on each
  // call.
  map.currentKnown = true;
  char buffer[PATH_MAX];
  std::optional<std::string> name;
  if (getcwd(buffer, sizeof buffer)) name = ReverseMapLocked(map, buffer);
  if (name) {
    // Finds where the root ends. In "\\SRV\SH\x" the search from 2 finds the backslash at 5 and
    // the next one at 8, so the root is "\\SRV\SH" and the directory is "\x".
    size_t rootLength = (*name)[1] == ':' ? 2 : name->find('\\', name->find('\\', 2) + 1);
    map.currentVolume = name->substr(0, rootLength);
    map.directories[AnsiUpper(map.currentVolume)] = name->substr(rootLength);
    return;
  }
  for (const auto &drive : map.drives)
    if (drive) {
      map.currentVolume = drive->root;
      return;
    }
  // Reached when no drive is mapped; FindDrive will not find this name.
  map.currentVolume = "C:";
}

// Atomic because DriveMapChanges reads it without taking the mutex.
std::atomic<unsigned> driveMapChanges{0};

}  // namespace

unsigned DriveMapChanges() { return driveMapChanges.load(); }

void ResetDriveMap() {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  LoadDefaults(map);
  ++driveMapChanges;
}

void SetDriveRoot(char letter, const std::string &linuxRoot) {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  // Current directories already recorded are kept; LoadDefaults is what clears them.
  PutDrive(LoadedMap(), letter, linuxRoot);
  ++driveMapChanges;
}

void SetNetworkShare(std::string_view server, std::string_view share, const std::string &linuxRoot) {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  PutShare(LoadedMap(), server, share, linuxRoot);
  ++driveMapChanges;
}

bool SetVolumeMaxComponentLength(std::string_view root, DWORD length) {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  LoadedMap();
  // Counted before the root is checked, so a call that returns false raises the counter too.
  ++driveMapChanges;
  if (root.size() == 2 && root[1] == ':') {
    int index = AnsiToUpper(root[0]) - 'A';
    if (index < 0 || index >= 26 || !map.drives[index]) return false;
    map.drives[index]->maxComponentLength = length;
    return true;
  }
  auto it = map.shares.find(AnsiUpper(root));
  if (it == map.shares.end()) return false;
  it->second.maxComponentLength = length;
  return true;
}

std::optional<VolumeInfo> FindDrive(char letter) {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  int index = AnsiToUpper(letter) - 'A';
  if (index < 0 || index >= 26) return std::nullopt;
  return LoadedMap().drives[index];
}

ShareLookup FindShare(std::string_view server, std::string_view share, VolumeInfo &out) {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  LoadedMap();
  auto it = map.shares.find(ShareKey(server, share));
  if (it != map.shares.end()) {
    out = it->second;
    return ShareLookup::Found;
  }
  // The closing backslash keeps "\\SRV" from matching a share of "\\SRV2".
  std::string prefix = AnsiUpper("\\\\" + std::string(server) + "\\");
  for (const auto &[key, info] : map.shares)
    if (key.compare(0, prefix.size(), prefix) == 0) return ShareLookup::NoShare;
  return ShareLookup::NoServer;
}

// Must not hold the mutex here, since FindDrive and FindShare each lock it themselves.
std::optional<VolumeInfo> FindVolume(std::string_view root) {
  if (root.size() == 2 && root[1] == ':') return FindDrive(root[0]);
  if (root.size() < 3 || root[0] != '\\' || root[1] != '\\') return std::nullopt;
  std::string_view unc = root.substr(2);
  size_t slash = unc.find('\\');
  if (slash == std::string_view::npos) return std::nullopt;
  VolumeInfo info;
  if (FindShare(unc.substr(0, slash), unc.substr(slash + 1), info) != ShareLookup::Found) return std::nullopt;
  return info;
}

DWORD LogicalDriveMask() {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  LoadedMap();
  // With C: and D: mapped the mask is 4 + 8 = 12.
  DWORD mask = 0;
  for (int i = 0; i < 26; ++i)
    if (map.drives[i]) mask |= DWORD{1} << i;
  return mask;
}

std::optional<std::string> LinuxPathToWindowsName(const std::string &linuxPath) {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  return ReverseMapLocked(LoadedMap(), linuxPath);
}

std::string CurrentVolume() {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  EnsureCurrentKnown(LoadedMap());
  return map.currentVolume;
}

std::string DirectoryOnVolume(std::string_view volume) {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  EnsureCurrentKnown(LoadedMap());
  auto it = map.directories.find(AnsiUpper(volume));
  return it == map.directories.end() ? "\\" : it->second;
}

void SetCurrentDirectoryOf(std::string_view volume, std::string_view directory) {
  DriveMap &map = TheMap();
  std::lock_guard<std::mutex> lock(map.mutex);
  // The process directory has to be read first; otherwise the next query would read it and
  // overwrite what is recorded here.
  EnsureCurrentKnown(LoadedMap());
  map.currentVolume = std::string(volume);
  map.directories[AnsiUpper(volume)] = std::string(directory);
}
