// The Script Pad: one MDI child whose view holds the command window above
// (or beside) the results pane, with a bar between them that the mouse
// drags. While a program started from the pad runs the pad shrinks to its
// results pane; its size, state and layout are kept in "ScriptPad".
#pragma once

#include <cstdint>

#include "platform/mfc/document.h"
#include "platform/mfc/print_info.h"
#include "platform/mfc/view.h"
#include "platform/mfc/wnd.h"
#include "shell/frames/kxw_print_info.h"
#include "shell/frames/system_mdi_child.h"

class CAugmentedDisplayWindow;
class CCommandWnd;
class CDisplayWindow;

// The Script Pad's document template.
constexpr UINT kScriptPadTemplate = 1101;

class CDualPaneDoc : public CDocument {
  DECLARE_DYNCREATE(CDualPaneDoc)
};

class CDualPaneWnd : public CSystemMDIChildWnd {
  DECLARE_DYNCREATE(CDualPaneWnd)

 public:
  CDualPaneWnd();
  ~CDualPaneWnd() override;
  // The saved rectangle (else the default one), the saved state, no
  // document title in the caption.
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd *pParentWnd, CCreateContext *pContext) override;

  // The pad prints its command window's text: the selection is offered
  // only while the cursor is in the block.
  BOOL OnPreparePrinting(CKXWPrintInfo *info) override;
  void OnBeginPrinting(CDC *dc, CKXWPrintInfo *info) override;
  void OnPrepareDC(CDC *dc, CKXWPrintInfo *info) override;
  void OnPrint(CDC *dc, CKXWPrintInfo *info) override;
  void OnEndPrinting(CDC *dc, CKXWPrintInfo *info) override;

 protected:
  void OnClose();
  void OnPrintPad() { OnFilePrint(); }
  // The pad's history is no file to save: the session may always end.
  LRESULT OnPadQueryEndSession(WPARAM, LPARAM) { return TRUE; }
  LRESULT OnPadActivate(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CPrintInfo &InputPrintInfo(CKXWPrintInfo *info);
  CPrintInfo inputPrintInfo_;
};

class CSeparatorBarWnd : public CWnd {
 public:
  explicit CSeparatorBarWnd(int16_t position);
  BOOL CreateBar(CWnd *view, bool visible);
  int16_t Orientation() const { return orientation_; }
  // The cursor its window class shows: up-down between stacked panes.
  HCURSOR BarCursor() const { return cursor_; }

 protected:
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawTrackingLine(POINT screen);
  void SetPanesRedraw(bool on);

  CString className_;
  int16_t orientation_;
  bool dragging_ = false;
  POINT lastDragPoint_{};
  HCURSOR cursor_ = nullptr;
};

class CDualPaneView : public CView {
  DECLARE_DYNCREATE(CDualPaneView)

 public:
  CDualPaneView();
  ~CDualPaneView() override;

  void OnInitialUpdate() override;
  void OnDraw(CDC *) override {}
  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;

  CCommandWnd *InputPane() const { return input_; }
  CDisplayWindow *ResultsPane() const;
  CSeparatorBarWnd *Bar() const { return bar_; }
  float Ratio() const { return ratio_; }
  void SetRatio(float ratio) { ratio_ = ratio; }
  int16_t PanePosition() const { return panePosition_; }
  bool IsCollapsed() const { return collapsed_; }

  // The editor options' choice; a change of axis makes a new bar.
  void SetPanePosition(int16_t position);
  void LayOut();
  void Collapse();
  void Expand();

 protected:
  void OnSize(UINT type, int cx, int cy);
  void OnSetFocus(CWnd *old);
  DECLARE_MESSAGE_MAP()

 private:
  void MakeBar(bool topOfZOrder);
  HWND FocusPane() const;

  CCommandWnd *input_ = nullptr;
  CAugmentedDisplayWindow *results_ = nullptr;
  CSeparatorBarWnd *bar_ = nullptr;
  bool collapsed_ = false;
  bool frameWasMinimized_ = false;
  float ratio_;
  int16_t panePosition_;
  RECT savedFrameRect_{};
};

// The pad's frame while it exists, else null.
CDualPaneWnd *ScriptPadFrame();
// The view, as the command window's parent; null without a command window.
CDualPaneView *GetScriptPadView();
// The template's classes, for the document templates to find by name.
void RegisterScriptPadClasses();
// Opens the pad through its template, or activates the open one; false when
// the template is missing or the window could not be made.
bool OpenScriptPadWindow();
