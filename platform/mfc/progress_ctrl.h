// CProgressCtrl, the class library's wrapper of the progress bar control.
#pragma once

#include "platform/mfc/wnd.h"
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/progress_bar.h"

// Keeps no state of its own: range, position and step live in the control, so its window must
// exist before the other methods are used.
class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
    // Registers the common control classes, without which creating the window by class name would
    // fail.
    InitCommonControls();
    return CWnd::Create(PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // Both limits travel in one LPARAM, 16 bits each; SetRange32 takes wider ones.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper)); }
  void GetRange(int &nLower, int &nUpper) {
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
  }
  int GetPos() { return int(SendMessage(PBM_GETPOS)); }
  // Returns the position before the change.
  int SetPos(int nPos) { return int(SendMessage(PBM_SETPOS, WPARAM(nPos))); }
  int OffsetPos(int nPos) { return int(SendMessage(PBM_DELTAPOS, WPARAM(nPos))); }
  int SetStep(int nStep) { return int(SendMessage(PBM_SETSTEP, WPARAM(nStep))); }
  int StepIt() { return int(SendMessage(PBM_STEPIT)); }
};
