// Windows error numbers that the file exceptions map to causes but that the
// kernel layer's last_error.h does not list (mostly network, device and
// media errors that the kernel layer never sets itself but that a Windows
// number handed in from elsewhere may carry).
#pragma once

#include "platform/win32/kernel/last_error.h"

#ifndef ERROR_BAD_FORMAT
// Each number is guarded, so a definition already made by last_error.h wins and nothing is defined
// twice. That works only while the include stands above the guards. Keep the values distinct,
// since they become case labels of one switch in CFileException::OsErrorToException.
#define ERROR_BAD_FORMAT 11L
#endif
#ifndef ERROR_INVALID_ACCESS
#define ERROR_INVALID_ACCESS 12L
#endif
#ifndef ERROR_BAD_UNIT
// Maps to hardIO, as do ERROR_BAD_COMMAND and ERROR_CRC below.
#define ERROR_BAD_UNIT 20L
#endif
#ifndef ERROR_BAD_COMMAND
#define ERROR_BAD_COMMAND 22L
#endif
#ifndef ERROR_CRC
#define ERROR_CRC 23L
#endif
#ifndef ERROR_BAD_LENGTH
// Maps to badSeek together with ERROR_SECTOR_NOT_FOUND, not to hardIO like its neighbour
// ERROR_CRC.
#define ERROR_BAD_LENGTH 24L
#endif
#ifndef ERROR_NOT_DOS_DISK
#define ERROR_NOT_DOS_DISK 26L
#endif
#ifndef ERROR_SECTOR_NOT_FOUND
#define ERROR_SECTOR_NOT_FOUND 27L
#endif
#ifndef ERROR_WRONG_DISK
// Counts as badPath, while ERROR_DISK_CHANGE counts as fileNotFound.
#define ERROR_WRONG_DISK 34L
#endif
#ifndef ERROR_SHARING_BUFFER_EXCEEDED
// Maps to tooManyOpenFiles, as ERROR_TOO_MANY_NAMES and ERROR_NO_MORE_SEARCH_HANDLES do.
#define ERROR_SHARING_BUFFER_EXCEEDED 36L
#endif
#ifndef ERROR_DUP_NAME
#define ERROR_DUP_NAME 52L
#endif
#ifndef ERROR_NETWORK_BUSY
// The network errors do not share one cause: this one becomes accessDenied, ERROR_DEV_NOT_EXIST
// becomes badPath and ERROR_UNEXP_NET_ERR becomes hardIO.
#define ERROR_NETWORK_BUSY 54L
#endif
#ifndef ERROR_DEV_NOT_EXIST
#define ERROR_DEV_NOT_EXIST 55L
#endif
#ifndef ERROR_ADAP_HDW_ERR
#define ERROR_ADAP_HDW_ERR 57L
#endif
#ifndef ERROR_BAD_NET_RESP
#define ERROR_BAD_NET_RESP 58L
#endif
#ifndef ERROR_UNEXP_NET_ERR
#define ERROR_UNEXP_NET_ERR 59L
#endif
#ifndef ERROR_BAD_REM_ADAP
#define ERROR_BAD_REM_ADAP 60L
#endif
#ifndef ERROR_NO_SPOOL_SPACE
// The one number that maps to directoryFull.
#define ERROR_NO_SPOOL_SPACE 62L
#endif
#ifndef ERROR_NETNAME_DELETED
#define ERROR_NETNAME_DELETED 64L
#endif
#ifndef ERROR_NETWORK_ACCESS_DENIED
#define ERROR_NETWORK_ACCESS_DENIED 65L
#endif
#ifndef ERROR_BAD_DEV_TYPE
#define ERROR_BAD_DEV_TYPE 66L
#endif
#ifndef ERROR_BAD_NET_NAME
#define ERROR_BAD_NET_NAME 67L
#endif
#ifndef ERROR_TOO_MANY_NAMES
#define ERROR_TOO_MANY_NAMES 68L
#endif
#ifndef ERROR_SHARING_PAUSED
#define ERROR_SHARING_PAUSED 70L
#endif
#ifndef ERROR_REQ_NOT_ACCEP
#define ERROR_REQ_NOT_ACCEP 71L
#endif
#ifndef ERROR_ALREADY_ASSIGNED
#define ERROR_ALREADY_ASSIGNED 85L
#endif
#ifndef ERROR_INVALID_PASSWORD
#define ERROR_INVALID_PASSWORD 86L
#endif
#ifndef ERROR_NET_WRITE_FAULT
#define ERROR_NET_WRITE_FAULT 88L
#endif
#ifndef ERROR_DISK_CHANGE
#define ERROR_DISK_CHANGE 107L
#endif
#ifndef ERROR_DRIVE_LOCKED
// Maps to lockViolation, like ERROR_LOCK_FAILED.
#define ERROR_DRIVE_LOCKED 108L
#endif
#ifndef ERROR_NO_MORE_SEARCH_HANDLES
#define ERROR_NO_MORE_SEARCH_HANDLES 113L
#endif
#ifndef ERROR_INVALID_TARGET_HANDLE
#define ERROR_INVALID_TARGET_HANDLE 114L
#endif
#ifndef ERROR_INVALID_CATEGORY
#define ERROR_INVALID_CATEGORY 117L
#endif
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef ERROR_NO_VOLUME_LABEL
#define ERROR_NO_VOLUME_LABEL 125L
#endif
#ifndef ERROR_SEEK_ON_DEVICE
#define ERROR_SEEK_ON_DEVICE 132L
#endif
#ifndef ERROR_DIR_NOT_ROOT
#define ERROR_DIR_NOT_ROOT 144L
#endif
#ifndef ERROR_LABEL_TOO_LONG
#define ERROR_LABEL_TOO_LONG 154L
#endif
#ifndef ERROR_LOCK_FAILED
#define ERROR_LOCK_FAILED 167L
#endif
#ifndef ERROR_INVALID_ORDINAL
// This and ERROR_INVALID_EXE_SIGNATURE map to invalidFile.
#define ERROR_INVALID_ORDINAL 182L
#endif
#ifndef ERROR_INVALID_EXE_SIGNATURE
#define ERROR_INVALID_EXE_SIGNATURE 191L
#endif
#ifndef ERROR_META_EXPANSION_TOO_LONG
#define ERROR_META_EXPANSION_TOO_LONG 208L
#endif
#ifndef ERROR_OPERATION_ABORTED
// An aborted or unfinished overlapped operation is reported as hardIO.
#define ERROR_OPERATION_ABORTED 995L
#endif
#ifndef ERROR_IO_INCOMPLETE
#define ERROR_IO_INCOMPLETE 996L
#endif
#ifndef ERROR_SWAPERROR
#define ERROR_SWAPERROR 999L
#endif
