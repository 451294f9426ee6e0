// The report output window: the page bitmap, its scrolling in per cent of
// the page, the white strips beyond the page, and the page commands.
#include "reports/engine/report_output_window.h"

#include <algorithm>

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/missing_service.h"
#include "foundation/runtime_error.h"
#include "platform/mfc/cmd_target.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/doc_template.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "reports/engine/page_template.h"
#include "reports/engine/report_object.h"
#include "reports/engine/report_render.h"
#include "shell/frames/template_classes.h"

// ---- The document ----

namespace {

// Shows one report page at a time from a memory bitmap. The document holds the report's script
// object and the wanted page number; commands change only that number and invalidate the window,
// and OnDraw renders when it differs from the page last rendered. Other paints just copy the
// bitmap. Pages are rendered forwards, each going on from the template the one before left, so
// returning to page one means a full restart. Page sizes are in twips, scroll positions in per
// cent of the page and the bitmap in pixels, so most arithmetic here converts between them.
constexpr int kReportFileType = 10;

}  // namespace

IMPLEMENT_DYNCREATE(CReportOutputDoc, CDocument)

BEGIN_MESSAGE_MAP(CReportOutputDoc, CDocument)
  ON_UPDATE_COMMAND_UI(kReportRunCommand, OnUpdateRun)
  ON_COMMAND(kReportDesignCommand, OnDesign)
END_MESSAGE_MAP()

CReportOutputDoc::~CReportOutputDoc() {
  if (m_reportObject) m_reportObject->Release();
}

// The report's script object is what is held: it keeps the report and its
// script face alive after the program that rendered it dropped its
// variables, so the pages still render and fire their events.
void CReportOutputDoc::AttachReport(CReport *report) {
  ISupports *object = report ? report->ScriptObject() : nullptr;
  // Counted before the old object is released, so attaching the same report again cannot end it. A
  // null report just detaches.
  if (object) object->AddRef();
  if (m_reportObject) m_reportObject->Release();
  m_reportObject = object;
}

void CReportOutputDoc::AttachReport(CReport *report, const char *title) {
  AttachReport(report);
  SetTitle(title);
}

CReport *CReportOutputDoc::Report() const { return GetInterfaceAs<CReport>(m_reportObject, IID_CReport); }

// The window is the report's running view.
void CReportOutputDoc::OnUpdateRun(CCmdUI *pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetRadio(TRUE);
}

// A report never saved asks for the file it is to be designed in; a
// cancelled dialog leaves everything as it was. Writing the source and
// opening it come with the report designer, which is not part of the
// workspace yet: say so rather than leave the command doing nothing.
void CReportOutputDoc::OnDesign() {
  CReport *report = Report();
  if (!report) return;
  if (report->SourceFileName().empty()) {
    const int types[] = {kReportFileType};
    const std::string pattern = std::string("*") + GetFileTypeExtension(kReportFileType);
    CFileName chosen;
    if (!FileNameDialogs().ShowFileDialog(chosen, "", nullptr, pattern.c_str(), kFileDialogSave, types, 1)) return;
  }
  RaiseErrorText(kErrorServiceMissing, "report designer");
}

// ---- The view ----

IMPLEMENT_DYNCREATE(CReportOutputView, CView)

BEGIN_MESSAGE_MAP(CReportOutputView, CView)
  ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
  ON_MESSAGE(WM_VSCROLL, OnVerticalScroll)
  ON_MESSAGE(WM_HSCROLL, OnHorizontalScroll)
  ON_WM_SIZE()
  ON_COMMAND(kReportNextPageCommand, OnNextPage)
  ON_UPDATE_COMMAND_UI(kReportNextPageCommand, OnUpdateNextPage)
  ON_COMMAND(kReportFirstPageCommand, OnFirstPage)
  ON_UPDATE_COMMAND_UI(kReportFirstPageCommand, OnUpdateFirstPage)
  ON_COMMAND(kReportPrintCommand, OnPrintReport)
  ON_COMMAND(kReportSaveAsHtmlCommand, OnSaveAsHtml)
END_MESSAGE_MAP()

CReportOutputView::~CReportOutputView() {
  FreePageBitmap();
  KeepNextPageTemplate(nullptr);
}

void CReportOutputView::KeepNextPageTemplate(ISupports *pageTemplate) {
  // The same order as in AttachReport: the template passed in may be the very one already kept.
  if (pageTemplate) pageTemplate->AddRef();
  if (m_nextPageTemplate) m_nextPageTemplate->Release();
  m_nextPageTemplate = pageTemplate;
}

