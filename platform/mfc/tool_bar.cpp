// The tool bar's buttons, its strip, its size along each side and its idle
// update.
#include "platform/mfc/tool_bar.h"

#include <algorithm>

#include "platform/mfc/resource_handle.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CToolBar::OnLButtonDown(UINT, CPoint point) {
  // A separator never counts as a hit, so a press on a gap goes on to the drag test like a press
  // beside the buttons. A press on a button goes to the control through Default().
  for (int i = 0; i < GetCount(); ++i) {
    RECT item;
    GetItemRect(i, &item);
    if (GetItemID(i) != ID_SEPARATOR && PtInRect(&item, point)) {
      Default();
      return;
    }
  }
  CPoint screen = point;
  ClientToScreen(&screen);
  // The control keeps the press when the bar floats, has no dock bar or has no side in
  // CBRS_ALIGN_ANY that it may dock to.
  if (IsFloating() || !m_pDockBar || !(m_dwDockStyle & CBRS_ALIGN_ANY)) {
    Default();
    return;
  }
  DragToDock(screen);
}

namespace {

// CCmdUI for a tool bar button: enabling, checking and the radio look set
// its state; it has no text.
class CToolBarCmdUI : public CCmdUI {
 public:
  CToolBar *m_pBar = nullptr;
  void Enable(BOOL bOn) override {
    // Set whichever way bOn goes: it records that enabling was decided, not the outcome.
    m_bEnableChanged = TRUE;
    const UINT style = m_pBar->GetButtonStyle(int(m_nIndex));
    // TBBS_DISABLED is the control's enabled bit, which GetButtonStyle and SetButtonStyle invert.
    // For an enabled plain button the high word reads 0; disabling makes it 4, and SetButtonStyle
    // sends 4 ^ 4 = 0, a state without TBSTATE_ENABLED.
    m_pBar->SetButtonStyle(int(m_nIndex), bOn ? style & ~TBBS_DISABLED : style | TBBS_DISABLED);
  }
  void SetCheck(int nCheck) override {
    // Both marks go first, so 1 and 2 exclude each other and any other value leaves the button
    // unmarked. The remaining bits, such as the wrap bit from CalcFixedLayout, are kept.
    const UINT style = m_pBar->GetButtonStyle(int(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    m_pBar->SetButtonStyle(int(m_nIndex), nCheck == 1 ? style | TBBS_CHECKED
                                          : nCheck == 2 ? style | TBBS_INDETERMINATE
                                                        : style);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  void SetText(LPCSTR) override {}
};

}  // namespace

BOOL CToolBar::Create(CWnd *pParentWnd, DWORD dwStyle, UINT nID) {
  InitCommonControls();
  m_dwStyle = dwStyle & CBRS_ALL;
  // The CBRS_ bits belong to the bar and would mean something else to the control, so they stay in
  // m_dwStyle only. The CCS_ styles stop the control from sizing and placing itself against its
  // parent.
  const DWORD style =
      (dwStyle & ~CBRS_ALL) | WS_CHILD | TBSTYLE_TOOLTIPS | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NOMOVEY;
  if (!CWnd::Create(TOOLBARCLASSNAME, nullptr, style, RECT{0, 0, 0, 0}, pParentWnd, nID)) return FALSE;
  // The control must know the structure size before it is given any buttons.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  // Commands and tip questions go to the frame, not to the dock bar that
  // will be the control's parent.
  CWnd *owner = pParentWnd;
  while (owner && !owner->IsKindOf(RUNTIME_CLASS(CFrameWnd))) owner = owner->GetParent();
  if (owner) SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(owner->GetSafeHwnd()));
  // Null when no ancestor is a frame window; the control then keeps its original notification
  // parent.
  m_pDockSite = static_cast<CFrameWnd *>(owner);
  // TBSTYLE_TOOLTIPS is always set above, so CBRS_TOOLTIPS only switches the tips on or off.
  // OnUpdateCmdUI repeats this to pick up later changes of the bit.
  if (HWND tips = reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS)))
    ::SendMessageA(tips, TTM_ACTIVATE, (m_dwStyle & CBRS_TOOLTIPS) != 0, 0);
  return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT nIDResource) {
  HINSTANCE module = AfxGetResourceHandle();
  // Loaded only to measure the strip; the control is given the module and resource id, not this
  // handle.
  HBITMAP probe = ::LoadBitmapA(module, MAKEINTRESOURCEA(nIDResource));
  if (!probe) return FALSE;
  BITMAP info{};
  ::GetObject(probe, sizeof info, &info);
  ::DeleteObject(probe);
  // A strip 160 wide with images 16 wide counts as 10. The limits prevent a division by zero and
  // count a strip narrower than one image as 1.
  const int count = std::max(1, int(info.bmWidth) / std::max<int>(1, m_sizeImage.cx));
  // A second strip has to replace the first: adding it would append its images, while SetButtons
  // numbers images from 0.
  if (m_nBitmapID) {
    TBREPLACEBITMAP swap{module, m_nBitmapID, module, nIDResource, count};
    if (!SendMessage(TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&swap))) return FALSE;
  } else {
    TBADDBITMAP source{module, nIDResource};
    if (SendMessage(TB_ADDBITMAP, WPARAM(count), reinterpret_cast<LPARAM>(&source)) < 0) return FALSE;
  }
  // Recorded only after success, since the next replacement must name the strip that the control
  // really holds.
  m_nBitmapID = nIDResource;
  m_nImages = count;
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return TRUE;
}

