// The program's own file finder: a find-first / find-next walk over the
// platform's directory search that hands out only the entries whose DOS
// attributes fit the search's mask. Every file command, the directory lists
// and the tests whether a file exists go through it.
#pragma once

#include "platform/win32/kernel/find_files.h"
#include "platform/win32/types.h"

// Attribute masks the callers use: 0x80 normal files (neither hidden, system
// nor directory), 130 normal and hidden files (the usual existence test),
// 0x10 directories.
constexpr DWORD kFindNormal = 0x80;
constexpr DWORD kFindExisting = 130;
constexpr DWORD kFindDirectories = 0x10;

class CFindFile {
 public:
  CFindFile() = default;
  ~CFindFile();
  CFindFile(const CFindFile &) = delete;
  CFindFile &operator=(const CFindFile &) = delete;

  // Closes a search that is open and starts one for the pattern (converted
  // from the current locale's character set to ANSI when a locale is open),
  // then moves to the first entry the mask lets through. 0 when an entry was
  // found, 1 otherwise (the search is then closed).
  int FindFirst(const char *pattern, DWORD attributeMask);
  // 0 when a further matching entry was found; 1 when no search is open or
  // none is left (the search is then closed).
  int FindNext();

  const WIN32_FIND_DATAA &FindData() const { return m_findData; }
  const char *FileName() const { return m_findData.cFileName; }
  DWORD Attributes() const { return m_findData.dwFileAttributes; }

  // The entry's last-write time as local DOS date and time words; 0 on
  // success.
  int GetDosDateTime(WORD *date, WORD *time) const;

  // Whether an entry with these attributes passes the mask: with bit 0x80 an
  // entry that is neither hidden, system nor a directory passes; any entry
  // passes when its attributes share a bit with the mask.
  static bool Matches(DWORD attributes, DWORD mask);

 private:
  int SkipToMatch();
  void Close();

  HANDLE m_hSearch = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA m_findData = {};
  DWORD m_attributeMask = 0;
};

// The last-write time as a local SYSTEMTIME; TRUE on success.
BOOL FileTimeToLocalSystemTime(const FILETIME &fileTime, SYSTEMTIME *localTime);
BOOL FileTimeToLocalSystemTime(const CFindFile &finder, SYSTEMTIME *localTime);
BOOL FileTimeToLocalSystemTime(const WIN32_FIND_DATAA &findData, SYSTEMTIME *localTime);