// Null without a document or with one of another class, so callers test the result.
CReportOutputDoc *CReportOutputView::Document() const { return dynamic_cast<CReportOutputDoc *>(GetDocument()); }

// The engine gives the real title right after.
void CReportOutputView::OnInitialUpdate() {
  if (CDocument *document = GetDocument()) document->SetTitle("");
  CView::OnInitialUpdate();
}

void CReportOutputView::SetTwipsMapping(HDC dc) const {
  // The mode must come first, as the extents have no effect in the fixed modes. 1440 units then
  // span one inch: at 96 dpi a pixel is 15 twips.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1440, 1440, nullptr);
  SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
}

void CReportOutputView::FreePageBitmap() {
  // A bitmap cannot be deleted while it is selected into a DC, so the DC's own bitmap goes back
  // first. The members are cleared on the way, which lets this run again without harm.
  if (m_pageDC && m_previousBitmap) SelectObject(m_pageDC, m_previousBitmap);
  m_previousBitmap = nullptr;
  if (m_pageBitmap) DeleteObject(m_pageBitmap);
  m_pageBitmap = nullptr;
  if (m_pageDC) DeleteDC(m_pageDC);
  m_pageDC = nullptr;
}

// The screen is true colour here, so the page is a plain compatible bitmap
// of the largest page, filled with the first template's colour.
void CReportOutputView::PreparePageBitmap(HDC viewDC) {
  CReport *report = Document() ? Document()->Report() : nullptr;
  // Reset first, so that without a report the size is zero and the bitmap comes out as a single
  // pixel.
  m_pageWidth = m_pageHeight = 0;
  if (report) report->GetLargestPageSize(m_pageHeight, m_pageWidth);
  FreePageBitmap();
  m_pageDC = CreateCompatibleDC(viewDC);
  // The division rounds down, and the extra pixel covers the remainder: 12240 twips at 15 a pixel
  // give 816 + 1 = 817. The max keeps the divisor from being zero.
  const int width = m_pageWidth / std::max(m_twipsPerPixelX, 1) + 1;
  const int height = m_pageHeight / std::max(m_twipsPerPixelY, 1) + 1;
  // Made to match the view's DC, not m_pageDC: a new memory DC holds a monochrome bitmap, and a
  // match to that would lose the colours.
  m_pageBitmap = CreateCompatibleBitmap(viewDC, width, height);
  m_previousBitmap = SelectObject(m_pageDC, m_pageBitmap);
  HBRUSH fill = CreateSolidBrush(report ? report->GetFirstPageColor() : 0xFFFFFF);
  const RECT all{0, 0, width, height};
  FillRect(m_pageDC, &all, fill);
  DeleteObject(fill);
}

CRect CReportOutputView::ClientTwips() const {
  CRect client;
  GetClientRect(&client);
  return CRect(0, 0, client.Width() * m_twipsPerPixelX, client.Height() * m_twipsPerPixelY);
}

void CReportOutputView::OnDraw(CDC *pDC) {
  CReportOutputDoc *document = Document();
  CReport *report = document ? document->Report() : nullptr;
  // Leaves before any page is marked as rendered, so a paint that comes before the report is
  // attached does not use up the first page.
  if (!report) return;
  HDC viewDC = pDC->GetSafeHdc();
  if (document->PageNumber() == m_renderedPage) {
    SetTwipsMapping(viewDC);
  } else {
    CWaitCursor wait;
    // Noted before the render starts, so a paint arriving meanwhile takes the copying branch and
    // does not start a second render.
    m_renderedPage = document->PageNumber();
    SetTwipsMapping(viewDC);
    // Whole twips per pixel: 1440 / 96 = 15 and 1440 / 120 = 12. PreparePageBitmap divides by
    // these, so they must be set before it runs.
    m_twipsPerPixelX = 1440 / GetDeviceCaps(viewDC, LOGPIXELSX);
    m_twipsPerPixelY = 1440 / GetDeviceCaps(viewDC, LOGPIXELSY);
    PreparePageBitmap(viewDC);
    // An information context answers questions about the display without drawing. It gets the same
    // mapping as the page, so both work in twips.
    HDC information = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    SetTwipsMapping(m_pageDC);
    SetTwipsMapping(information);
    bool last = true;
    // The render goes on from the template this window's last page left,
    // whatever other renders did meanwhile; the window keeps it between
    // pages and lets it go with itself.
    if (m_continuing) SetNextPageTemplate(m_nextPageTemplate);
    RenderDesignPage(*report, m_pageDC, information, last, nullptr, !m_continuing);
    CPageTemplate *next = PeekNextPageTemplate();
    // The next template gets its own reference before the shared pointer is cleared below, so
    // clearing cannot take away the page this window still needs.
    KeepNextPageTemplate(next ? next->ScriptObject() : nullptr);
    SetNextPageTemplate(nullptr);
    DeleteDC(information);
    // BitBlt reads its source position in the source DC's mapping, and the copy below gives
    // pixels.
    SetMapMode(m_pageDC, MM_TEXT);
    m_lastPage = last;
    m_continuing = true;
  }
  const CRect client = ClientTwips();
  // At position 50 a page 15840 high starts at 7920 twips, which is pixel row 528 at 15 twips a
  // pixel.
  const int32_t sourceY = m_verticalPosition * m_pageHeight / 100;
  const int32_t sourceX = m_horizontalPosition * m_pageWidth / 100;
  // The bitmap is in pixels: copy in the view's pixels, the page offset
  // taken from twips.
  const int savedMode = SetMapMode(viewDC, MM_TEXT);
  BitBlt(viewDC, 0, 0, client.Width() / std::max(m_twipsPerPixelX, 1), client.Height() / std::max(m_twipsPerPixelY, 1),
         m_pageDC, sourceX / std::max(m_twipsPerPixelX, 1), sourceY / std::max(m_twipsPerPixelY, 1), SRCCOPY);
  SetMapMode(viewDC, savedMode);
  // Waits for the first draw, because the page size and the twips per pixel are known only after a
  // render.
  if (!m_scrollBarsSet) {
    m_scrollBarsSet = true;
    InitialiseScrollBars(client.Width(), client.Height());
  }
}

