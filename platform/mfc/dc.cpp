// CDC's handle keeping, selection and the calls that need more than a line.
#include "platform/mfc/dc.h"

#include "platform/mfc/temporary_objects.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/window_dc.h"

// Keeps a device context together with the way it must be given back. CreateCompatibleDC sets the
// owning flag, so the base destructor deletes that DC; Attach leaves the flag clear. The window DC
// classes release their handle themselves and then Detach, which leaves the base destructor
// nothing to do. Selection, origin and position calls answer the previous value so that a caller
// can restore it.
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

using TemporaryDCs = TemporaryObjects<CDC, CDC, HDC, &CDC::m_hDC>;

}  // namespace

CDC::~CDC() {
  if (m_bOwnsDC) DeleteDC();
}

CDC *CDC::FromHandle(HDC hDC) { return TemporaryDCs::Get(hDC); }

BOOL CDC::Attach(HDC hDC) {
  // A second attach is refused so that the handle already held is not lost. The window DC
  // constructors ignore the result: a failed BeginPaint or GetDC leaves m_hDC null, which their
  // destructors test.
  if (m_hDC || !hDC) return FALSE;
  m_hDC = hDC;
  m_bOwnsDC = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC hDC = m_hDC;
  m_hDC = nullptr;
  m_bOwnsDC = false;
  return hDC;
}

BOOL CDC::CreateCompatibleDC(CDC *pDC) {
  if (m_hDC) return FALSE;
  m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
  m_bOwnsDC = m_hDC != nullptr;
  return m_bOwnsDC;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Read before Detach, which clears the flag; read afterwards, an owned DC would look attached
  // and would not be deleted.
  bool owned = m_bOwnsDC;
  HDC hDC = Detach();
  return owned ? ::DeleteDC(hDC) : TRUE;
}

CPen *CDC::SelectObject(CPen *pPen) { return CPen::FromHandle(static_cast<HPEN>(Select(pPen))); }
CBrush *CDC::SelectObject(CBrush *pBrush) { return CBrush::FromHandle(static_cast<HBRUSH>(Select(pBrush))); }
CFont *CDC::SelectObject(CFont *pFont) { return CFont::FromHandle(static_cast<HFONT>(Select(pFont))); }
CBitmap *CDC::SelectObject(CBitmap *pBitmap) { return CBitmap::FromHandle(static_cast<HBITMAP>(Select(pBitmap))); }

CGdiObject *CDC::SelectStockObject(int nIndex) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, GetStockObject(nIndex)));
}

CPoint CDC::SetViewportOrg(int x, int y) {
  // Zeroed so that a failing call answers 0, 0 rather than an undefined point.
  POINT previous{0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &previous);
  return previous;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  POINT previous{0, 0};
  ::SetWindowOrgEx(m_hDC, x, y, &previous);
  return previous;
}

CPoint CDC::MoveTo(int x, int y) {
  POINT previous{0, 0};
  ::MoveToEx(m_hDC, x, y, &previous);
  return previous;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF crColor) {
  // ETO_OPAQUE fills the rectangle with the background colour even for zero characters, so no
  // brush has to be made.
  COLORREF previous = ::SetBkColor(m_hDC, crColor);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, previous);
}

CSize CDC::GetTextExtent(const CString &str) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32(m_hDC, str, str.GetLength(), &size);
  return size;
}

// pWnd must not be null here, unlike in the other two window DCs. BeginPaint fills m_ps, which
// EndPaint needs back unchanged.
CPaintDC::CPaintDC(CWnd *pWnd) : m_hWnd(pWnd->m_hWnd) { Attach(BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  if (m_hDC) EndPaint(m_hWnd, &m_ps);
  Detach();
}

// A null window gives the screen's DC, as GetDC(NULL) does.
CClientDC::CClientDC(CWnd *pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  // Comes before Detach, which clears m_hDC, and uses the window handle saved at construction.
  if (m_hDC) ReleaseDC(m_hWnd, m_hDC);
  Detach();
}

CWindowDC::CWindowDC(CWnd *pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() {
  if (m_hDC) ReleaseDC(m_hWnd, m_hDC);
  Detach();
}
