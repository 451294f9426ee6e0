// The volumes the kernel layer knows and the current directory of each. A
// drive letter or a UNC root "\\SERVER\SHARE" names a Linux directory: by
// default only C:, at "/", so the Linux path /tmp/x is C:\tmp\x. Other volumes
// come from the environment variable VELMORA_DRIVES, a list separated by ";"
// of entries such as "D:=/srv/data" or "\\SERVER\SHARE=/srv/share", or from
// the functions below (tests). A UNC root that is not configured does not
// exist.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

struct VolumeInfo {
  std::string root;       // "C:" or "\\SERVER\SHARE", as configured
  std::string linuxRoot;  // absolute Linux directory, without a trailing "/" (except "/")
  DWORD maxComponentLength = 255;
  bool remote = false;    // a UNC share
};

// Back to C: at "/" plus VELMORA_DRIVES; the current directory follows the
// process's working directory again.
void ResetDriveMap();
// Maps a drive letter to a Linux directory; an empty directory removes it.
void SetDriveRoot(char letter, const std::string &linuxRoot);
// Maps \\SERVER\SHARE to a Linux directory; an empty directory removes it.
void SetNetworkShare(std::string_view server, std::string_view share, const std::string &linuxRoot);
// Sets the longest file-name component a volume reports (255 by default). A
// volume of 12 behaves as one without long names. False for an unknown root.
bool SetVolumeMaxComponentLength(std::string_view root, DWORD length);

// Counts the changes made by the four functions above, so that what was
// worked out from a Windows name can tell it may now name another file.
unsigned DriveMapChanges();

std::optional<VolumeInfo> FindDrive(char letter);
enum class ShareLookup { Found, NoServer, NoShare };
ShareLookup FindShare(std::string_view server, std::string_view share, VolumeInfo &out);
// The volume of a root "C:" or "\\SERVER\SHARE".
std::optional<VolumeInfo> FindVolume(std::string_view root);
// Bit 0 for A:, bit 2 for C: and so on.
DWORD LogicalDriveMask();

// The Windows name of a Linux path: the volume whose directory holds it most
// closely (a drive before a share of the same directory), then the rest with
// backslashes, in the code page. Nothing when no volume holds it.
std::optional<std::string> LinuxPathToWindowsName(const std::string &linuxPath);

// The volume of the current directory ("C:" or "\\SERVER\SHARE").
std::string CurrentVolume();
// The current directory of a volume without its root: "\" or "\DIR\SUB".
// Volumes never entered are at their root.
std::string DirectoryOnVolume(std::string_view volume);
// Records the new current directory once the process has entered it.
void SetCurrentDirectoryOf(std::string_view volume, std::string_view directory);
