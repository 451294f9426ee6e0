// The BMP writer. The file header's size and bits offset are computed from
// the table length and the rows, so a DIB whose `biSizeImage` is 0 (allowed
// for uncompressed DIBs, and kept as 0 in the written header) still gets a
// correct file header.
#include "images/bmp_export.h"

#include <cstring>

#include "images/image_output.h"
#include "images/image_viewer.h"
#include "platform/win32/kernel/file_management.h"

int WriteDibAsBmp(HGLOBAL dib, const char *name, bool createNew) {
  if (!dib || GlobalSize(dib) < sizeof(BITMAPINFOHEADER)) return 0;
  const auto *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(dib));
  if (!header) return 0;
  const uint64_t blockBytes = GlobalSize(dib);
  const uint64_t entries = header->biSize == sizeof(BITMAPINFOHEADER) ? DibColorEntries(*header) : 0;
  const uint64_t image = header->biSizeImage
                             ? header->biSizeImage
                             : static_cast<uint64_t>(DibRowBytes(header->biBitCount, header->biWidth)) *
                                   static_cast<uint64_t>(header->biHeight < 0 ? -int64_t(header->biHeight) : header->biHeight);
  const uint64_t body = sizeof(BITMAPINFOHEADER) + 4 * entries + image;
  // Nothing beyond the block is read, whatever the header claims.
  if (header->biSize != sizeof(BITMAPINFOHEADER) || body > blockBytes || 14 + body > 0xFFFFFFFFull) {
    GlobalUnlock(dib);
    return 0;
  }
  CImageOutputFile file;
  if (!file.Create(name, createNew)) {
    GlobalUnlock(dib);
    return 0;
  }
  uint8_t fileHeader[14] = {'B', 'M'};
  const uint32_t fileSize = static_cast<uint32_t>(14 + body);
  const uint32_t bitsOffset = static_cast<uint32_t>(54 + 4 * entries);
  for (int i = 0; i < 4; ++i) {
    fileHeader[2 + i] = static_cast<uint8_t>(fileSize >> (8 * i));
    fileHeader[10 + i] = static_cast<uint8_t>(bitsOffset >> (8 * i));
  }
  bool written = WriteInChunks(file, fileHeader, sizeof fileHeader) == sizeof fileHeader &&
                 WriteInChunks(file, header, static_cast<size_t>(body)) == body;
  GlobalUnlock(dib);
  try {
    file.Close();
  } catch (CException &) {
    file.Abort();
    written = false;
  }
  if (!written) DeleteFileA(name);
  return written ? 1 : 0;
}
