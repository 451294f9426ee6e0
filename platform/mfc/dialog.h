// CDialog: a dialog window with an object. DoModal runs it modally from a
// resource template or a template in memory (InitModalIndirect); Create makes
// it modeless. OnInitDialog, OnOK and OnCancel are the usual overrides; OK
// and Cancel end a modal run with IDOK and IDCANCEL. A modal run that the
// process refuses (a request being served) answers -1 at once, one in a
// non-interactive process IDCANCEL (the window layer's modal rules).
#pragma once

#include "platform/mfc/wnd.h"
#include "platform/win32/user/dialog/dialog.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  CDialog(LPCSTR lpszTemplateName, CWnd *pParentWnd = nullptr);
  CDialog(UINT nIDTemplate, CWnd *pParentWnd = nullptr);

  // A template in memory for the next DoModal; the bytes must outlive it.
  BOOL InitModalIndirect(const void *lpDialogTemplate, CWnd *pParentWnd = nullptr);
  virtual INT_PTR DoModal();
  // Modeless: the window stays until DestroyWindow.
  using CWnd::Create;
  BOOL Create(LPCSTR lpszTemplateName, CWnd *pParentWnd = nullptr);
  BOOL Create(UINT nIDTemplate, CWnd *pParentWnd = nullptr);
  BOOL CreateIndirect(const void *lpDialogTemplate, CWnd *pParentWnd = nullptr);

  void EndDialog(int nResult);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd *pWndCtrl);
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT lpRect) const;

  // Called from WM_INITDIALOG; TRUE lets the first tab stop take the focus.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // The dialog's help topic, a context number of the help file; 0: none.
  virtual DWORD GetHelpId() { return 0; }
  // A modeless dialog takes its keyboard through the dialog manager.
  BOOL PreTranslateMessage(MSG *pMsg) override;

 protected:
  LPCSTR m_lpszTemplateName = nullptr;
  const void *m_lpDialogTemplate = nullptr;
  CWnd *m_pParentWnd = nullptr;

 private:
  friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
  HWND ParentHandle() const;
  DECLARE_MESSAGE_MAP()
};

// The dialog procedure of every CDialog: WM_INITDIALOG reaches OnInitDialog;
// everything else has gone through the message map already.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
