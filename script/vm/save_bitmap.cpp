// SaveBitmapAsBmp: the file header, the 40-byte information header with its
// colour table, and the rows as GetDIBits gives them for the chosen depth.
#include "script/vm/save_bitmap.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/user/window_dc.h"

namespace {

constexpr int kBitmapFileType = 20;
constexpr DWORD kHeadersSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

// Rounds up to the next depth written here, so no colours are lost up to 24 bits: 2 becomes 4, 5
// becomes 8, and 16 or 32 become 24.
WORD SavedDepth(int bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

// WriteFile can succeed with fewer bytes than asked, so the count is compared too.
bool WriteAll(HANDLE file, const void *data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

int SaveBitmapAsBmp(HBITMAP bitmap, HPALETTE palette, const char *fileName) {
  std::string name = fileName ? fileName : "";
  if (!FindFileExtension(name.c_str())) name += GetFileTypeExtension(kBitmapFileType);
  BITMAP shape{};
  // Asked before the file is created: CREATE_ALWAYS empties an existing file, and a handle that is
  // no bitmap must not cost the caller that file.
  if (!GetObject(bitmap, sizeof shape, &shape)) return 0;
  HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;

  // Colour bits may be spread over planes: 4 planes of 1 bit count as 4.
  const WORD depth = SavedDepth(shape.bmPlanes * shape.bmBitsPixel);
  const DWORD entries = depth == 1 ? 2 : depth == 4 ? 16 : 256;
  // Each row is padded to a multiple of 4 bytes. For 24 bits and width 3, (72 + 31) / 32 * 4 gives
  // 12 bytes, 9 of them pixels.
  const DWORD imageSize = ((static_cast<DWORD>(depth) * shape.bmWidth + 31) / 32 * 4) * shape.bmHeight;
  // Zero-filled, because at 24 bits GetDIBits supplies no colour table and the 256 entries are
  // still written.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD), 0);
  auto *header = reinterpret_cast<BITMAPINFOHEADER *>(info.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = shape.bmWidth;
  header->biHeight = shape.bmHeight;
  header->biPlanes = 1;
  header->biBitCount = depth;
  header->biCompression = BI_RGB;
  header->biSizeImage = imageSize;
  std::vector<BYTE> pixels(imageSize);
  HDC screen = GetDC(nullptr);
  bool paletted = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
  HPALETTE previous = nullptr;
  if (paletted) {
    previous = SelectPalette(screen, palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    RealizePalette(screen);
  }
  // Fills the pixels and, up to 8 bits, the colour table behind the header. The positive biHeight
  // asks for the bottom row first.
  int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(shape.bmHeight), pixels.data(),
                        reinterpret_cast<BITMAPINFO *>(info.data()), DIB_RGB_COLORS);
  if (paletted) SelectPalette(screen, previous, FALSE);
  ReleaseDC(nullptr, screen);
  // GetDIBits may have filled in fields of its own; the header says what
  // this file holds.
  header->biSizeImage = imageSize;
  // Zero means the full table for the depth, which at 1, 4 and 8 bits is the 2, 16 or 256 entries
  // written.
  header->biClrUsed = 0;

  BITMAPFILEHEADER fileHeader{};
  fileHeader.bfType = 0x4D42;  // "BM"
  // The pixels start after 54 bytes of headers and 4 bytes per entry: at 62, 118 or 1078.
  fileHeader.bfOffBits = kHeadersSize + entries * sizeof(RGBQUAD);
  fileHeader.bfSize = fileHeader.bfOffBits + imageSize;
  bool ok = lines == shape.bmHeight && WriteAll(file, &fileHeader, sizeof fileHeader) &&
            WriteAll(file, info.data(), static_cast<DWORD>(info.size())) && WriteAll(file, pixels.data(), imageSize);
  // Closed before the delete below: the file was opened without sharing, so it could not be
  // deleted while this handle is open.
  CloseHandle(file);
  if (!ok) {
    DeleteFileA(name.c_str());
    return 0;
  }
  return 1;
}
