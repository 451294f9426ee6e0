// The fuzz entry over both metafile players: the input is taken as a WMF
// and as an EMF, each played into a small bitmap and enumerated. Built as a
// libFuzzer target under clang and replayed by the tests under any compiler.
#include <cstdint>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/metafile/metafile.h"

namespace {

int CALLBACK CountWmfRecord(HDC, HANDLETABLE *, METARECORD *, int, LPARAM count) {
  ++*reinterpret_cast<int *>(count);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 48);
  HGDIOBJ old = SelectObject(dc, bitmap);
  if (HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(size), data)) {
    PlayMetaFile(dc, wmf);
    int count = 0;
    EnumMetaFile(dc, wmf, CountWmfRecord, reinterpret_cast<LPARAM>(&count));
    DeleteMetaFile(wmf);
  }
  if (HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(size), data)) {
    RECT rect{0, 0, 64, 48};
    PlayEnhMetaFile(dc, emf, &rect);
    DeleteEnhMetaFile(emf);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteDC(screen);
  return 0;
}
