// The settings file (VELMO.INI, or VELMOSRV.INI for a server agent) as the
// run time reads it: the file start-up chooses, the integer reader, and the
// cached getters of the keys read so far.
#pragma once

// Makes the path (a Windows name) the settings file; every read goes to it.
void SetProfileFileName(const char *path);
const char *GetProfileFileName();

// An integer value: an optional minus sign and digits ("no digits" reads as
// 0); a missing key, or no settings file, gives the default.
int ReadIntSetting(const char *section, const char *key, int defaultValue);
// Writes "%d" at once.
void WriteIntSetting(const char *section, const char *key, int value);

// "Desktop"/"ShowBackupFiles" (default 0): whether directory lists show the
// backup files. The getter reads the file once, then answers its cache; the
// setter stores into the cache and writes the file at once.
int GetDesktopShowBackupFiles();
void SetDesktopShowBackupFiles(int value);
