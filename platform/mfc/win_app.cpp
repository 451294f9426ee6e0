// The application object's profile functions over the kernel layer's
// private-profile (INI) functions, and its wait cursor.
#include "platform/mfc/win_app.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/mfc/doc_template.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/profile.h"
#include "platform/win32/user/cursor.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
CWinApp *theApp = nullptr;
}

CWinApp *AfxGetApp() { return theApp; }

CWinApp::CWinApp() : m_pszProfileName(nullptr) { theApp = this; }

CWinApp::~CWinApp() {
  std::free(const_cast<char *>(m_pszProfileName));
  if (theApp == this) theApp = nullptr;
}

BOOL CWinApp::OnIdle(LONG lCount) {
  const BOOL more = CWinThread::OnIdle(lCount);
  if (lCount <= 0) {
    // A document's notice may end templates: only those still made are
    // walked.
    for (CDocTemplate *docTemplate : CDocTemplate::ExistingTemplates()) {
      const std::vector<CDocTemplate *> existing = CDocTemplate::ExistingTemplates();
      if (std::find(existing.begin(), existing.end(), docTemplate) != existing.end()) docTemplate->OnIdle();
    }
  }
  return more;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  if (lpszDefault == nullptr) lpszDefault = "";
  if (m_pszProfileName == nullptr) return lpszDefault;
  // A value that fills the buffer (a list of names: all but its last NUL)
  // may have been cut: read it again with more room.
  bool list = lpszSection == nullptr || lpszEntry == nullptr;
  for (DWORD size = 4096;; size *= 2) {
    CString value;
    DWORD n = GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault, value.GetBuffer((int)size - 1), size,
                                       m_pszProfileName);
    value.ReleaseBuffer((int)n);
    if (n < size - (list ? 2 : 1)) return value;
  }
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  if (m_pszProfileName == nullptr) return (UINT)nDefault;
  return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  if (m_pszProfileName == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", nValue);
  return WriteProfileString(lpszSection, lpszEntry, text);
}

void CWinApp::DoWaitCursor(int nCode) {
  m_nWaitCursorCount += nCode;
  if (m_nWaitCursorCount > 0) {
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (nCode > 0 && m_nWaitCursorCount == 1) m_hcurWaitCursorRestore = previous;
  } else {
    m_nWaitCursorCount = 0;
    SetCursor(m_hcurWaitCursorRestore);
  }
}
