// Wrappers of drawing objects: CGdiObject holds a handle and deletes it with
// itself; CPen, CBrush, CFont, CBitmap, CPalette and CRgn add the calls that
// make and read their kind. FromHandle gives a stand-in that never deletes
// the handle (temporary_objects.h).
#pragma once

#include "platform/mfc/object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"

class CGdiObject : public CObject {
  DECLARE_DYNCREATE(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;

  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  static CGdiObject *FromHandle(HGDIOBJ hObject);

  // FALSE when the object already holds a handle or hObject is null.
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;

 protected:
  // Takes a handle just made; FALSE (nothing attached) when it is null.
  BOOL Take(HGDIOBJ hObject) { return Attach(hObject); }
};

class CPen : public CGdiObject {
  DECLARE_DYNCREATE(CPen)
 public:
  CPen() = default;
  CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Take(::CreatePen(nPenStyle, nWidth, crColor)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  static CPen *FromHandle(HPEN hPen);
};

class CBrush : public CGdiObject {
  DECLARE_DYNCREATE(CBrush)
 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  BOOL CreateSolidBrush(COLORREF crColor) { return Take(::CreateSolidBrush(crColor)); }
  BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Take(::CreateHatchBrush(nIndex, crColor)); }
  BOOL CreatePatternBrush(class CBitmap *pBitmap);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush *FromHandle(HBRUSH hBrush);
};

class CFont : public CGdiObject {
  DECLARE_DYNCREATE(CFont)
 public:
  BOOL CreateFontIndirect(const LOGFONTA *lpLogFont) { return Take(::CreateFontIndirect(lpLogFont)); }
  // A font of the face and height in tenths of a point, for the screen's
  // 96 dots an inch.
  BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  static CFont *FromHandle(HFONT hFont);
};

class CBitmap : public CGdiObject {
  DECLARE_DYNCREATE(CBitmap)
 public:
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void *lpBits) {
    return Take(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
  }
  BOOL CreateCompatibleBitmap(class CDC *pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP *pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap *FromHandle(HBITMAP hBitmap);
};

class CPalette : public CGdiObject {
  DECLARE_DYNCREATE(CPalette)
 public:
  BOOL CreatePalette(const LOGPALETTE *lpLogPalette) { return Take(::CreatePalette(lpLogPalette)); }
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
  static CPalette *FromHandle(HPALETTE hPalette);
};

class CRgn : public CGdiObject {
  DECLARE_DYNCREATE(CRgn)
 public:
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Take(::CreateRectRgn(x1, y1, x2, y2)); }
  BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Take(::CreateRectRgnIndirect(lpRect)); }
  int CombineRgn(const CRgn *pRgn1, const CRgn *pRgn2, int nCombineMode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgn1->m_hObject),
                        pRgn2 ? static_cast<HRGN>(pRgn2->m_hObject) : nullptr, nCombineMode);
  }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
  int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), lpRect); }
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  static CRgn *FromHandle(HRGN hRgn);
};
