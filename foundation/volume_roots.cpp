// Volume roots, the known UNC roots and the default volume.
#include "foundation/volume_roots.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/locale.h"
#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

// Splits a path into its volume root and the rest, and copies or compares such roots. The work
// rests on SkipVolumeRoot, which knows a drive by its colon and settles a UNC start first from the
// remembered roots, then by entering directories, which moves the current directory for a moment.
// Two statics last for the whole run: the list of UNC roots found and the default volume, which
// stands in for a path without a root.
bool VolumeRootsIsSlash(char c) { return c == '\\' || c == '/'; }

// Upper-cased with backslashes, without a final backslash.
std::vector<std::string> &KnownUncRoots() {
  static std::vector<std::string> roots;
  return roots;
}

std::string UncKey(const std::string &candidate) {
  std::string key = AnsiUpper(candidate);
  for (char &c : key)
    if (c == '/') c = '\\';
  return key;
}

bool IsKnownUncRoot(const std::string &candidate) {
  std::string key = UncKey(candidate);
  for (const std::string &root : KnownUncRoots())
    if (root == key) return true;
  return false;
}

// Whether the directory can be entered; the current directory is given back.
bool CanEnter(const std::string &directory) {
  char previous[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof previous, previous);
  if (!SetCurrentDirectoryA(directory.c_str())) return false;
  // A length of 0 means failure, and one of the buffer's size or more means the name did not fit;
  // either way previous holds no directory to go back to.
  if (length > 0 && length < sizeof previous) SetCurrentDirectoryA(previous);
  return true;
}

CFileName &DefaultVolume() {
  static CFileName root;
  return root;
}

}  // namespace

bool IsUncRoot(const char *path) {
  return path && VolumeRootsIsSlash(path[0]) && VolumeRootsIsSlash(path[1]) && path[2] != '\0' && !VolumeRootsIsSlash(path[2]);
}

bool HasVolumeRoot(const char *path) { return path && path[0] && (path[1] == ':' || IsUncRoot(path)); }

const char *SkipVolumeRoot(const char *path) {
  if (!path || !path[0]) return path;
  if (path[1] == ':') return path + 2;
  if (!IsUncRoot(path)) return path;
  // The candidates, shortest first: every prefix that ends before a slash or
  // the end of the path (an empty component makes none).
  std::vector<size_t> ends;
  // IsUncRoot has vouched for the first three characters, so the scan can start at 3. For
  // "\\S\SH\X" the ends are 3, 6 and 8.
  for (size_t i = 3;; ++i) {
    if ((path[i] == '\0' || VolumeRootsIsSlash(path[i])) && !VolumeRootsIsSlash(path[i - 1])) ends.push_back(i);
    if (path[i] == '\0') break;
  }
  for (size_t end : ends)
    if (IsKnownUncRoot(std::string(path, end))) return path + end;
  // The disk is tried only when no remembered root matches at any length. The first part that can
  // be entered wins, and longer ones are not tried.
  for (size_t end : ends) {
    std::string candidate(path, end);
    if (CanEnter(candidate + "\\")) {
      KnownUncRoots().push_back(UncKey(candidate));
      return path + end;
    }
  }
  return path;
}

int GetVolumeRootLength(const char *path) { return int(SkipVolumeRoot(path) - path); }

void CopyVolumeRoot(CFileName &out, const char *path) {
  int length = GetVolumeRootLength(path);
  if (length == 0) {
    out = GetDefaultVolumeRoot();
    return;
  }
  out = std::string(path, size_t(length)).c_str();
}

void GetVolumeRootOfPath(CFileName &out, const char *path) {
  while (*path == ' ') ++path;
  CopyVolumeRoot(out, path);
  // A UNC root has at least three characters, so only a drive such as "c:" is changed.
  if (out.Length() == 2 && out.Text()[1] == ':') out.Buffer()[0] = AnsiToUpper(out.Text()[0]);
}

bool IsSameVolume(const char *path, const char *other) {
  CFileName a, b;
  CopyVolumeRoot(a, path);
  CopyVolumeRoot(b, other);
  return AnsiEqualNoCase(a.Text(), b.Text());
}

bool IsDefaultVolume(const char *path) { return IsSameVolume(path, GetDefaultVolumeRoot()); }

void GetCurrentVolumeRoot(CFileName &out) {
  char directory[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
  if (length == 0 || length >= sizeof directory) directory[0] = '\0';
  LocaleAnsiToNative(directory);
  out = std::string(directory, size_t(GetVolumeRootLength(directory))).c_str();
}

const char *GetDefaultVolumeRoot() {
  CFileName &root = DefaultVolume();
  // An empty root counts as not set, so the current directory is asked again at each call until it
  // yields one.
  if (root.IsEmpty()) GetCurrentVolumeRoot(root);
  return root;
}

void SetDefaultVolumeRoot(const char *root) { DefaultVolume() = root; }
