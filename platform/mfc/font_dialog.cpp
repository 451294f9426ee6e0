// The class library's font dialog.
#include "platform/mfc/font_dialog.h"

IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

CFontDialog::CFontDialog(const LOGFONTA *lplfInitial, DWORD dwFlags, HDC hdcPrinter, CWnd *pParentWnd)
    : CCommonDialog(pParentWnd) {
  m_cf.lStructSize = sizeof m_cf;
  m_cf.lpLogFont = &m_lf;
  m_cf.hDC = hdcPrinter;
  // The flag makes ChooseFontA start from m_lf, so it is set only when an initial font was copied
  // there.
  m_cf.Flags = dwFlags | (lplfInitial ? CF_INITTOLOGFONTSTRUCT : 0);
  if (lplfInitial) m_lf = *lplfInitial;
}

INT_PTR CFontDialog::DoModal() {
  m_cf.hwndOwner = OwnerHandle();
  m_cf.Flags |= CF_ENABLEHOOK;
  // AttachingHook ties this object to the dialog's window while RunAttached runs it.
  m_cf.lpfnHook = AttachingHook;
  return RunAttached([this] { return ChooseFontA(&m_cf); });
}
