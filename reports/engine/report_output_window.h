// The report output window: a report rendered with output 0 shows here one
// page at a time, drawn once into a page bitmap at the screen's resolution
// and scrolled over in per cent of the page. The document holds the report
// and the page asked for; the view renders and shows it, and prints it or
// saves it as an HTML file through the report's own commands; the frame is
// a document window of the workspace.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/document.h"
#include "platform/mfc/view.h"
#include "shell/frames/system_mdi_child.h"

class CDocTemplate;
class ISupports;
class CReport;

// Command ids of the window's menu and tool bar.
constexpr UINT kReportRunCommand = 2640;
constexpr UINT kReportDesignCommand = 2641;
constexpr UINT kReportNextPageCommand = 4312;
constexpr UINT kReportFirstPageCommand = 4313;
constexpr UINT kReportPrintCommand = 2029;
constexpr UINT kReportSaveAsHtmlCommand = 2022;

class CReportOutputDoc : public CDocument {
  DECLARE_DYNCREATE(CReportOutputDoc)
 public:
  ~CReportOutputDoc() override;
  // Holds a reference to the report's script object until the document goes.
  void AttachReport(CReport *report);
  void AttachReport(CReport *report, const char *title);
  CReport *Report() const;
  int32_t PageNumber() const { return m_pageNumber; }
  void SetPageNumber(int32_t page) { m_pageNumber = page; }

 protected:
  void OnUpdateRun(CCmdUI *pCmdUI);
  void OnDesign();
  DECLARE_MESSAGE_MAP()

 private:
  ISupports *m_reportObject = nullptr;  // counted
  int32_t m_pageNumber = 1;
};

class CReportOutputView : public CView {
  DECLARE_DYNCREATE(CReportOutputView)
 public:
  ~CReportOutputView() override;
  CReportOutputDoc *Document() const;
  void OnInitialUpdate() override;
  void OnDraw(CDC *pDC) override;

  int32_t VerticalPosition() const { return m_verticalPosition; }
  int32_t HorizontalPosition() const { return m_horizontalPosition; }
  int32_t RenderedPage() const { return m_renderedPage; }
  bool LastPage() const { return m_lastPage; }
  // Back to page 1, rendered afresh from the report's start.
  void RestartAtFirstPage();

 protected:
  LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
  LRESULT OnVerticalScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnHorizontalScroll(WPARAM wParam, LPARAM lParam);
  void OnSize(UINT nType, int cx, int cy);
  void OnNextPage();
  void OnUpdateNextPage(CCmdUI *pCmdUI);
  void OnFirstPage();
  void OnUpdateFirstPage(CCmdUI *pCmdUI);
  // Printing and saving render the report anew: the window starts again at
  // its first page once either was done.
  void OnPrintReport();
  void OnSaveAsHtml();
  DECLARE_MESSAGE_MAP()

 private:
  void SetTwipsMapping(HDC dc) const;
  void PreparePageBitmap(HDC viewDC);
  void FreePageBitmap();
  void KeepNextPageTemplate(ISupports *pageTemplate);
  // The client rectangle in twips.
  CRect ClientTwips() const;
  void InitialiseScrollBars(int32_t width, int32_t height);
  // One scroll message on one bar: the new position, clamped.
  int32_t Scroll(int bar, WPARAM request, int32_t position, int32_t client, int32_t page);

  ISupports *m_nextPageTemplate = nullptr;  // counted: where the next page goes on
  HDC m_pageDC = nullptr;
  HBITMAP m_pageBitmap = nullptr;
  HGDIOBJ m_previousBitmap = nullptr;
  int32_t m_twipsPerPixelX = 0;
  int32_t m_twipsPerPixelY = 0;
  int32_t m_pageWidth = 0;
  int32_t m_pageHeight = 0;
  int32_t m_renderedPage = 0;
  int32_t m_verticalPosition = 0;
  int32_t m_horizontalPosition = 0;
  bool m_continuing = false;
  bool m_lastPage = false;
  bool m_scrollBarsSet = false;
};

class CReportOutputWnd : public CSystemMDIChildWnd {
  DECLARE_DYNCREATE(CReportOutputWnd)
 protected:
  void OnSetFocus(CWnd *pOldWnd);
  // The main frame hands palette changes on: another window's realised
  // palette repaints the page unless this window has the focus; the page is
  // repainted when asked to realise its own (answering that it did).
  LRESULT OnPaletteChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryNewPalette(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// The three classes, for the workspace's report output template.
void RegisterReportOutputClasses();
// The template the workspace made for them; null (the default, and in a
// server agent) leaves output 0 answering "not available".
void SetReportOutputTemplate(CDocTemplate *docTemplate);
// Opens the window on the report with its title; false without a template
// or when the window could not be made.
bool OpenReportOutputWindow(CReport &report, const std::string &title);