// White below and right of the visible page, in client pixels.
LRESULT CReportOutputView::OnEraseBackground(WPARAM wParam, LPARAM) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  CRect client;
  GetClientRect(&client);
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // The client row where the page ends: a page of 15840 twips at 15 a pixel is 1056 rows, and at
  // position 25 it has moved up by 264, leaving 792. Zero twips per pixel means nothing was
  // rendered yet, so the page takes no room.
  const int32_t bottom =
      m_twipsPerPixelY ? m_pageHeight / m_twipsPerPixelY - m_verticalPosition * m_pageHeight / m_twipsPerPixelY / 100 : 0;
  if (bottom < client.bottom) {
    const RECT strip{client.left, bottom + 1, client.right, client.bottom};
    FillRect(dc, &strip, white);
  }
  const int32_t right =
      m_twipsPerPixelX ? m_pageWidth / m_twipsPerPixelX - m_horizontalPosition * m_pageWidth / m_twipsPerPixelX / 100 : 0;
  if (right < client.right) {
    const RECT strip{right + 1, client.top, client.right, client.bottom};
    FillRect(dc, &strip, white);
  }
  // Nonzero tells Windows that the background is done. The page area was left alone because OnDraw
  // covers it, which avoids a flicker.
  return 1;
}

int32_t CReportOutputView::Scroll(int bar, WPARAM request, int32_t position, int32_t client, int32_t page) {
  // A report without page templates has no page to move over.
  const int32_t step = page > 0 ? client * 100 / page : 0;
  switch (LOWORD(request)) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= step; break;
    case SB_PAGEDOWN: position += step; break;
    case SB_THUMBPOSITION:
    // The message carries only 16 bits of position, which is enough for a range of 0 to 100.
    case SB_THUMBTRACK: position = static_cast<int16_t>(HIWORD(request)); break;
    default: break;
  }
  if (page <= 0) position = 0;
  // The steps above may overshoot either end; 90 plus a step of 30 is brought back to 100.
  position = std::clamp(position, 0, 100);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // The range is sent for the vertical bar only; the horizontal one keeps what
  // InitialiseScrollBars gave it.
  info.fMask = SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL | (bar == SB_VERT ? SIF_RANGE : 0);
  info.nMin = 0;
  info.nMax = 100;
  info.nPage = static_cast<UINT>(step);
  info.nPos = position;
  SetScrollInfo(m_hWnd, bar, &info, TRUE);
  InvalidateRect(m_hWnd, nullptr, TRUE);
  return position;
}

LRESULT CReportOutputView::OnVerticalScroll(WPARAM wParam, LPARAM) {
  m_verticalPosition = Scroll(SB_VERT, wParam, m_verticalPosition, ClientTwips().Height(), m_pageHeight);
  return 0;
}

LRESULT CReportOutputView::OnHorizontalScroll(WPARAM wParam, LPARAM) {
  m_horizontalPosition = Scroll(SB_HORZ, wParam, m_horizontalPosition, ClientTwips().Width(), m_pageWidth);
  return 0;
}

