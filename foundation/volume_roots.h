// Volume roots of file names: a drive ("C:") or a UNC root of a server and a
// share ("\\SERVER\SHARE", either slash). A UNC root is found by trying to
// enter the name's leading parts as directories, shortest first; the roots
// found are remembered (upper-cased) for the whole run, so a root is looked
// for on the disk once. The run time's default volume is the root that a
// name without one belongs to.
#pragma once

#include "foundation/file_name.h"

// Past the path's root; the path itself when it has none.
const char *SkipVolumeRoot(const char *path);
int GetVolumeRootLength(const char *path);
// Whether the path is written with a root: its second character is ":" or
// it is a UNC start.
bool HasVolumeRoot(const char *path);
// A UNC start: two slashes followed by neither a slash nor the end.
bool IsUncRoot(const char *path);

// The path's root, or the default volume's when the path has none.
void CopyVolumeRoot(CFileName &out, const char *path);
// The same for the path without leading blanks, a drive letter upper-cased.
void GetVolumeRootOfPath(CFileName &out, const char *path);
// Whether the two paths' roots are the same, without regard to case.
bool IsSameVolume(const char *path, const char *other);
bool IsDefaultVolume(const char *path);
// The root of the platform's current directory, in the locale's set.
void GetCurrentVolumeRoot(CFileName &out);

// The run time's default volume. Start-up sets it to the root of the current
// directory; until then that root is taken when it is first asked for.
const char *GetDefaultVolumeRoot();
void SetDefaultVolumeRoot(const char *root);
