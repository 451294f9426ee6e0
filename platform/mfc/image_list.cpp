/*
 * Keeps one image list handle per object and fills it from empty storage, a bitmap resource or an
 * attached handle. The resource form of Create builds on the plain one, then adds the bitmap's
 * images. Create replaces a list already held, while Attach refuses to.
 */
#include "platform/mfc/image_list.h"

#include "platform/mfc/resource_handle.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/resource.h"

IMPLEMENT_DYNAMIC(CImageList, CObject)

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  // The old list goes first, so a failed creation leaves the object empty.
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
  return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  HBITMAP bitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nBitmapID));
  // A missing resource returns before the held list is touched; later failures leave the object
  // empty.
  if (!bitmap) return FALSE;
  BITMAP info{};
  ::GetObject(bitmap, sizeof info, &info);
  const bool masked = crMask != CLR_NONE;
  // The strip's height is the image height, and a strip 64 wide with cx 16 gives room for 4 images
  // at the start.
  BOOL made = Create(cx, info.bmHeight, ILC_COLORDDB | (masked ? ILC_MASK : 0), info.bmWidth / cx, nGrow);
  // Adding answers the first new image's index, or -1 on failure, so 0 counts as success. The list
  // copies the pixels, so the bitmap can be deleted either way.
  if (made)
    made = (masked ? ImageList_AddMasked(m_hImageList, bitmap, crMask) : ImageList_Add(m_hImageList, bitmap, nullptr)) >= 0;
  ::DeleteObject(bitmap);
  if (!made) DeleteImageList();
  return made;
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
  if (m_hImageList || !hImageList) return FALSE;
  m_hImageList = hImageList;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST list = m_hImageList;
  m_hImageList = nullptr;
  return list;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  ImageList_Destroy(m_hImageList);
  m_hImageList = nullptr;
  return TRUE;
}

int CImageList::Add(CBitmap *pbmImage, CBitmap *pbmMask) {
  return ImageList_Add(m_hImageList, pbmImage ? static_cast<HBITMAP>(pbmImage->GetSafeHandle()) : nullptr,
                       pbmMask ? static_cast<HBITMAP>(pbmMask->GetSafeHandle()) : nullptr);
}

int CImageList::Add(CBitmap *pbmImage, COLORREF crMask) {
  return ImageList_AddMasked(m_hImageList, pbmImage ? static_cast<HBITMAP>(pbmImage->GetSafeHandle()) : nullptr,
                             crMask);
}
