// What Windows reports of a file, read from Linux: the DOS attributes (hidden
// for a name with a leading dot, read-only when the owner may not write,
// directory, and archive for every other file, as Windows shows files that
// were written since their last backup), the three times (creation from the
// birth time where the file system keeps one, else zero) and the size.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/win32/types.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFF

struct FileFacts {
  DWORD attributes = 0;
  FILETIME creationTime = {};
  FILETIME lastAccessTime = {};
  FILETIME lastWriteTime = {};
  ULONGLONG size = 0;
  dev_t device = 0;
  ino_t inode = 0;
  nlink_t links = 0;
};

// Facts of the file at a Linux path (symbolic links followed, a dangling link
// read as itself), given the name it is listed under; false with errno set.
bool ReadFileFacts(const std::string &linuxPath, std::string_view name, FileFacts &out);
// The same for an open descriptor.
bool ReadDescriptorFacts(int fd, std::string_view name, FileFacts &out);

// The attributes of a file of the mode and name.
DWORD AttributesOf(mode_t mode, std::string_view name);

// The volume serial number Windows would report for files of a Linux device.
DWORD VolumeSerialOf(dev_t device);
