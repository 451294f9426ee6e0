// The drawing-object wrappers' handle keeping and their stand-ins.
#include "platform/mfc/gdi_objects.h"

#include <cstring>

#include "platform/mfc/dc.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/temporary_objects.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNCREATE(CPen, CGdiObject)
IMPLEMENT_DYNCREATE(CBrush, CGdiObject)
IMPLEMENT_DYNCREATE(CFont, CGdiObject)
IMPLEMENT_DYNCREATE(CBitmap, CGdiObject)
IMPLEMENT_DYNCREATE(CPalette, CGdiObject)
IMPLEMENT_DYNCREATE(CRgn, CGdiObject)

namespace {

// The pointer to member names the base's m_hObject because each kind keeps its handle there, not
// in a field of its own.
template <class Object>
Object *StandIn(HGDIOBJ handle) {
  return TemporaryObjects<Object, CGdiObject, HGDIOBJ, &CGdiObject::m_hObject>::Get(handle);
}

}  // namespace

// A handle still held goes with the wrapper; Detach first if it must outlive it.
CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject *CGdiObject::FromHandle(HGDIOBJ hObject) { return StandIn<CGdiObject>(hObject); }
CPen *CPen::FromHandle(HPEN hPen) { return StandIn<CPen>(hPen); }
CBrush *CBrush::FromHandle(HBRUSH hBrush) { return StandIn<CBrush>(hBrush); }
CFont *CFont::FromHandle(HFONT hFont) { return StandIn<CFont>(hFont); }
CBitmap *CBitmap::FromHandle(HBITMAP hBitmap) { return StandIn<CBitmap>(hBitmap); }
CPalette *CPalette::FromHandle(HPALETTE hPalette) { return StandIn<CPalette>(hPalette); }
CRgn *CRgn::FromHandle(HRGN hRgn) { return StandIn<CRgn>(hRgn); }

// Refuses to replace a handle already held, so the holder must Detach or DeleteObject before
// taking another. A refused handle stays the caller's.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (m_hObject || !hObject) return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ hObject = m_hObject;
  m_hObject = nullptr;
  return hObject;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach empties the wrapper before the system call, so even when that call fails the destructor
  // does not try the handle again.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }

BOOL CBrush::CreatePatternBrush(CBitmap *pBitmap) {
  return pBitmap && Take(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->m_hObject)));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName) {
  // For 80 tenths (8 points), (7680 + 360) / 720 gives 11, so the height is -11; the 360 is half
  // the divisor and does the rounding. A negative height asks for character height, not cell
  // height.
  LOGFONTA font{};
  // Tenths of a point at 96 dots an inch, rounded: -(points * 96 / 72).
  font.lfHeight = -((nPointSize * 96 + 360) / 720);
  // One byte less than the array is copied into the zeroed structure, so a long face name is cut
  // but still terminated.
  std::strncpy(font.lfFaceName, lpszFaceName ? lpszFaceName : "", sizeof font.lfFaceName - 1);
  return CreateFontIndirect(&font);
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  return Take(::LoadBitmapA(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC *pDC, int nWidth, int nHeight) {
  return Take(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}
