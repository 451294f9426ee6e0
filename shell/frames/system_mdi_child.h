// The base of the workspace's document windows: it offers commands first to
// a focused edit field or combo box, keeps the table commands' states and
// the status panes in step with the selected work area, hands activation to
// the document templates' bar and pane switching, opens context menus, and
// prints its window page by page through the painting interface (interface
// 128) that derived windows implement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/mdi_wnd.h"
#include "shell/frames/kxw_print_info.h"

// The painting interface: rectangles in the scale of the device a window
// is painted on, and the painting itself.
class IPaintView {
 public:
  virtual ~IPaintView() = default;
  virtual CRect PaintRect() = 0;
  virtual CRect ClientPaintRect() = 0;
  virtual CRect PrintRect() = 0;
  // rectangle null: the client rectangle is used.
  virtual void SetPaintScaling(const RECT *rectangle, long double horizontal, long double vertical, int16_t extra,
                               int32_t extraLong) = 0;
  virtual void ClearPaintScaling() = 0;
  virtual void PaintInto(CDC *dc, const RECT *rectangle, UINT flags) = 0;
  virtual void DrawFrame(CDC *dc) = 0;
};

class CSystemMDIChildWnd : public CMDIChildWnd, public IPaintView {
  DECLARE_DYNCREATE(CSystemMDIChildWnd)
 public:
  // Interface 128 is the painting interface.
  void *GetInterface(int id) override;

  // The MDI frame: the parent's parent when that is an MDI frame, else the
  // application's main window.
  CWnd *GetSystemMDIFrame();

  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;
  void OnUpdateFrameMenu(BOOL bActive, CWnd *pActivateWnd, HMENU hMenuAlt) override;
  using CMDIChildWnd::OnUpdateFrameMenu;

  // ---- Printing ----
  // 2029: the print dialog, then the pages it chose.
  void OnFilePrint();
  // One page straight to the run time's printer; raises 131 without a print
  // driver (the printing services' own error, 266, when they find no
  // printer) and 196 when its device cannot be opened.
  void PrintWindowToPrinter();
  virtual CString GetPrintTitle();
  virtual BOOL OnPreparePrinting(CKXWPrintInfo *info);
  virtual void OnBeginPrinting(CDC *, CKXWPrintInfo *) {}
  virtual void OnEndPrinting(CDC *, CKXWPrintInfo *) {}
  // The base class goes on only while the window has a last page or the
  // first page is printing.
  virtual void OnPrepareDC(CDC *dc, CKXWPrintInfo *info);
  // Paints the window into the page at the printer's resolution.
  virtual void OnPrint(CDC *dc, CKXWPrintInfo *info);
  // Between setting the page's paint scaling and painting: a window that
  // fits its contents to the page changes the factors; the base keeps them.
  virtual void ScaleToPage(CDC *) {}

  // ---- Painting ----
  CRect PaintRect() override;
  CRect ClientPaintRect() override;
  CRect PrintRect() override;
  void SetPaintScaling(const RECT *rectangle, long double horizontal, long double vertical, int16_t extra,
                       int32_t extraLong) override;
  void ClearPaintScaling() override;
  // The base class paints nothing.
  void PaintInto(CDC *dc, const RECT *rectangle, UINT flags) override;
  void DrawFrame(CDC *dc) override;

  bool PaintScalingSet() const { return m_scalingSet; }
  // Both factors multiplied by one figure, the rest of the scaling kept.
  void MultiplyPaintFactors(long double factor) {
    m_horizontalFactor *= factor;
    m_verticalFactor *= factor;
  }
  long double HorizontalFactor() const { return m_horizontalFactor; }
  long double VerticalFactor() const { return m_verticalFactor; }

 protected:
  // The table commands and the status panes.
  void OnUpdateTableCommand(CCmdUI *pCmdUI);
  void OnUpdateTablePane(CCmdUI *pCmdUI);
  void OnUpdateInsertPane(CCmdUI *pCmdUI);
  LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
  void OnContextMenuCommand();
  LRESULT OnSystemMDIActivate(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // One page of a job already started: rectangle, start, print, end.
  bool PrintOnePage(CDC &printer, CKXWPrintInfo &info);
  void PrintPages(CDC &printer, CKXWPrintInfo &info, class IPrintAbortBox *abortBox);

  bool m_scalingSet = false;
  long double m_horizontalFactor = 1;
  long double m_verticalFactor = 1;
  int16_t m_scalingExtra = 0;
  int32_t m_scalingExtraLong = 0;
  bool m_useClientRect = true;
  CRect m_storedRect;
};
