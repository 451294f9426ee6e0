// CTime, the class library's calendar time: seconds since 1 January 1970
// UTC. Only what the file status record needs is here: a time from the
// C library or from a Windows file time, and the seconds back.
#pragma once

#include <ctime>

#include "platform/win32/types.h"

class CTime {
 public:
  CTime() = default;
  CTime(time_t time) : m_time(time) {}
  // A file time of zero (no time recorded) gives the time 0.
  explicit CTime(const FILETIME &fileTime);

  time_t GetTime() const { return m_time; }

  bool operator==(const CTime &other) const { return m_time == other.m_time; }

 private:
  time_t m_time = 0;
};
