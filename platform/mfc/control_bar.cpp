// Control bars' place in the frame's layout, and the status bar's panes.
#include "platform/mfc/control_bar.h"

#include "platform/mfc/dock_bar.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Gives control bars their strip along a frame's edge and keeps the status bar control showing
// what the pane vector holds. In a WM_SIZEPARENT pass a visible, aligned bar cuts its thickness
// off the rectangle in the message, so a bar handled later gets what is left. Pane setters write
// to the vector first, then resend one text or recompute the part edges. Idle updates walk the
// panes through a CCmdUI adapter that ends in those same setters.
constexpr int kPaneBorder = 3;     // each side of a pane's text
constexpr int kBetweenPanes = 2;   // the control's gap between parts

// CCmdUI for a status-bar pane: enabling shows or hides its text, checking
// pops it out, a text replaces the pane's.
class CStatusCmdUI : public CCmdUI {
 public:
  CStatusBar *m_pBar = nullptr;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    // The flag is cleared first and put back only for a disabled pane, so the pane's other style
    // bits survive.
    UINT style = m_pBar->GetPaneStyle(int(m_nIndex)) & ~SBPS_DISABLED;
    m_pBar->SetPaneStyle(int(m_nIndex), bOn ? style : style | SBPS_DISABLED);
  }
  void SetCheck(int nCheck) override {
    UINT style = m_pBar->GetPaneStyle(int(m_nIndex)) & ~SBPS_POPOUT;
    m_pBar->SetPaneStyle(int(m_nIndex), nCheck ? style | SBPS_POPOUT : style);
  }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  void SetText(LPCSTR lpszText) override { m_pBar->SetPaneText(int(m_nIndex), lpszText); }
};

}  // namespace

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

CControlBar::~CControlBar() {
  if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto *layout = reinterpret_cast<AFX_SIZEPARENTPARAMS *>(lParam);
  // A hidden bar leaves the rectangle untouched, so its strip goes to the other bars.
  if (!layout || !(GetStyle() & WS_VISIBLE)) return 0;
  RECT &free = layout->rect;
  const BOOL horizontal = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
  CSize size = CalcFixedLayout(layout->bStretch, horizontal);
  // Starts as the whole free area, so the bar spans its edge; only the side facing inward is cut.
  // The length from CalcFixedLayout (32767 when stretched) is therefore not needed for an aligned
  // bar.
  RECT place = free;
  if (m_dwStyle & CBRS_ALIGN_TOP) {
    // With free 0 to 300 and a thickness of 24, the bar gets 0 to 24 and free.top becomes 24. The
    // clamp keeps the free area from turning inside out when less than the thickness is left.
    place.bottom = std::min<LONG>(free.bottom, free.top + size.cy);
    free.top = place.bottom;
  } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
    place.top = std::max<LONG>(free.top, free.bottom - size.cy);
    free.bottom = place.top;
  } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
    place.right = std::min<LONG>(free.right, free.left + size.cx);
    free.left = place.right;
  } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
    place.left = std::max<LONG>(free.left, free.right - size.cx);
    free.right = place.left;
  } else {
    return 0;
  }
  MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
  return 0;
}

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_GETTEXT, OnGetText)
  ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd *pParentWnd, DWORD dwStyle, UINT nID) {
  InitCommonControls();
  m_dwStyle = dwStyle & CBRS_ALL;
  // The CBRS_ bits occupy the low word, which the CCS_ flags also use, so they are masked out
  // before those flags are added. CCS_NOPARENTALIGN and CCS_NOMOVEY keep the control from placing
  // itself, since OnSizeParent does that.
  DWORD style = (dwStyle & ~CBRS_ALL) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER;
  if (pParentWnd && (pParentWnd->GetStyle() & WS_THICKFRAME)) style |= SBARS_SIZEGRIP;
  if (!CWnd::Create(STATUSCLASSNAME, nullptr, style, RECT{0, 0, 0, 0}, pParentWnd, nID)) return FALSE;
  // The panes are set up after the window exists. Messages sent during creation meet an empty
  // vector, which UpdateAllPanes, OnSetText and OnGetText check for.
  m_panes.assign(1, Pane{});
  m_panes[0].nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
  UpdateAllPanes();
  return TRUE;
}

