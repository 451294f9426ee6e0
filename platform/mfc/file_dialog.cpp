// CFileDialog over the window layer's open and save dialogs: the object is
// attached to the hook dialog when it is made, and the dialog's
// notifications reach the overridables through OnNotify.
#include "platform/mfc/file_dialog.h"

#include <cstring>

#include "platform/mfc/resource_handle.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"

// Runs the system's open and save dialogs and feeds their events to virtual functions. The
// constructor fills m_ofn, DoModal publishes the object in a thread-local pointer, and the hook
// takes it from there and attaches it to the hook dialog. From then on notifications arrive at
// OnNotify, and the getters ask the live dialog. DoModal detaches an object still attached at the
// end, and the getters then read the results from m_ofn instead.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {

// The object whose dialog is being made; runs nest (a hook may open
// another file dialog), so each run keeps the one before.
thread_local CFileDialog *fileDialogBeingMade = nullptr;

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd *pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
  m_pParentWnd = pParentWnd;
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = dwFlags | OFN_ENABLEHOOK | OFN_EXPLORER;
  m_ofn.hInstance = AfxGetResourceHandle();
  m_ofn.lpfnHook = AfxFileDialogHook;
  // m_ofn points into the object's own arrays and strings, so the object must stay where it is and
  // those strings must not be changed while m_ofn is in use.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFileName) {
    std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
  }
  if (lpszFilter) {
    // The "|" separators become the NULs of the filter block.
    m_strFilter = lpszFilter;
    // "Text|*.txt||" becomes Text, NUL, *.txt, NUL, NUL; the double NUL ends the list.
    m_strFilter.Replace('|', '\0');
    m_ofn.lpstrFilter = m_strFilter;
  }
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!m_ofn.hwndOwner) m_ofn.hwndOwner = GetActiveWindow();
  CFileDialog *outer = fileDialogBeingMade;
  fileDialogBeingMade = this;
  const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  // Puts back the outer run's value whether or not the hook ever cleared it.
  fileDialogBeingMade = outer;
  // The getters choose their source by m_hWnd, so it must be null before the caller asks for the
  // result.
  if (m_hWnd) Detach();
  return chosen ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK AfxFileDialogHook(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CFileDialog *dialog = fileDialogBeingMade;
  if (!dialog || dialog->m_hWnd) return FALSE;
  fileDialogBeingMade = nullptr;  // a nested run made in the handlers takes its own
  dialog->SubclassWindow(hWnd);
  return dialog->OnInitDialog();
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  const auto *note = reinterpret_cast<const OFNOTIFYA *>(lParam);
  // The CDN codes count down from CDN_FIRST, so the first is the upper bound and CDN_TYPECHANGE
  // the lower. Codes in between without a case are still answered with 0 and TRUE.
  if (!note || note->hdr.code > CDN_FIRST || note->hdr.code < CDN_TYPECHANGE)
    return CDialog::OnNotify(wParam, lParam, pResult);
  *pResult = 0;
  switch (note->hdr.code) {
    case CDN_INITDONE: OnInitDone(); break;
    case CDN_SELCHANGE: {
      OnFileNameChange();
      // m_hWnd is the hook's child dialog; the file list is looked for in its parent, as a list
      // view inside the lst2 control.
      HWND list = FindWindowExA(::GetDlgItem(::GetParent(m_hWnd), lst2), nullptr, WC_LISTVIEWA, nullptr);
      const LRESULT at = list ? ::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) : -1;
      OnLBSelChangedNotify(lst2, static_cast<UINT>(at), at < 0 ? CD_LBSELNOITEMS : CD_LBSELCHANGE);
      break;
    }
    case CDN_FOLDERCHANGE: OnFolderChange(); break;
    case CDN_TYPECHANGE: OnTypeChange(); break;
    // A result other than 0 keeps the dialog open; the default accepts the name.
    case CDN_FILEOK: *pResult = OnFileNameOK(); break;
    default: break;
  }
  return TRUE;
}

BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnLBSelChangedNotify(UINT, UINT, UINT) {}
void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}

CString CFileDialog::AskDialog(UINT message) const {
  HWND dialog = ::GetParent(m_hWnd);
  const LRESULT needed = ::SendMessageA(dialog, message, 0, 0);
  // The first call gives the size needed with its NUL, so 1 is an empty text and a negative value
  // a failure.
  if (needed <= 1) return CString();
  std::string buffer(static_cast<size_t>(needed), '\0');
  ::SendMessageA(dialog, message, static_cast<WPARAM>(needed), reinterpret_cast<LPARAM>(buffer.data()));
  return CString(buffer.c_str());
}

CString CFileDialog::GetPathName() const {
  if (m_hWnd) return AskDialog(CDM_GETFILEPATH);
  return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const {
  if (m_hWnd) return AskDialog(CDM_GETSPEC);
  return CString(m_ofn.lpstrFile + m_ofn.nFileOffset);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
  if (m_hWnd) return AskDialog(CDM_GETFOLDERPATH);
  CString path(m_ofn.lpstrFile);
  // For "C:\DATA\X.DBF" the offset is 8 and the result "C:\DATA"; for "C:\X.DBF" it is 3 and the
  // result "C:\".
  const int name = m_ofn.nFileOffset;
  // A root keeps its backslash.
  return path.Left(name > 3 ? name - 1 : name);
}

void CFileDialog::SetControlText(int nID, LPCSTR lpsz) {
  ::SendMessageA(::GetParent(m_hWnd), CDM_SETCONTROLTEXT, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(lpsz));
}

void CFileDialog::HideControl(int nID) { ::SendMessageA(::GetParent(m_hWnd), CDM_HIDECONTROL, nID, 0); }

// Changes the running dialog only; m_strDefExt and m_ofn keep the extension given at construction.
void CFileDialog::SetDefExt(LPCSTR lpsz) {
  ::SendMessageA(::GetParent(m_hWnd), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(lpsz));
}
