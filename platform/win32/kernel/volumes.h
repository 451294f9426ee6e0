// Volume queries over the drive map: the volume record of a root, free space,
// drive types and the drive mask. Every mapped volume reports names of up to
// 255 characters unless configured otherwise (SetVolumeMaxComponentLength): a
// volume of 12 presents itself as a FAT volume without long names.
#pragma once

#include "platform/win32/types.h"

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004

// ---- GetVolumeInformationA ----
// The root must be "X:\" or "\\SERVER\SHARE\" (NULL: the current volume).
// Volumes have no label here; the file-system name is the Linux one ("ext4",
// "tmpfs") or "FAT" for a volume without long names.
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
// ---- GetDiskFreeSpaceA ----
// Counts that would pass 32 bits are given in larger clusters, as Windows
// does for big volumes.
BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
// ---- GetDiskFreeSpaceExA ----
BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
// ---- GetDriveTypeA ----
// Mapped drives are fixed disks, UNC roots remote.
UINT GetDriveTypeA(LPCSTR lpRootPathName);
// ---- GetLogicalDrives ----
DWORD GetLogicalDrives();
