// CWinApp, the application object of the class library: the main thread's
// CWinThread (its message loop with idle processing), the wait cursor's
// count, and the profile: the application's settings are read from and
// written to the INI file named by m_pszProfileName through the kernel
// layer's private-profile functions.
#pragma once

#include "platform/mfc/string.h"
#include "platform/mfc/win_thread.h"

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  // The program has one application object; AfxGetApp returns it while it
  // lives.
  CWinApp();
  ~CWinApp() override;

  // The INI file of the profile functions: a string from malloc that the
  // application object frees. To choose another file, free the old one and
  // store a malloc'd copy of the new name. Null: no profile (reads give the
  // defaults, writes fail).
  LPCTSTR m_pszProfileName;

  // The value, or the default when the file, the section or the key is
  // missing. Values of any length are read whole. A null entry gives the
  // section's key names (a null section the section names), each ended by
  // a NUL.
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  // The value read as a decimal number (as GetPrivateProfileIntA reads it),
  // or the default.
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  // A null value deletes the key; a null entry deletes the section.
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  // Writes the number as "%d".
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);

  // Count 0: the thread's idle pass, then the idle processing of every
  // template's open documents; later counts as the thread's.
  BOOL OnIdle(LONG lCount) override;

  // 1 begins a wait (the first shows the wait cursor and keeps the cursor
  // it replaced), -1 ends one (the last puts the kept cursor back), 0 shows
  // the wait cursor again while a wait is on.
  virtual void DoWaitCursor(int nCode);

 protected:
  int m_nWaitCursorCount = 0;
  HCURSOR m_hcurWaitCursorRestore = nullptr;
};

CWinApp *AfxGetApp();
