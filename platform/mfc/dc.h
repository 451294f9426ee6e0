// CDC, the wrapper of a device context: drawing calls with the class
// library's argument forms, and SelectObject overloads that answer the
// object put out as a wrapper (a stand-in when nothing owns it). A CDC made
// with CreateCompatibleDC deletes its DC with itself; an attached one only
// lets go of it. CPaintDC, CClientDC and CWindowDC hold a window's DC for
// their lifetime: BeginPaint/EndPaint, GetDC or GetWindowDC/ReleaseDC.
#pragma once

#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/string.h"
#include "platform/win32/user/paint.h"

class CWnd;

class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)
 public:
  CDC() = default;
  ~CDC() override;

  HDC m_hDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC *FromHandle(HDC hDC);

  BOOL Attach(HDC hDC);
  HDC Detach();
  // A memory DC compatible with pDC (the screen when null), deleted with
  // this object.
  BOOL CreateCompatibleDC(CDC *pDC);
  BOOL DeleteDC();

  CPen *SelectObject(CPen *pPen);
  CBrush *SelectObject(CBrush *pBrush);
  CFont *SelectObject(CFont *pFont);
  CBitmap *SelectObject(CBitmap *pBitmap);
  CGdiObject *SelectStockObject(int nIndex);

  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
  int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }
  int SetMapMode(int nMapMode) { return ::SetMapMode(m_hDC, nMapMode); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetWindowOrg(int x, int y);
  COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
  COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
  int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
  int SetROP2(int nDrawMode) { return ::SetROP2(m_hDC, nDrawMode); }

  CPoint MoveTo(int x, int y);
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL Rectangle(LPCRECT lpRect) { return ::Rectangle(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  BOOL Ellipse(LPCRECT lpRect) { return ::Ellipse(m_hDC, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
  void FillRect(LPCRECT lpRect, CBrush *pBrush) { ::FillRect(m_hDC, lpRect, *pBrush); }
  // A rectangle of one colour, through the background colour (which it
  // leaves as it was).
  void FillSolidRect(LPCRECT lpRect, COLORREF crColor);
  void FrameRect(LPCRECT lpRect, CBrush *pBrush) { ::FrameRect(m_hDC, lpRect, *pBrush); }
  COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC *pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
  }
  BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) { return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop); }
  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

  BOOL TextOut(int x, int y, const CString &str) { return ::TextOut(m_hDC, x, y, str, str.GetLength()); }
  int DrawText(const CString &str, LPRECT lpRect, UINT nFormat) {
    return ::DrawText(m_hDC, str, str.GetLength(), lpRect, nFormat);
  }
  CSize GetTextExtent(const CString &str) const;
  BOOL GetTextMetrics(TEXTMETRICA *lpMetrics) const { return ::GetTextMetrics(m_hDC, lpMetrics); }

 private:
  // Selects the object's handle; answers the handle put out.
  HGDIOBJ Select(CGdiObject *object) { return ::SelectObject(m_hDC, object ? object->m_hObject : nullptr); }

  bool m_bOwnsDC = false;
};

// Between BeginPaint and EndPaint of the window (a WM_PAINT handler).
class CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd *pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd;
};

// The client area's DC.
class CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd *pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// The whole window's DC, non-client area included.
class CWindowDC : public CDC {
  DECLARE_DYNAMIC(CWindowDC)
 public:
  explicit CWindowDC(CWnd *pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};
