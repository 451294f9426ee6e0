// Small file-system routines over the platform: making a directory, deleting
// a file, the full path of a name in the locale's character set, a file's
// 8.3 name, and whether a volume keeps long names.
#pragma once

#include "platform/win32/types.h"

// 0 on success, else the platform's error code.
DWORD CreateDirectoryPath(const char *name);
// Deletes the file (its name cut to 259 characters); 0 on success, -1 on
// failure.
int RemoveFile(const char *name);
// The full path of a name given in the current locale's character set, in
// that set; null when the name cannot be expanded or the result does not fit
// size characters with the terminator.
char *FullPathNative(char *buffer, const char *name, int size);
// The file's 8.3 alternate name when a search for it (mask 0x80) finds a file
// that has one, else the name itself; copied with at most size - 1
// characters and a NUL.
char *GetShortFileName(char *buffer, const char *name, int size);
// Whether the volume of the path (of the current directory when null) keeps
// names longer than 8.3: its longest component is above 12 characters.
// maximum receives that length, 12 when the volume cannot be asked.
bool IsLongNameVolume(const char *path, DWORD *maximum);
