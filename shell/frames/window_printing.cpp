// Printing a document window: the print dialog's pages in their order (the
// range may run backwards), or one page straight to the run time's printer.
// The main frame is disabled while the pages print and enabled again
// however the printing ends.
#include <algorithm>

#include "foundation/error_presenter.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "platform/mfc/exception.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/user/window.h"
#include "shell/frames/frame_services.h"
#include "shell/frames/system_mdi_child.h"

namespace {

constexpr UINT kPrintDocumentName = 31255;
constexpr UINT kPrintFailedMessage = 31561;
constexpr UINT kPageOfPagesFormat = 31562;
constexpr UINT kPageFormat = 31563;
constexpr int kNoPrintDriverError = 131;
constexpr int kPrinterUnusableError = 196;

// Disables the main frame for its lifetime.
class MainFrameDisabled {
 public:
  MainFrameDisabled() : frame_(GetFrameWindow()) {
    if (frame_) ::EnableWindow(frame_, FALSE);
  }
  ~MainFrameDisabled() {
    if (frame_) ::EnableWindow(frame_, TRUE);
  }
  MainFrameDisabled(const MainFrameDisabled &) = delete;
  MainFrameDisabled &operator=(const MainFrameDisabled &) = delete;

 private:
  HWND frame_;
};

// Runs the pages; a failure of the class library aborts the document. The
// user's own stop (the abort) is silent; any other failure is told in the
// window's message box. Ending the application still ends it.
template <class Pages>
void RunGuardedPages(HWND owner, HDC printer, Pages pages) {
  try {
    pages();
  } catch (const CEndApplicationException &) {
    ::AbortDoc(printer);
    throw;
  } catch (const CUserException &) {
    ::AbortDoc(printer);
  } catch (const CException &) {
    ::AbortDoc(printer);
    OrvikMessageBox(owner, LoadResString(kPrintFailedMessage), "", MB_OK, "", 0);
  }
}

}  // namespace

CString CSystemMDIChildWnd::GetPrintTitle() {
  CString text;
  GetWindowText(text);
  CString title(LoadResString(kPrintDocumentName));
  title += " - [";
  title += text;
  title += "]";
  return title;
}

BOOL CSystemMDIChildWnd::OnPreparePrinting(CKXWPrintInfo *info) {
  CPrintDialog &dialog = *info->printDialog;
  if (info->direct) return dialog.GetDefaults();
  dialog.m_pd.nFromPage = static_cast<WORD>(info->MinPage());
  dialog.m_pd.nToPage = static_cast<WORD>(info->MaxPage());
  if (!WindowPrinting().RunPrintDialog(dialog, m_hWnd)) return FALSE;
  return dialog.m_pd.hDC != nullptr || dialog.CreatePrinterDC() != nullptr;
}

void CSystemMDIChildWnd::OnPrepareDC(CDC *, CKXWPrintInfo *info) {
  if (info->MaxPage() == kUnboundedLastPage && info->currentPage != 1) info->continuePrinting = false;
}

void CSystemMDIChildWnd::OnPrint(CDC *dc, CKXWPrintInfo *info) {
  // Window pixels to printer pixels: the painting's units at 72 to the inch.
  const long double horizontal = dc->GetDeviceCaps(LOGPIXELSX) * 7.2L / 72.0L;
  const long double vertical = dc->GetDeviceCaps(LOGPIXELSY) * 12.0L / 72.0L;
  SetPaintScaling(nullptr, horizontal, vertical, 0, 0);
  ScaleToPage(dc);
  info->continuePrinting = true;
  const int saved = dc->SaveDC();
  try {
    PaintInto(dc, nullptr, 0);
  } catch (...) {
    dc->RestoreDC(saved);
    ClearPaintScaling();
    throw;
  }
  dc->RestoreDC(saved);
  ClearPaintScaling();
}

bool CSystemMDIChildWnd::PrintOnePage(CDC &printer, CKXWPrintInfo &info) {
  POINT corners[2] = {{0, 0}, {printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES)}};
  ::DPtoLP(printer, corners, 2);
  info.pageRect.SetRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  if (::StartPage(printer) <= 0) return false;
  OnPrint(&printer, &info);
  return ::EndPage(printer) > 0;
}

void CSystemMDIChildWnd::PrintPages(CDC &printer, CKXWPrintInfo &info, IPrintAbortBox *abortBox) {
  const UINT low = info.MinPage(), high = std::max(info.MinPage(), info.MaxPage());
  const UINT to = std::clamp<UINT>(info.printDialog->m_pd.nToPage, low, high);
  const UINT from = std::clamp<UINT>(info.printDialog->m_pd.nFromPage, low, high);
  const int step = to < from ? -1 : 1;
  // One past the last page, in the direction of printing; without a last
  // page the loop runs until the window says it has printed its pages.
  const UINT end = to == kUnboundedLastPage ? kUnboundedLastPage : static_cast<UINT>(static_cast<int>(to) + step);
  for (info.currentPage = from; info.currentPage != end; info.currentPage = static_cast<UINT>(static_cast<int>(info.currentPage) + step)) {
    OnPrepareDC(&printer, &info);
    if (!info.continuePrinting) break;
    // The box names the highest page of the range, whichever way it runs.
    if (abortBox)
      abortBox->SetPageText(end == kUnboundedLastPage
                                ? FormatResourceText(kPageFormat, info.currentPage)
                                : FormatResourceText(kPageOfPagesFormat, info.currentPage, std::max(from, to)));
    if (!PrintOnePage(printer, info)) {
      ::AbortDoc(printer);
      return;
    }
  }
  OnEndPrinting(&printer, &info);
  ::EndDoc(printer);
}

void CSystemMDIChildWnd::OnFilePrint() {
  CKXWPrintInfo info;
  if (!OnPreparePrinting(&info)) return;
  CDC printer;
  printer.Attach(info.printDialog->m_pd.hDC);
  OnBeginPrinting(&printer, &info);
  std::unique_ptr<IPrintAbortBox> abortBox = WindowPrinting().CreateAbortBox(m_hWnd);
  {
    MainFrameDisabled disabled;
    const CString name = GetPrintTitle();
    DOCINFOA document{sizeof(DOCINFOA), name, nullptr, nullptr, 0};
    if (::StartDocA(printer, &document) > 0)
      RunGuardedPages(m_hWnd, printer, [&] { PrintPages(printer, info, abortBox.get()); });
  }
  abortBox.reset();
  printer.Detach();  // the dialog owns the DC and deletes it with the job
}

void CSystemMDIChildWnd::PrintWindowToPrinter() {
  PrintDevice device;
  if (!WindowPrinting().CurrentPrintDevice(device)) RaiseError(kNoPrintDriverError);
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_ORIENTATION;
  mode.dmOrientation = WindowPrinting().PortraitOrientation() ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  HDC dc = ::CreateDC(device.driver.c_str(), device.device.c_str(), device.port.c_str(), &mode);
  if (!dc) RaiseError(kPrinterUnusableError);
  CDC printer;
  printer.Attach(dc);
  CKXWPrintInfo info;
  {
    MainFrameDisabled disabled;
    const CString name = GetPrintTitle();
    DOCINFOA document{sizeof(DOCINFOA), name, nullptr, nullptr, 0};
    if (::StartDocA(printer, &document) > 0)
      RunGuardedPages(m_hWnd, printer, [&] {
        if (PrintOnePage(printer, info)) ::EndDoc(printer);
        else ::AbortDoc(printer);
      });
  }
  printer.DeleteDC();
}
