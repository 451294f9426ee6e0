// Full Windows names and their resolution to Linux paths.
#include "platform/win32/kernel/path_model.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/short_name.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The reserved name a file-name component stands for, or empty. The name
// counts up to its first dot, without trailing blanks or a colon.
std::string ReservedDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == ':')) base.remove_suffix(1);
  std::string upper = AnsiUpper(base);
  if (upper == "NUL" || upper == "CON" || upper == "PRN" || upper == "AUX") return upper;
  if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
      upper[3] >= '1' && upper[3] <= '9')
    return upper;
  return {};
}

// Splits the part below the root into components, removing "." and ".."
// (never above the root) and cutting dots and blanks the Windows way: one
// trailing dot of an inner component, all trailing dots and blanks of the
// last one unless a separator ends the name.
void AppendComponents(std::string_view rest, std::vector<std::string> &components, bool &trailingSeparator) {
  trailingSeparator = !rest.empty() && IsSeparator(rest.back());
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > start) parts.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part(parts[i]);
    bool last = i + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    if (last && !trailingSeparator) {
      while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    } else if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.') {
      part.pop_back();
    }
    if (!part.empty()) components.push_back(part);
  }
}

std::string JoinWindows(const std::string &volume, const std::vector<std::string> &components, bool trailing) {
  std::string text = volume;
  for (const std::string &c : components) text += "\\" + c;
  if (components.empty() || trailing) text += "\\";
  return text;
}

// The component in one case (lower or upper) when it is plain ASCII and not
// already in that case; else empty.
std::string AsciiNameInCase(std::string_view component, bool upper) {
  std::string spelled(component);
  const char from = upper ? 'a' : 'A', to = upper ? 'A' : 'a';
  bool changed = false;
  for (char &c : spelled) {
    if (static_cast<unsigned char>(c) >= 0x80) return {};
    if (c >= from && c <= from + 25) {
      c = static_cast<char>(c - from + to);
      changed = true;
    }
  }
  return changed ? spelled : std::string();
}

// Finds the entry of a directory that a component names: the name that
// differs only in case, else the entry whose alternate name it is.
bool FindEntry(const std::string &linuxDir, std::string_view component, std::string &linuxName) {
  // Most names on disk are lower case, and the rest mostly upper case as old
  // systems wrote them (the program's own libraries among them): those two
  // spellings of a plain name are tried first, which spares listing a big
  // directory such as /tmp.
  for (const bool upper : {false, true})
    if (std::string spelled = AsciiNameInCase(component, upper); !spelled.empty()) {
      struct stat st;
      if (stat(JoinLinuxPath(linuxDir, spelled).c_str(), &st) == 0) {
        linuxName = spelled;
        return true;
      }
    }
  std::vector<DirectoryEntry> entries;
  if (!ReadDirectoryEntries(linuxDir, entries, false)) return false;
  for (const DirectoryEntry &entry : entries)
    if (AnsiEqualNoCase(entry.name, component)) {
      linuxName = entry.linuxName;
      return true;
    }
  if (component.find('~') == std::string_view::npos || !ReadDirectoryEntries(linuxDir, entries)) return false;
  for (const DirectoryEntry &entry : entries)
    if (!entry.alternateName.empty() && AnsiEqualNoCase(entry.alternateName, component)) {
      linuxName = entry.linuxName;
      return true;
    }
  return false;
}

}  // namespace

std::string JoinLinuxPath(const std::string &dir, const std::string &name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

bool HasInvalidNameCharacter(std::string_view component, bool wildcardsAllowed) {
  for (char c : component) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == ':') return true;
    if (!wildcardsAllowed && (c == '*' || c == '?')) return true;
  }
  return false;
}

bool ReadDirectoryEntries(const std::string &linuxDir, std::vector<DirectoryEntry> &out, bool withAlternates) {
  out.clear();
  DIR *dir = opendir(linuxDir.c_str());
  if (!dir) return false;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    out.push_back({name, Utf8ToAnsi(name), {}});
  }
  closedir(dir);
  if (!withAlternates) return true;
  std::vector<std::string> names;
  names.reserve(out.size());
  for (const DirectoryEntry &entry : out) names.push_back(entry.name);
  std::vector<std::string> alternates = AlternateNames(names);
  for (size_t i = 0; i < out.size(); ++i) out[i].alternateName = std::move(alternates[i]);
  return true;
}

