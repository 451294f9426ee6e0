// CFindFile over FindFirstFileA / FindNextFileA, and the conversions of a
// found entry's time.
#include "foundation/find_file.h"

#include <cstring>

#include "foundation/locale.h"
#include "platform/win32/kernel/file_times.h"

CFindFile::~CFindFile() { Close(); }

// Resetting the handle makes a repeated call harmless and lets FindNext see that no search is
// open.
void CFindFile::Close() {
  if (m_hSearch != INVALID_HANDLE_VALUE) FindClose(m_hSearch);
  m_hSearch = INVALID_HANDLE_VALUE;
}

// With mask 130 (0x80 and 0x02) an ordinary file passes the first test and a hidden one the
// second, through the shared bit 0x02, while a plain directory (0x10) fails both.
bool CFindFile::Matches(DWORD attributes, DWORD mask) {
  constexpr DWORD kNotNormal = 0x02 | 0x04 | 0x10;  // hidden, system, directory
  if ((mask & 0x80) && !(attributes & kNotNormal)) return true;
  return (attributes & mask) != 0;
}

int CFindFile::FindFirst(const char *pattern, DWORD attributeMask) {
  Close();
  m_attributeMask = attributeMask;
  m_findData = WIN32_FIND_DATAA{};
  char ansi[MAX_PATH];
  const char *name = pattern;
  // A null pattern, or one too long for the buffer with its terminator, is passed on unconverted.
  if (CurrentLocale().Descriptor() && pattern && std::strlen(pattern) < sizeof ansi) {
    CurrentLocale().NativeToAnsi(ansi, pattern);
    name = ansi;
  }
  m_hSearch = FindFirstFileA(name, &m_findData);
  if (m_hSearch == INVALID_HANDLE_VALUE) return 1;
  return SkipToMatch();
}

int CFindFile::FindNext() {
  if (m_hSearch == INVALID_HANDLE_VALUE) return 1;
  if (!FindNextFileA(m_hSearch, &m_findData)) {
    Close();
    return 1;
  }
  return SkipToMatch();
}

// From the entry just read, on to the first one the mask lets through.
int CFindFile::SkipToMatch() {
  // The entry in m_findData is tested before another is read, so the one the caller has just
  // fetched is not skipped.
  while (!Matches(m_findData.dwFileAttributes, m_attributeMask)) {
    if (!FindNextFileA(m_hSearch, &m_findData)) {
      Close();
      return 1;
    }
  }
  return 0;
}

int CFindFile::GetDosDateTime(WORD *date, WORD *time) const {
  FILETIME local;
  // DOS date and time words carry no time zone, so the shift to local time has to come first.
  if (!FileTimeToLocalFileTime(&m_findData.ftLastWriteTime, &local)) return 1;
  return FileTimeToDosDateTime(&local, date, time) ? 0 : 1;
}

BOOL FileTimeToLocalSystemTime(const FILETIME &fileTime, SYSTEMTIME *localTime) {
  FILETIME local;
  // The second conversion runs only when the first has succeeded, so it never reads an unset local
  // time.
  return FileTimeToLocalFileTime(&fileTime, &local) && FileTimeToSystemTime(&local, localTime);
}

BOOL FileTimeToLocalSystemTime(const CFindFile &finder, SYSTEMTIME *localTime) {
  return FileTimeToLocalSystemTime(finder.FindData(), localTime);
}

BOOL FileTimeToLocalSystemTime(const WIN32_FIND_DATAA &findData, SYSTEMTIME *localTime) {
  return FileTimeToLocalSystemTime(findData.ftLastWriteTime, localTime);
}
