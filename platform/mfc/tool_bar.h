// CToolBar: the control bar over the tool bar control. Its buttons are
// command ids (ID_SEPARATOR for a gap), their images taken in order from one
// bitmap strip of the resource module; the frame updates them at idle time
// through CCmdUI and shows their tips (the text after '\n' in the command's
// resource string). Docked on the left or right it stands one button wide.
#pragma once

#include "platform/mfc/control_bar.h"
#include "platform/mfc/tool_bar_ctrl.h"

// A button's style and state as one value: the control's style in the low
// word, its state in the high word (TBBS_DISABLED inverts "enabled").
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP MAKELONG(TBSTYLE_CHECKGROUP, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  using CWnd::Create;
  // The control as a child of pParentWnd; its commands and tip questions go
  // to the parent frame wherever the bar is docked. CBRS_TOOLTIPS turns the
  // tips on (SetBarStyle may turn them off later).
  virtual BOOL Create(CWnd *pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                      UINT nID = AFX_IDW_TOOLBAR);
  // The image strip: a bitmap resource of the resource module, cut in the
  // image size; it replaces the strip loaded before. FALSE when missing.
  BOOL LoadBitmap(UINT nIDResource);
  // One button per id, image k for the k-th id that is not ID_SEPARATOR.
  BOOL SetButtons(const UINT *lpIDArray, int nIDCount);
  void SetSizes(SIZE sizeButton, SIZE sizeImage);

  int GetCount() const;
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT GetButtonStyle(int nIndex) const;
  void SetButtonStyle(int nIndex, UINT nStyle);

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) override;

  // A press off the buttons of a docked bar that may dock drags the bar.
  void OnLButtonDown(UINT nFlags, CPoint point);

 protected:
  UINT m_nBitmapID = 0;  // the strip loaded, 0 for none
  int m_nImages = 0;
  CSize m_sizeButton{kToolbarDefaultImageWidth + 8, kToolbarDefaultImageHeight + 7};
  CSize m_sizeImage{kToolbarDefaultImageWidth, kToolbarDefaultImageHeight};

  DECLARE_MESSAGE_MAP()
};
