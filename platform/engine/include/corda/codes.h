// The engine's result codes. Every operation returns one of these as a u16;
// 0 is success and the high byte of any other code is its category. Codes
// that the calling layers test are fixed by them; the rest are ours, and
// each has its English message text in the engine (EngineGetErrorMessageText).
#pragma once

#include <cstdint>

typedef uint16_t ENGResult;

enum : ENGResult {
  kEngOk = 0,
  kEngCallbackFailed = 0x0001,       // a host callback failed; its error is pending in the host
  kEngBeginOfCursor = 0x2201,
  kEngEndOfCursor = 0x2202,
  kEngRecordGone = 0x2204,
  kEngRecordNotInView = 0x2205,
  kEngNoEqualKey = 0x2206,
  kEngBlobOffsetBeyondSize = 0x2207,
  kEngUnknownAlias = 0x2208,
  kEngMemoFileMissing = 0x220A,
  kEngFileNotFound = 0x2301,
  kEngRecordChangedOnDisk = 0x2303,
  kEngPathNotFound = 0x2401,
  kEngTableReadOnly = 0x2406,
  kEngOutOfMemory = 0x2501,
  kEngDiskFull = 0x2503,
  kEngTooManyLocks = 0x250D,
  kEngKeyViolation = 0x2601,
  kEngBelowMinimum = 0x2602,
  kEngAboveMaximum = 0x2603,
  kEngRequiredField = 0x2604,
  kEngNotInLookupTable = 0x2605,
  kEngMasterRecordMissing = 0x2606,
  kEngDetailRecordsExist = 0x2607,
  kEngInvalidName = 0x2703,          // also: a character the driver's set cannot represent
  kEngIndexDamaged = 0x2109,         // an index file's pages contradict themselves
  kEngIndexOutOfDate = 0x210A,       // an index we cannot keep in order (context 6); REINDEX rebuilds it
  kEngIndexNotFound = 0x270D,
  kEngNoRight = 0x271F,
  kEngValueOutOfRange = 0x2723,
  kEngNotATableOfDriver = 0x2728,
  kEngBadTagName = 0x2726,
  kEngBadKeyExpression = 0x2727,
  kEngTableBusy = 0x2729,
  kEngIndexExists = 0x272B,
  kEngIndexAlreadyOpen = 0x272C,
  kEngReservedName = 0x272F,
  kEngBadFilterTree = 0x2733,        // a filter tree the engine cannot take (the caller may retry without it)
  kEngBadField = 0x2734,
  kEngBadIndexDescriptor = 0x2735,
  kEngKeyTypeMismatch = 0x2738,
  kEngInvalidDate = 0x2741,
  kEngInvalidTime = 0x2742,
  kEngRecordLocked = 0x2801,
  kEngExclusiveImpossible = 0x2803,  // others have the file open
  kEngLockedByAnother = 0x2805,      // opened exclusively or locked by another
  kEngAlreadyLocked = 0x2807,
  kEngNotLocked = 0x2808,
  kEngFieldReadOnly = 0x2901,
  kEngPasswordRequired = 0x2902,
  kEngWrongPassword = 0x2903,
  kEngProtectedTableNoLogon = 0x2907,  // a protected Koral table and no logon that verifies
  kEngBlobReadOnly = 0x2906,
  kEngBlobAlreadyOpen = 0x2A02,      // benign: callers ignore it
  kEngNotApplicable = 0x2A04,        // not supported here; also "not implemented yet"
  kEngCannotOpenForWriting = 0x2A0B,
  kEngMediumReadOnly = 0x2A0F,
  kEngNotAllowedOnObject = 0x2A12,
  kEngLiveAnswerImpossible = 0x2A14, // a live answer was required for a statement that cannot give one
  kEngBatchProblem = 0x2A13,         // a batch move stopped at a value its destination cannot hold
  kEngCancelled = 0x2A15,
  kEngBufferTooSmall = 0x2A16,
  kEngReadOnlyProperty = 0x2A17,
  kEngCopyOntoSource = 0x2A18,       // a copy's destination is its own source, by whatever name
  kEngLogonFailed = 0x2B01,
  kEngAdminLogonRequired = 0x2B32,   // the security system's administrator access is needed
  kEngRecordChangedByAnother = 0x2B33,  // a server row no longer holds the values read
  kEngOsErrorBase = 0x2C00,          // | errno (low byte); the text is stack entry 2
  kEngConfigurationUnreadable = 0x2F01,
  kEngRefused = 0x3001,              // end of list, refused, not possible now
  kEngTableExists = 0x3301,
  kEngFamilyFileExists = 0x3304,
  kEngSqlError = 0x3401,             // the SQL engine's or server's message is context 14
  kEngStatementCancelled = 0x3402,
  kEngUnknownDriver = 0x3E01,
  kEngUnsupportedInterface = 0x3E02,
  kEngUnknownLanguageDriver = 0x3E03,
  kEngDriverUnavailable = 0x3E04,
};

// The context entries of a failure (EngineGetErrorContextEntry).
enum ErrorContext : int {
  kContextObject = 1,
  kContextTable = 3,
  kContextField = 4,
  kContextIndex = 6,
  kContextFile = 7,
  kContextUser = 8,
  kContextDriver = 11,
  kContextNativeCode = 13,
  kContextServerMessage = 14,
  kContextStatement = 20,
};
