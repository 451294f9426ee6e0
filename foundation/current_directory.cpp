// Current directories over the kernel's per-volume current directories.
#include "foundation/current_directory.h"

#include <cstring>

#include "foundation/database_layer_services.h"
#include "foundation/find_file.h"
#include "foundation/full_path.h"
#include "foundation/locale.h"
#include "foundation/recent_directory_list.h"
#include "foundation/volume_roots.h"
#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

// Works out volume roots and current directories as text over the platform's calls, most of them
// editing a CFileName in place. The platform's directory is read through PlatformCurrentDirectory
// and changed through ChangeCurrentDirectory. Paths are put together from a volume root and a
// directory framed by backslashes. The current directory belongs to the whole process, so a test
// that enters a directory has to go back.
bool IsSlash(char c) { return c == '\\' || c == '/'; }

// The platform's current directory; empty when it cannot be read.
void PlatformCurrentDirectory(CFileName &out) {
  char directory[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
  // For a buffer that is too small the platform returns the size it needs, so a length of the
  // buffer size or more means that no text was stored.
  if (length == 0 || length >= sizeof directory) directory[0] = '\0';
  out = directory;
}

// Ensures the text begins and ends with "\".
void FrameWithBackslashes(CFileName &text) {
  if (text.IsEmpty() || !IsSlash(text.Text()[0])) {
    CFileName framed = "\\";
    framed.Append(text);
    text = framed;
  }
  AppendBackslash(text);
}

}  // namespace

void GetDirectoryOnVolume(CFileName &root) {
  CFileName full;
  if (root.Length() == 2 && root.Text()[1] == ':') {
    // A drive's name alone stands for its current directory.
    char directory[MAX_PATH];
    // The full path of a bare "D:" is the current directory of that drive, even while another
    // drive is current.
    DWORD length = GetFullPathNameA(root, sizeof directory, directory, nullptr);
    if (length > 0 && length < sizeof directory) full = directory;
  } else {
    PlatformCurrentDirectory(full);
    // A root that is neither a bare drive nor on the current volume stands for itself, and
    // skipping its root then leaves "\".
    if (!IsSameVolume(full, root)) full = root;
  }
  CFileName directory = SkipVolumeRoot(full);
  FrameWithBackslashes(directory);
  root = directory;
}

void GetDriveCurrentDirectory(CFileName &rootOrPath) {
  CFileName root;
  GetVolumeRootOfPath(root, rootOrPath);
  // GetDirectoryOnVolume replaces its argument, so it works on a copy and the root is still there
  // to put in front.
  CFileName directory = root;
  GetDirectoryOnVolume(directory);
  rootOrPath = root;
  rootOrPath.Append(directory);
}

void GetCurrentDirectoryFull(CFileName &out) {
  PlatformCurrentDirectory(out);
  AppendBackslash(out);
}

void GetCurrentDirectoryPart(CFileName &out) {
  CFileName full;
  GetCurrentDirectoryFull(full);
  out = SkipVolumeRoot(full);
  FrameWithBackslashes(out);
}

void GetCurrentDirectoryNoSlash(CFileName &out) {
  GetCurrentDirectoryFull(out);
  RemoveTrailingSlash(out.Buffer());
}

bool ChangeToVolume(const char *path) {
  CFileName current, target;
  PlatformCurrentDirectory(current);
  if (IsSameVolume(current, path)) return false;
  target = path;
  // Only the volume of the path counts: the rest is replaced by that volume's current directory.
  GetDriveCurrentDirectory(target);
  return ChangeCurrentDirectory(target) == 0;
}

DWORD ChangeCurrentDirectory(const char *path) { return SetCurrentDirectoryA(path) ? ERROR_SUCCESS : GetLastError(); }

bool SetDefaultDirectory(const char *path) {
  if (ChangeCurrentDirectory(path) != 0) return false;
  CFileName root;
  GetCurrentVolumeRoot(root);
  SetDefaultVolumeRoot(root);
  return true;
}

void ApplyDefaultDirectory(const char *path) {
  CFileName directory = path;
  GetDriveCurrentDirectory(directory);
  RemoveTrailingSlash(directory.Buffer());
  DatabaseLayerServices().SetSessionDirectory(directory);
  RecentDirectoryList().Add(directory);
}

bool DirectoryExists(const char *name, CFileName &canonical) {
  CFileName directory;
  CopyTrimmedFileName(directory, name);
  RemoveTrailingSlash(directory.Buffer());
  if (directory.IsEmpty()) return false;
  CFileName previous;
  PlatformCurrentDirectory(previous);
  // Entering the directory is the test itself. A failed change leaves the current directory as it
  // was, so only the successful way has to restore it.
  if (ChangeCurrentDirectory(directory) != 0) return false;
  PlatformCurrentDirectory(canonical);
  ChangeCurrentDirectory(previous);
  return true;
}

bool DirectoryExists(const char *name) {
  CFileName canonical;
  return DirectoryExists(name, canonical);
}

bool FileExists(const char *name) {
  CFindFile finder;
  return finder.FindFirst(name, kFindExisting) == 0;
}

bool FileDirectoryExists(const char *name) {
  CFileName directory = name;
  *GetFileNamePart(directory.Buffer()) = '\0';
  if (directory.IsEmpty()) return true;
  return DirectoryExists(directory);
}

const char *SkipCurrentDirectoryPrefix(const char *path) {
  CFileName full;
  GetCurrentDirectoryFull(full);
  int length = full.Length();
  if (length <= GetVolumeRootLength(full) + 1) return path;
  // The prefix ends with a backslash, so with D:\WORK current "D:\WORKS\X" does not match.
  if (int(std::strlen(path)) < length || CompareStringsNoCaseN(path, full, length) != 0) return path;
  return path + length;
}
