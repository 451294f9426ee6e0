// Wrappers of the tool bar and tool tip controls: each call is one message.
#pragma once

#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/toolbar.h"
#include "platform/win32/comctl/tooltip.h"
#include "platform/win32/user/window_procedure.h"

// Holds no data of its own; the tools and their texts live in the control.
class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  // A tip popup owned by pParentWnd's top-level window.
  BOOL Create(CWnd *pParentWnd, DWORD dwStyle = 0);
  using CWnd::Create;
  // A tool over rectangle lpRectTool of pWnd (the whole window when null),
  // with a text, or a string resource id of the resource module.
  BOOL AddTool(CWnd *pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACKA, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  // A literal 0 as second argument could mean this overload or a null text, so give it a type.
  BOOL AddTool(CWnd *pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd *pWnd, UINT_PTR nIDTool = 0);
  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, WPARAM(bActivate)); }
  // ToolOf does not set TTF_SUBCLASS, so for tools added here the control learns of mouse messages
  // through this call.
  void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }
  // One value in milliseconds, from which the control derives all its delays.
  void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, LPARAM(nDelay)); }
  // Despite its name, dwDuration selects which delay to set (a TTDT_ value); iTime is the time in
  // milliseconds.
  void SetDelayTime(DWORD dwDuration, int iTime) { SendMessage(TTM_SETDELAYTIME, dwDuration, LPARAM(iTime)); }
  void UpdateTipText(LPCSTR lpszText, CWnd *pWnd, UINT_PTR nIDTool = 0);
  int GetToolCount() const { return int(::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
  void Pop() { SendMessage(TTM_POP); }

 private:
  // Leaves the text and its module null for the callers to fill in.
  TOOLINFOA ToolOf(CWnd *pWnd, UINT_PTR nIDTool, LPCRECT lpRectTool) const;
};

// Most calls that change or query one button's state take its command id, while insert, delete,
// GetButton and GetItemRect take its position. CommandToIndex leads from the first to the second.
class CToolBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolBarCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  using CWnd::Create;
  // Both overloads return the index of the first new image, or -1 on failure, so 0 is a success.
  int AddBitmap(int nNumButtons, UINT nBitmapID);
  int AddBitmap(int nNumButtons, CBitmap *pBitmap);
  // lpButtons must point to at least nNumButtons entries of the size announced through
  // SetButtonStructSize.
  BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons) {
    return BOOL(SendMessage(TB_ADDBUTTONSA, WPARAM(nNumButtons), reinterpret_cast<LPARAM>(lpButtons)));
  }
  BOOL InsertButton(int nIndex, LPTBBUTTON lpButton) {
    return BOOL(SendMessage(TB_INSERTBUTTONA, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpButton)));
  }
  BOOL DeleteButton(int nIndex) { return BOOL(SendMessage(TB_DELETEBUTTON, WPARAM(nIndex))); }
  BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const {
    return BOOL(::SendMessageA(m_hWnd, TB_GETBUTTON, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpButton)));
  }
  int GetButtonCount() const { return int(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0)); }
  // An unknown command gives -1, which appears here as 0xFFFFFFFF; compare it as an int before
  // using it as a position.
  UINT CommandToIndex(UINT nID) const { return UINT(::SendMessageA(m_hWnd, TB_COMMANDTOINDEX, nID, 0)); }
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const {
    return BOOL(::SendMessageA(m_hWnd, TB_GETITEMRECT, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpRect)));
  }
  // The point is in the control's client coordinates. A negative result means that it is not on a
  // button.
  int HitTest(LPPOINT ppt) const { return int(::SendMessageA(m_hWnd, TB_HITTEST, 0, reinterpret_cast<LPARAM>(ppt))); }
  // MAKELPARAM keeps only the low 16 bits of the flag, here and in the next three calls: pass TRUE
  // or FALSE, as 0x10000 would count as FALSE.
  BOOL EnableButton(int nID, BOOL bEnable = TRUE) { return BOOL(SendMessage(TB_ENABLEBUTTON, nID, MAKELPARAM(bEnable, 0))); }
  BOOL CheckButton(int nID, BOOL bCheck = TRUE) { return BOOL(SendMessage(TB_CHECKBUTTON, nID, MAKELPARAM(bCheck, 0))); }
  BOOL PressButton(int nID, BOOL bPress = TRUE) { return BOOL(SendMessage(TB_PRESSBUTTON, nID, MAKELPARAM(bPress, 0))); }
  BOOL HideButton(int nID, BOOL bHide = TRUE) { return BOOL(SendMessage(TB_HIDEBUTTON, nID, MAKELPARAM(bHide, 0))); }
  // The control answers -1 for an unknown id, which would pass for TRUE; the comparison with 0
  // turns it into FALSE in all four queries.
  BOOL IsButtonEnabled(int nID) const { return ::SendMessageA(m_hWnd, TB_ISBUTTONENABLED, nID, 0) > 0; }
  BOOL IsButtonChecked(int nID) const { return ::SendMessageA(m_hWnd, TB_ISBUTTONCHECKED, nID, 0) > 0; }
  BOOL IsButtonPressed(int nID) const { return ::SendMessageA(m_hWnd, TB_ISBUTTONPRESSED, nID, 0) > 0; }
  BOOL IsButtonHidden(int nID) const { return ::SendMessageA(m_hWnd, TB_ISBUTTONHIDDEN, nID, 0) > 0; }
  // Replaces the whole state. To change one bit, start from GetState: sending TBSTATE_CHECKED
  // alone also disables the button, because TBSTATE_ENABLED is missing.
  BOOL SetState(int nID, UINT nState) { return BOOL(SendMessage(TB_SETSTATE, nID, MAKELPARAM(nState, 0))); }
  // Gives -1 for an unknown id; test for that before looking at single bits, as -1 has them all
  // set.
  int GetState(int nID) const { return int(::SendMessageA(m_hWnd, TB_GETSTATE, nID, 0)); }
  BOOL SetButtonSize(CSize size) { return BOOL(SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(size.cx, size.cy))); }
  // Set this before adding images, since the control cuts the strips by it.
  BOOL SetBitmapSize(CSize size) { return BOOL(SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(size.cx, size.cy))); }
  // Create already does this; a control made through one of the CWnd::Create overloads needs the
  // call before its first button.
  void SetButtonStructSize(int nSize) { SendMessage(TB_BUTTONSTRUCTSIZE, WPARAM(nSize)); }
  void AutoSize() { SendMessage(TB_AUTOSIZE); }
  int GetRows() const { return int(::SendMessageA(m_hWnd, TB_GETROWS, 0, 0)); }
  CToolTipCtrl *GetToolTips() const;
  void SetToolTips(CToolTipCtrl *pTip) { SendMessage(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(pTip->GetSafeHwnd())); }
  // Changes which window receives the control's notifications, not its place in the window tree.
  void SetOwner(CWnd *pWnd) { SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd())); }
};