BOOL CToolBar::SetButtons(const UINT *lpIDArray, int nIDCount) {
  while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
  // The old buttons are gone by now, whatever is returned. A count of 0 is a valid way to empty
  // the bar; a negative count, or a null array with a positive one, gives FALSE.
  if (!lpIDArray || nIDCount <= 0) return nIDCount == 0;
  std::vector<TBBUTTON> buttons;
  int image = 0;
  for (int k = 0; k < nIDCount; ++k) {
    TBBUTTON b{};
    if (lpIDArray[k] == ID_SEPARATOR) {
      b.fsStyle = TBSTYLE_SEP;
    } else {
      // Only real buttons use up an image: for the ids 100, ID_SEPARATOR, 101 the images are 0,
      // none and 1.
      b.iBitmap = image++;
      b.idCommand = int(lpIDArray[k]);
      b.fsState = TBSTATE_ENABLED;
    }
    buttons.push_back(b);
  }
  SendMessage(TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  return TRUE;
}

// Call this before LoadBitmap, which divides the strip by m_sizeImage.cx.
void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
}

int CToolBar::GetCount() const { return int(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0)); }

// Gives -1 when no button has the command.
int CToolBar::CommandToIndex(UINT nIDFind) const {
  return int(::SendMessageA(m_hWnd, TB_COMMANDTOINDEX, nIDFind, 0));
}

UINT CToolBar::GetItemID(int nIndex) const {
  TBBUTTON b{};
  if (!::SendMessageA(m_hWnd, TB_GETBUTTON, WPARAM(nIndex), reinterpret_cast<LPARAM>(&b))) return 0;
  return (b.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : UINT(b.idCommand);
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  // An empty rectangle contains no point, so OnLButtonDown cannot hit a button whose rectangle is
  // not available.
  if (!::SendMessageA(m_hWnd, TB_GETITEMRECT, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpRect)))
    *lpRect = RECT{0, 0, 0, 0};
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
  TBBUTTON b{};
  if (!::SendMessageA(m_hWnd, TB_GETBUTTON, WPARAM(nIndex), reinterpret_cast<LPARAM>(&b))) return 0;
  // Flipping the enabled bit makes an ordinary enabled button read as 0 in the high word. Enabled
  // and checked is 4 | 1 = 5, and 5 ^ 4 = 1, which is TBBS_CHECKED alone.
  return MAKELONG(b.fsStyle, b.fsState ^ TBSTATE_ENABLED);
}

// Changes the state only; the style in the low word of nStyle is ignored. The button is found by
// index but set through its command id, which is why separators are left out.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  TBBUTTON b{};
  if (!::SendMessageA(m_hWnd, TB_GETBUTTON, WPARAM(nIndex), reinterpret_cast<LPARAM>(&b))) return;
  if (b.fsStyle & TBSTYLE_SEP) return;
  const BYTE state = BYTE(HIWORD(nStyle) ^ TBSTATE_ENABLED);
  // Idle updates come through here again and again, so an unchanged state sends nothing.
  if (b.fsState != state) ::SendMessageA(m_hWnd, TB_SETSTATE, WPARAM(b.idCommand), MAKELPARAM(state, 0));
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL bHorz) {
  // Across the side the buttons stand in one row; down a side one per row.
  const int count = GetCount();
  for (int k = 0; k < count; ++k) {
    TBBUTTON b{};
    ::SendMessageA(m_hWnd, TB_GETBUTTON, WPARAM(k), reinterpret_cast<LPARAM>(&b));
    // The wrap bit ends a row after its button: set on each button it gives a column, cleared on
    // each a single row.
    const BYTE state = BYTE(bHorz ? b.fsState & ~TBSTATE_WRAP : b.fsState | TBSTATE_WRAP);
    if (state == b.fsState) continue;
    b.fsState = state;
    if (b.fsStyle & TBSTYLE_SEP) {  // no id to reach it by: put it back changed
      ::SendMessageA(m_hWnd, TB_DELETEBUTTON, WPARAM(k), 0);
      ::SendMessageA(m_hWnd, TB_INSERTBUTTONA, WPARAM(k), reinterpret_cast<LPARAM>(&b));
    } else {
      ::SendMessageA(m_hWnd, TB_SETSTATE, WPARAM(b.idCommand), MAKELPARAM(state, 0));
    }
  }
  // Measured after the wrap bits are set, as they move the buttons. The furthest right and bottom
  // edges give the extent from the control's origin; buttons without a rectangle are passed over.
  CSize size(0, 0);
  for (int k = 0; k < count; ++k) {
    RECT r;
    if (!::SendMessageA(m_hWnd, TB_GETITEMRECT, WPARAM(k), reinterpret_cast<LPARAM>(&r))) continue;
    size.cx = std::max<LONG>(size.cx, r.right);
    size.cy = std::max<LONG>(size.cy, r.bottom);
  }
  // A bar with no measurable button still gets the height of one row, though its width stays 0.
  if (size.cy == 0) size.cy = kToolbarTopMargin + m_sizeButton.cy;
  size.cy += kToolbarTopMargin;  // the room above the first row mirrored below the last
  return size;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) {
  if (HWND tips = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, TB_GETTOOLTIPS, 0, 0)))
    ::SendMessageA(tips, TTM_ACTIVATE, (m_dwStyle & CBRS_TOOLTIPS) != 0, 0);
  CToolBarCmdUI state;
  state.m_pBar = this;
  state.m_pOther = this;
  state.m_nIndexMax = UINT(GetCount());
  // m_nIndex is both the loop counter and the button that Enable and SetCheck act on while
  // DoUpdate runs.
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = GetItemID(int(state.m_nIndex));
    if (state.m_nID != ID_SEPARATOR) state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}
