// The view's print protocol: the page loop of the class library over a
// printer DC, with the hooks a view overrides. A page loop stops when the
// view's OnPrepareDC says not to continue, the job's abort procedure says
// stop, or a page fails; the document is then aborted and nothing is left.
#include <algorithm>

#include "platform/mfc/dc.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/print_info.h"
#include "platform/mfc/view.h"
#include "platform/win32/gdi/print/print.h"

BOOL CView::OnPreparePrinting(CPrintInfo *) { return TRUE; }
void CView::OnBeginPrinting(CDC *, CPrintInfo *) {}
void CView::OnEndPrinting(CDC *, CPrintInfo *) {}

// Without a page count only the first page prints.
void CView::OnPrepareDC(CDC *pDC, CPrintInfo *pInfo) {
  if (pInfo && pInfo->GetMaxPage() == 0xFFFF && pInfo->m_nCurPage != 1) pInfo->m_bContinuePrinting = FALSE;
  OnPrepareDC(pDC);
}

void CView::OnPrint(CDC *pDC, CPrintInfo *) { OnDraw(pDC); }

BOOL CView::DoPreparePrinting(CPrintInfo *pInfo) {
  CPrintDialog *dialog = pInfo->m_pPD;
  if (pInfo->m_bDirect) return dialog->GetDefaults();
  dialog->m_pd.nFromPage = static_cast<WORD>(pInfo->GetMinPage());
  dialog->m_pd.nToPage = static_cast<WORD>(pInfo->GetMaxPage());
  if (dialog->DoModal() != IDOK) return FALSE;
  return dialog->m_pd.hDC != nullptr || dialog->CreatePrinterDC() != nullptr;
}

BOOL CView::PrintView(CPrintInfo &info) {
  if (!OnPreparePrinting(&info)) return FALSE;
  CDC printer;
  if (!info.m_pPD->m_pd.hDC || !printer.Attach(info.m_pPD->m_pd.hDC)) return FALSE;
  CString title;
  if (CFrameWnd *frame = GetParentFrame()) frame->GetWindowText(title);
  DOCINFOA doc{sizeof(DOCINFOA), title, nullptr, nullptr, 0};
  OnBeginPrinting(&printer, &info);
  bool printed = StartDocA(printer, &doc) > 0;
  const UINT from = std::clamp(info.GetFromPage(), info.GetMinPage(), info.GetMaxPage());
  const UINT to = std::clamp(info.GetToPage(), info.GetMinPage(), info.GetMaxPage());
  for (info.m_nCurPage = from; printed && info.m_nCurPage <= to; ++info.m_nCurPage) {
    OnPrepareDC(&printer, &info);
    if (!info.m_bContinuePrinting) break;
    info.m_rectDraw.SetRect(0, 0, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES));
    POINT corners[2] = {{info.m_rectDraw.left, info.m_rectDraw.top}, {info.m_rectDraw.right, info.m_rectDraw.bottom}};
    ::DPtoLP(printer, corners, 2);
    info.m_rectDraw.SetRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    printed = StartPage(printer) > 0;
    if (printed) OnPrint(&printer, &info);
    printed = printed && EndPage(printer) > 0;
  }
  OnEndPrinting(&printer, &info);
  if (printed) printed = EndDoc(printer) > 0;
  if (!printed) AbortDoc(printer);
  printer.Detach();  // the dialog owns the DC
  return printed;
}

void CView::OnFilePrint() {
  CPrintInfo info;
  PrintView(info);
}