// Measures in the control's own font, in pixels and without the pane borders. The old font goes
// back into the DC before it is released.
int CStatusBar::TextWidth(LPCSTR text) const {
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
  SIZE size{0, 0};
  ::GetTextExtentPoint32(dc, text, int(strlen(text)), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return size.cx;
}

BOOL CStatusBar::SetIndicators(const UINT *lpIDArray, int nIDCount) {
  if (nIDCount <= 0 || !lpIDArray) return FALSE;
  BOOL all = TRUE;
  // Drops the previous panes with their texts and styles.
  m_panes.assign(size_t(nIDCount), Pane{});
  for (int i = 0; i < nIDCount; ++i) {
    Pane &pane = m_panes[size_t(i)];
    pane.nID = lpIDArray[i];
    if (pane.nID == ID_SEPARATOR) continue;
    if (!pane.strText.LoadString(pane.nID)) {
      // A missing string does not stop the loop; later panes are still loaded and only the answer
      // turns FALSE.
      all = FALSE;
      continue;
    }
    pane.cxText = TextWidth(pane.strText);
  }
  if (m_panes[0].nID == ID_SEPARATOR) m_panes[0].nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
  UpdateAllPanes();
  return all;
}

// With a 400 pixel client, no grip, a stretching first pane and texts 30 and 40 wide, the others
// need 38 + 48 = 86. The first is then 314 wide, and the edges are 314, 352 and -1.
void CStatusBar::UpdateAllPanes() {
  if (!m_hWnd || m_panes.empty()) return;
  RECT client;
  GetClientRect(&client);
  const bool grip = (GetStyle() & SBARS_SIZEGRIP) != 0;
  const int room = client.right - (grip ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
  // Without a stretching pane the first one takes the slack; with several, the first of them does.
  size_t stretch = 0;
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].nStyle & SBPS_STRETCH) {
      stretch = i;
      break;
    }
  int fixed = 0;
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (i != stretch) fixed += m_panes[i].cxText + 2 * kPaneBorder + kBetweenPanes;
  std::vector<int> edges;
  int right = 0;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    const int width = i == stretch ? std::max(m_panes[i].cxText + 2 * kPaneBorder, room - fixed)
                                   : m_panes[i].cxText + 2 * kPaneBorder;
    right += width;
    // An edge of -1 runs the last part to the window's right border. With a grip the true edge is
    // sent, leaving the corner free.
    edges.push_back(i + 1 == m_panes.size() && !grip ? -1 : right);
    right += kBetweenPanes;
  }
  ::SendMessageA(m_hWnd, SB_SETPARTS, WPARAM(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
  for (size_t i = 0; i < m_panes.size(); ++i) ShowPaneText(int(i));
}

void CStatusBar::ShowPaneText(int nIndex) {
  const Pane &pane = m_panes[size_t(nIndex)];
  // Only the shown text is blanked; strText stays, so enabling the pane brings it back.
  const LPCSTR text = (pane.nStyle & SBPS_DISABLED) ? "" : static_cast<LPCSTR>(pane.strText);
  ::SendMessageA(m_hWnd, SB_SETTEXTA, WPARAM(nIndex) | (pane.nStyle & (SBT_NOBORDERS | SBT_POPOUT)),
                 reinterpret_cast<LPARAM>(text));
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && size_t(nIndex) < m_panes.size() ? m_panes[size_t(nIndex)].nID : 0;
}

// Answers the first pane with the id, so ID_SEPARATOR finds the first plain pane; -1 for none.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].nID == nIDFind) return int(i);
  return -1;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  ::SendMessageA(m_hWnd, SB_GETRECT, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

void CStatusBar::GetPaneInfo(int nIndex, UINT &nID, UINT &nStyle, int &cxWidth) const {
  // at() throws std::out_of_range for a bad index, and a negative one becomes a huge size_t and
  // throws too.
  const Pane &pane = m_panes.at(size_t(nIndex));
  nID = pane.nID;
  nStyle = pane.nStyle;
  cxWidth = pane.cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  Pane &pane = m_panes.at(size_t(nIndex));
  pane.nID = nID;
  pane.nStyle = nStyle;
  pane.cxText = cxWidth;
  UpdateAllPanes();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const { return m_panes.at(size_t(nIndex)).nStyle; }

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  Pane &pane = m_panes.at(size_t(nIndex));
  // Idle updates set the same style again and again; leaving here spares the control a needless
  // message.
  if (pane.nStyle == nStyle) return;
  // The XOR keeps the bits that differ, so the layout is redone only when stretching was switched
  // on or off.
  const bool relayout = (pane.nStyle ^ nStyle) & SBPS_STRETCH;
  pane.nStyle = nStyle;
  if (relayout) UpdateAllPanes();
  else ShowPaneText(nIndex);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) return FALSE;
  // Null counts as an empty text. The pane's width is not measured again; it stays as
  // SetIndicators or SetPaneInfo left it.
  m_panes[size_t(nIndex)].strText = lpszNewText ? lpszNewText : "";
  ShowPaneText(nIndex);
  if (bUpdate) ::UpdateWindow(m_hWnd);
  return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const { return m_panes.at(size_t(nIndex)).strText; }

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  RECT window;
  GetWindowRect(&window);
  // The thickness is the window's present height; 32767 stands for the full length of a horizontal
  // edge.
  return CSize(bStretch && bHorz ? 32767 : window.right - window.left, window.bottom - window.top);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd *pTarget, BOOL) {
  CStatusCmdUI state;
  state.m_pBar = this;
  state.m_pOther = this;
  state.m_nIndexMax = UINT(m_panes.size());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = m_panes[state.m_nIndex].nID;
    // Panes without an update handler keep their state: plain panes carry
    // texts nobody answers for.
    if (state.m_nID != ID_SEPARATOR) state.DoUpdate(pTarget, FALSE);
  }
}

// The window text of a status bar is its first pane's.
LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  if (m_panes.empty()) return FALSE;
  return SetPaneText(0, reinterpret_cast<LPCSTR>(lParam), FALSE);
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  if (m_panes.empty() || !lParam || !wParam) return 0;
  const CString &text = m_panes[0].strText;
  // Leaves room for the terminator: a buffer of 4 receives "Rea" from "Ready" and the answer is 3.
  const int n = std::min(text.GetLength(), int(wParam) - 1);
  memcpy(reinterpret_cast<char *>(lParam), static_cast<LPCSTR>(text), size_t(n));
  reinterpret_cast<char *>(lParam)[n] = '\0';
  return n;
}

void CStatusBar::OnSize(UINT, int, int) {
  // The control handles its new size first, then the parts are recomputed from the new client
  // width.
  Default();
  UpdateAllPanes();
}