void CReportOutputView::InitialiseScrollBars(int32_t width, int32_t height) {
  auto set = [this](int bar, int32_t client, int32_t page, int32_t position) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // When the window covers the page the range shrinks to zero, and SIF_DISABLENOSCROLL then
    // greys the bar instead of hiding it.
    info.nMax = client < page ? 100 : 0;
    info.nPage = page > 0 ? static_cast<UINT>(client * 100 / page) : 0;
    info.nPos = position;
    SetScrollInfo(m_hWnd, bar, &info, TRUE);
  };
  set(SB_VERT, height, m_pageHeight, m_verticalPosition);
  set(SB_HORZ, width, m_pageWidth, m_horizontalPosition);
}

void CReportOutputView::OnSize(UINT, int cx, int cy) {
  // WM_SIZE gives pixels, while the page size they are compared with is in twips.
  InitialiseScrollBars(cx * m_twipsPerPixelX, cy * m_twipsPerPixelY);
}

void CReportOutputView::OnNextPage() {
  // Only the number moves here; the paint that follows finds it different from m_renderedPage and
  // renders the page.
  if (CReportOutputDoc *document = Document()) document->SetPageNumber(document->PageNumber() + 1);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CReportOutputView::OnUpdateNextPage(CCmdUI *pCmdUI) { pCmdUI->Enable(!m_lastPage); }

void CReportOutputView::RestartAtFirstPage() {
  m_continuing = false;
  KeepNextPageTemplate(nullptr);
  // Zero matches no page number, so the next paint renders even if the document already stands at
  // page 1. With m_continuing off, that render starts anew and not from a kept template.
  m_renderedPage = 0;
  if (CReportOutputDoc *document = Document()) document->SetPageNumber(1);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CReportOutputView::OnFirstPage() { RestartAtFirstPage(); }

void CReportOutputView::OnUpdateFirstPage(CCmdUI *pCmdUI) {
  const CReportOutputDoc *document = Document();
  pCmdUI->Enable(document && document->PageNumber() > 1);
}

void CReportOutputView::OnPrintReport() {
  CReportOutputDoc *document = Document();
  CReport *report = document ? document->Report() : nullptr;
  // A nonzero answer sends the window back to page one; on zero the page shown and its kept
  // template stay as they are.
  if (report && report->PrintWithDialog()) RestartAtFirstPage();
}

void CReportOutputView::OnSaveAsHtml() {
  CReportOutputDoc *document = Document();
  CReport *report = document ? document->Report() : nullptr;
  if (report && report->SaveAsHtmlFile()) RestartAtFirstPage();
}

// ---- The frame ----

IMPLEMENT_DYNCREATE(CReportOutputWnd, CSystemMDIChildWnd)

BEGIN_MESSAGE_MAP(CReportOutputWnd, CSystemMDIChildWnd)
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
  ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
END_MESSAGE_MAP()

void CReportOutputWnd::OnSetFocus(CWnd *) {
  Default();
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CReportOutputWnd::OnPaletteChanged(WPARAM, LPARAM) {
  // The window that has the focus skips the repaint.
  if (::GetFocus() != m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
  return 0;
}

LRESULT CReportOutputWnd::OnQueryNewPalette(WPARAM, LPARAM) {
  InvalidateRect(m_hWnd, nullptr, TRUE);
  return 1;
}

// ---- Opening ----

namespace {

// Null until SetReportOutputTemplate is called; until then OpenReportOutputWindow returns false.
CDocTemplate *reportOutputTemplate = nullptr;

}  // namespace

void RegisterReportOutputClasses() {
  // The names are plain strings, so renaming a class does not change the name it is registered
  // under.
  RegisterTemplateClass("CReportOutputDoc", RUNTIME_CLASS(CReportOutputDoc));
  RegisterTemplateClass("CReportOutputView", RUNTIME_CLASS(CReportOutputView));
  RegisterTemplateClass("CReportOutputWnd", RUNTIME_CLASS(CReportOutputWnd));
}

void SetReportOutputTemplate(CDocTemplate *docTemplate) { reportOutputTemplate = docTemplate; }

bool OpenReportOutputWindow(CReport &report, const std::string &title) {
  if (!reportOutputTemplate) return false;
  // A null path asks the template for a new, empty document. The cast gives null both when opening
  // fails and when the document is of another class.
  auto *document = dynamic_cast<CReportOutputDoc *>(reportOutputTemplate->OpenDocumentFile(nullptr));
  if (!document) return false;
  // Follows the opening, because OnInitialUpdate blanks the title and would wipe one set earlier.
  document->AttachReport(&report, title.c_str());
  return true;
}
