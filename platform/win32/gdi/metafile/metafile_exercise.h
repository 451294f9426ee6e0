// What the metafile fuzz targets and the mutation tests do with an input:
// take it as a WMF (played into a small bitmap, then enumerated) or as an
// EMF (played into a rectangle of it). Fuzz and test support only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/metafile/metafile.h"

namespace metafile_exercise {

inline int CALLBACK CountRecord(HDC, HANDLETABLE *, METARECORD *, int, LPARAM count) {
  ++*reinterpret_cast<int *>(count);
  return 1;
}

// Runs `play` on a 64 x 48 colour bitmap.
template <class Play>
void OnSmallBitmap(Play play) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 48);
  HGDIOBJ old = SelectObject(dc, bitmap);
  play(dc);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteDC(screen);
}

inline void PlayAsWmf(const uint8_t *data, size_t size) {
  OnSmallBitmap([&](HDC dc) {
    if (HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(size), data)) {
      PlayMetaFile(dc, wmf);
      int count = 0;
      EnumMetaFile(dc, wmf, CountRecord, reinterpret_cast<LPARAM>(&count));
      DeleteMetaFile(wmf);
    }
  });
}

inline void PlayAsEmf(const uint8_t *data, size_t size) {
  OnSmallBitmap([&](HDC dc) {
    if (HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(size), data)) {
      RECT rect{0, 0, 64, 48};
      PlayEnhMetaFile(dc, emf, &rect);
      DeleteEnhMetaFile(emf);
    }
  });
}

}  // namespace metafile_exercise
