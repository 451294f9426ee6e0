// CMetaFileDC: a DC that records a Windows or enhanced metafile instead of
// drawing (the structure printer draws its pages into one and plays them on
// the printer). A recording never closed is closed and its metafile deleted
// with the object, so nothing leaks.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/win32/gdi/metafile/metafile.h"

class CMetaFileDC : public CDC {
  DECLARE_DYNAMIC(CMetaFileDC)
 public:
  CMetaFileDC() = default;
  ~CMetaFileDC() override;

  // A Windows metafile, in memory when lpszFilename is null.
  BOOL Create(LPCSTR lpszFilename = nullptr);
  // An enhanced metafile; lpBounds is the frame in 0.01 mm (null: the
  // drawing's own bounds), lpszDescription ends with two NULs.
  BOOL CreateEnhanced(CDC *pDCRef, LPCSTR lpszFileName, LPCRECT lpBounds, LPCSTR lpszDescription);
  // Ends the recording: the metafile, or null when it could not be made.
  HMETAFILE Close();
  HENHMETAFILE CloseEnhanced();

 private:
  bool m_bEnhanced = false;
};
