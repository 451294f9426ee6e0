// The metafile DC of the class library over the drawing layer's recorders.
#include "platform/mfc/metafile_dc.h"

// Creating attaches a recorder's DC, and closing detaches it and turns it into a metafile handle
// that the caller then owns. m_bEnhanced remembers which kind is open, so that the matching close
// is used.
IMPLEMENT_DYNAMIC(CMetaFileDC, CDC)

CMetaFileDC::~CMetaFileDC() {
  if (!m_hDC) return;
  if (m_bEnhanced) {
    DeleteEnhMetaFile(CloseEnhanced());
  } else {
    DeleteMetaFile(Close());
  }
}

BOOL CMetaFileDC::Create(LPCSTR lpszFilename) {
  if (m_hDC) return FALSE;
  m_bEnhanced = false;
  return Attach(::CreateMetaFile(lpszFilename));
}

BOOL CMetaFileDC::CreateEnhanced(CDC *pDCRef, LPCSTR lpszFileName, LPCRECT lpBounds, LPCSTR lpszDescription) {
  // Leaves before m_bEnhanced changes, so a refused call cannot mislabel a running recording.
  if (m_hDC) return FALSE;
  m_bEnhanced = true;
  return Attach(::CreateEnhMetaFile(pDCRef ? pDCRef->m_hDC : nullptr, lpszFileName, lpBounds, lpszDescription));
}

HMETAFILE CMetaFileDC::Close() {
  if (!m_hDC || m_bEnhanced) return nullptr;
  return ::CloseMetaFile(Detach());
}

HENHMETAFILE CMetaFileDC::CloseEnhanced() {
  if (!m_hDC || !m_bEnhanced) return nullptr;
  return ::CloseEnhMetaFile(Detach());
}