DWORD MakeFullPath(std::string_view name, FullPath &out) {
  out = FullPath();
  // The device namespace: "\\.\NAME", and pipes below it.
  if (name.size() >= 4 && IsSeparator(name[0]) && IsSeparator(name[1]) && name[2] == '.' && IsSeparator(name[3])) {
    std::string rest(name.substr(4));
    for (char &c : rest)
      if (c == '/') c = '\\';
    out.text = "\\\\.\\" + rest;
    if (AnsiUpper(rest.substr(0, 5)) == "PIPE\\") {
      out.kind = PathKind::Pipe;
    } else {
      out.kind = PathKind::Device;
      out.device = AnsiUpper(rest);
    }
    return ERROR_SUCCESS;
  }

  std::string_view rest;
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
    // UNC: \\SERVER\SHARE, then the path below the share.
    std::string_view unc = name.substr(2);
    size_t serverEnd = 0;
    while (serverEnd < unc.size() && !IsSeparator(unc[serverEnd])) ++serverEnd;
    if (serverEnd == 0) return ERROR_INVALID_NAME;
    size_t shareStart = serverEnd < unc.size() ? serverEnd + 1 : serverEnd;
    size_t shareEnd = shareStart;
    while (shareEnd < unc.size() && !IsSeparator(unc[shareEnd])) ++shareEnd;
    out.volume = "\\\\" + std::string(unc.substr(0, serverEnd));
    if (shareEnd > shareStart) out.volume += "\\" + std::string(unc.substr(shareStart, shareEnd - shareStart));
    rest = unc.substr(shareEnd);
  } else if (name.size() >= 2 && name[1] == ':' && IsDriveLetter(name[0])) {
    out.volume = std::string(name.substr(0, 2));
    rest = name.substr(2);
    if (rest.empty() || !IsSeparator(rest[0])) AppendComponents(DirectoryOnVolume(out.volume), out.components, out.trailingSeparator);
  } else {
    out.volume = CurrentVolume();
    rest = name;
    if (rest.empty() || !IsSeparator(rest[0])) AppendComponents(DirectoryOnVolume(out.volume), out.components, out.trailingSeparator);
  }
  AppendComponents(rest, out.components, out.trailingSeparator);

  bool unc = out.volume.size() > 2 && out.volume[0] == '\\';
  if (!unc && !out.components.empty()) {
    std::string device = ReservedDeviceName(out.components.back());
    if (!device.empty()) {
      out.kind = PathKind::Device;
      out.device = device;
      std::string_view typed(out.components.back());
      out.text = "\\\\.\\" + std::string(typed.substr(0, typed.find('.')));
      while (out.text.back() == ' ' || out.text.back() == ':') out.text.pop_back();
      return ERROR_SUCCESS;
    }
  }
  out.text = JoinWindows(out.volume, out.components, out.trailingSeparator);
  return ERROR_SUCCESS;
}

bool ResolvePath(const char *name, ResolvedPath &out) {
  out = ResolvedPath();
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string_view text(name);
  if (text.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (text.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  FullPath full;
  if (DWORD error = MakeFullPath(text, full)) {
    SetLastError(error);
    return false;
  }
  return ResolveFullPath(full, out);
}

bool ResolveFullPath(const FullPath &full, ResolvedPath &out) {
  out = ResolvedPath();
  out.full = full;
  if (full.kind != PathKind::File) return true;
  if (full.text.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  for (const std::string &component : full.components)
    if (HasInvalidNameCharacter(component, false)) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }

  VolumeInfo volume;
  if (full.volume[0] == '\\') {
    std::string_view unc = std::string_view(full.volume).substr(2);
    size_t slash = unc.find('\\');
    if (slash == std::string_view::npos) {
      SetLastError(ERROR_BAD_PATHNAME);
      return false;
    }
    switch (FindShare(unc.substr(0, slash), unc.substr(slash + 1), volume)) {
      case ShareLookup::Found: break;
      case ShareLookup::NoServer: SetLastError(ERROR_BAD_NETPATH); return false;
      case ShareLookup::NoShare: SetLastError(ERROR_BAD_NET_NAME); return false;
    }
  } else {
    std::optional<VolumeInfo> drive = FindDrive(full.volume[0]);
    if (!drive) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    volume = *drive;
  }

  // A name typed as it is on disk, the common case, is settled by one stat
  // of the whole path: the walk below would find each component under its
  // typed name and give the same answer, one stat per component.
  struct stat st;
  if (!full.components.empty()) {
    std::string typed = volume.linuxRoot;
    for (const std::string &component : full.components) typed = JoinLinuxPath(typed, AnsiToUtf8(component));
    if (stat(typed.c_str(), &st) == 0) {
      out.linuxPath = typed;
      out.linuxName = AnsiToUtf8(full.components.back());
      out.exists = out.parentExists = true;
      out.isDirectory = S_ISDIR(st.st_mode);
      return true;
    }
  }
  std::string path = volume.linuxRoot;
  bool found = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  bool isDirectory = found;
  out.parentExists = found || full.components.empty();
  for (size_t i = 0; i < full.components.size(); ++i) {
    bool last = i + 1 == full.components.size();
    std::string typed = AnsiToUtf8(full.components[i]);
    if (!found) {
      path = JoinLinuxPath(path, typed);
      continue;
    }
    if (!isDirectory) {
      // A file used as a directory: nothing below it exists.
      found = false;
      out.parentExists = false;
      path = JoinLinuxPath(path, typed);
      continue;
    }
    out.parentExists = true;
    std::string candidate = JoinLinuxPath(path, typed);
    std::string onDisk = typed;
    if (stat(candidate.c_str(), &st) != 0) {
      if (errno != ENOENT || !FindEntry(path, full.components[i], onDisk) ||
          stat((candidate = JoinLinuxPath(path, onDisk)).c_str(), &st) != 0) {
        found = false;
        if (!last) out.parentExists = false;
        path = candidate;
        out.linuxName = onDisk;
        continue;
      }
    }
    path = candidate;
    out.linuxName = onDisk;
    isDirectory = S_ISDIR(st.st_mode);
  }
  out.linuxPath = path;
  out.exists = found;
  out.isDirectory = found && isDirectory;
  if (full.components.empty()) out.linuxName.clear();
  return true;
}
