// CFileDialog: the open and save dialogs of the class library. The object
// becomes the dialog's child (the hook dialog, from the caller's template
// when m_ofn names one), so a derived class reaches the dialog's own
// controls through GetParent() and hears the dialog through its
// overridables: OnFileNameOK (TRUE keeps the dialog open), OnInitDone,
// OnFileNameChange and OnLBSelChangedNotify (the file view's selection
// moved), OnFolderChange and OnTypeChange.
#pragma once

#include "platform/mfc/dialog.h"
#include "platform/mfc/string.h"
#include "platform/win32/comdlg/file_dialog.h"

#define CD_LBSELNOITEMS (-1)
#define CD_LBSELCHANGE 0
#define CD_LBSELSUB 1
#define CD_LBSELADD 2

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // The filter is "description|patterns|...||".
  explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                       CWnd *pParentWnd = nullptr);

  INT_PTR DoModal() override;

  // While the dialog runs these read its name box and folder; afterwards
  // the name chosen.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  void SetControlText(int nID, LPCSTR lpsz);
  void HideControl(int nID);
  void SetDefExt(LPCSTR lpsz);

  OPENFILENAMEA m_ofn{};

 protected:
  // TRUE refuses the name and keeps the dialog open.
  virtual BOOL OnFileNameOK();
  virtual void OnLBSelChangedNotify(UINT nIDBox, UINT iCurSel, UINT nCode);
  virtual void OnInitDone();
  virtual void OnFileNameChange();
  virtual void OnFolderChange();
  virtual void OnTypeChange();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

  BOOL m_bOpenFileDialog;

 private:
  friend UINT_PTR CALLBACK AfxFileDialogHook(HWND, UINT, WPARAM, LPARAM);
  CString AskDialog(UINT message) const;
  CString m_strFilter;
  CString m_strDefExt;
  char m_szFileName[MAX_PATH * 2] = "";
  char m_szFileTitle[MAX_PATH] = "";
};

// The hook of every CFileDialog: attaches the object to the hook dialog.
UINT_PTR CALLBACK AfxFileDialogHook(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
