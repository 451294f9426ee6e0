// Conversion of Windows file times (100-nanosecond steps since 1601) to
// calendar seconds.
#include "platform/mfc/time.h"

namespace {
// 100-nanosecond steps between 1 January 1601 and 1 January 1970.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;
}  // namespace

CTime::CTime(const FILETIME &fileTime) {
  ULONGLONG quad = ((ULONGLONG)fileTime.dwHighDateTime << 32) | fileTime.dwLowDateTime;
  if (quad == 0) return;
  m_time = (time_t)(((LONGLONG)quad - (LONGLONG)kUnixEpochAsFileTime) / 10000000LL);
}
