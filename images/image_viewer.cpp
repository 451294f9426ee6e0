// The image holder every decoder derives from.
#include "images/image_viewer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/gdi/metafile/metafile.h"

// Holds an image as one locked global block with a bitmap header, colour table and pixel rows, and
// keeps the palette, device bitmap and metafile handles beside it. SetFromBitmap builds such a
// block from a device bitmap and passes it to AdoptDib, which sets the pointers, size and palette
// from the header. The sizing helpers decide where the rows start, so the allocation and the later
// pointer arithmetic must use the same entry count. The viewer owns its handles until FreeImage
// releases them.
size_t DibRowBytes(int bitCount, int width) {
  return ((static_cast<uint64_t>(bitCount) * static_cast<uint64_t>(width) + 31) / 32) * 4;
}

// A 4-bit header with `biClrUsed` 5 gives 5 and with 0 gives 16. A nonzero `biClrUsed` is returned
// as it stands, even above 2^bits, because it also fixes where the pixel rows begin.
uint32_t DibColorEntries(const BITMAPINFOHEADER &header) {
  if (header.biBitCount > 8) return 0;
  return header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount;
}

HGLOBAL AllocImageBlock(uint64_t bytes) {
  // The limit is tested on the 64-bit count, before the cast to SIZE_T could cut it short.
  if (bytes == 0 || bytes > kMaxImageBytes) return nullptr;
  return GlobalAlloc(GHND, static_cast<SIZE_T>(bytes));
}

CImageViewer::CImageViewer() {
  SetOrigin(0, 0);
  SetDestRect(RECT{0, 0, 0, 0});
}

// The result of SetFromBitmap is not kept here; HasImage tells whether a DIB was made.
CImageViewer::CImageViewer(HBITMAP bitmap, HPALETTE palette) : CImageViewer() { SetFromBitmap(bitmap, palette); }

// The derived part is already destroyed at this point, so only the base's own handles are released
// here.
CImageViewer::~CImageViewer() { CImageViewer::FreeImage(); }

int CImageViewer::ReadHeader(CImageReader &) { return 0; }

bool CImageViewer::HasImage() const { return m_dib != nullptr; }

int CImageViewer::Load(CImageReader &, HDC) { return 1; }

// Each handle is cleared after its release, so a second call, or the destructor after an explicit
// call, finds nothing left to free. The size and transparency fields keep their values.
void CImageViewer::FreeImage() {
  if (m_enhMetafile) DeleteEnhMetaFile(m_enhMetafile);
  m_enhMetafile = nullptr;
  if (m_metafile) DeleteMetaFile(m_metafile);
  m_metafile = nullptr;
  if (m_palette) DeleteObject(m_palette);
  m_palette = nullptr;
  if (m_dibBlock) {
    // Balances the lock taken in AdoptDib; `m_dib` and `m_bits` point into this block and are dead
    // from here on.
    GlobalUnlock(m_dibBlock);
    GlobalFree(m_dibBlock);
  }
  m_dibBlock = nullptr;
  m_dib = nullptr;
  m_bits = nullptr;
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = nullptr;
}

int CImageViewer::IsVector() const { return 0; }

void CImageViewer::SetOrigin(int x, int y) { m_origin = POINT{x, y}; }

void CImageViewer::SetDestRect(const RECT &rect) { m_dest = rect; }

void CImageViewer::GetImageRect(RECT &rect) const { rect = RECT{0, 0, m_width, m_height}; }

int CImageViewer::GetFrameDelay() { return 0; }

// Overwrites `m_dibBlock` without freeing it, so the caller must have released the former block
// first.
void CImageViewer::AdoptDib(HGLOBAL block) {
  m_dibBlock = block;
  m_dib = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
  m_bits = reinterpret_cast<uint8_t *>(m_dib) + m_dib->biSize + 4 * DibColorEntries(*m_dib);
  m_width = m_dib->biWidth;
  m_height = m_dib->biHeight;
  if (m_palette) DeleteObject(m_palette);
  // Must follow the assignment of `m_dib`, which CreatePaletteFromDib reads.
  m_palette = CreatePaletteFromDib();
}

HPALETTE CImageViewer::CreatePaletteFromDib() {
  if (!m_dib || (m_dib->biBitCount != 4 && m_dib->biBitCount != 8)) return nullptr;
  // The palette has the table's own entries: a short table is never read
  // past into the pixel rows.
  const uint32_t stored = std::min<uint32_t>(DibColorEntries(*m_dib), 1u << m_dib->biBitCount);
  if (stored == 0) return nullptr;
  // LOGPALETTE already contains one entry, so the buffer has room for one more than is stored.
  std::vector<uint8_t> storage(sizeof(LOGPALETTE) + stored * sizeof(PALETTEENTRY), 0);
  auto *log = reinterpret_cast<LOGPALETTE *>(storage.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(stored);
  const auto *table = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const uint8_t *>(m_dib) + m_dib->biSize);
  for (uint32_t i = 0; i < stored; ++i) {
    log->palPalEntry[i].peRed = table[i].rgbRed;
    log->palPalEntry[i].peGreen = table[i].rgbGreen;
    log->palPalEntry[i].peBlue = table[i].rgbBlue;
    log->palPalEntry[i].peFlags = 0;
  }
  return CreatePalette(log);
}

// On success the viewer owns `bitmap` and will delete it; on failure it stays the caller's and the
// viewer's former image is untouched.
int CImageViewer::SetFromBitmap(HBITMAP bitmap, HPALETTE palette) {
  BITMAP info{};
  if (!bitmap || !GetObject(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return 0;
  const int depth = info.bmPlanes * info.bmBitsPixel;
  // Rounds the depth up to one a DIB is made with here: 16 and 32 bits both become 24, which needs
  // no table.
  const int bitCount = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
  const uint32_t entries = bitCount == 24 ? 0 : 1u << bitCount;
  const uint64_t rows = static_cast<uint64_t>(DibRowBytes(bitCount, info.bmWidth)) * info.bmHeight;
  // A 10 x 10 bitmap of 8 bits takes 40 + 1024 + 12 x 10 = 1184 bytes.
  HGLOBAL block = AllocImageBlock(sizeof(BITMAPINFOHEADER) + 4ull * entries + rows);
  if (!block) return 0;
  auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = info.bmWidth;
  header->biHeight = info.bmHeight;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bitCount);
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(rows);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HPALETTE previous = SelectPalette(screen, palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  RealizePalette(screen);
  const int lines = GetDIBits(screen, bitmap, 0, info.bmHeight, reinterpret_cast<uint8_t *>(header) + sizeof *header + 4 * entries,
                              reinterpret_cast<BITMAPINFO *>(header), DIB_RGB_COLORS);
  SelectPalette(screen, previous, FALSE);
  DeleteDC(screen);
  GlobalUnlock(block);
  // Fewer rows than asked for counts as failure, so a half-filled DIB never becomes the image.
  if (lines != info.bmHeight) {
    GlobalFree(block);
    return 0;
  }
  // The table GetDIBits wrote is full; the header says so with 0.
  static_cast<BITMAPINFOHEADER *>(GlobalLock(block))->biClrUsed = 0;
  GlobalUnlock(block);
  // The old block goes only now that the new one is complete.
  if (m_dibBlock) {
    GlobalUnlock(m_dibBlock);
    GlobalFree(m_dibBlock);
  }
  // The caller may pass the bitmap the viewer already holds, which must then survive.
  if (m_bitmap && m_bitmap != bitmap) DeleteObject(m_bitmap);
  m_bitmap = bitmap;
  AdoptDib(block);
  return 1;
}

// The caller owns the returned bitmap.
HBITMAP DibToCompatibleBitmap(HDC dc, const BITMAPINFOHEADER *dib, HPALETTE palette) {
  if (!dib) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, dib->biWidth, dib->biHeight);
  if (!bitmap) return nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  HPALETTE previousPalette = nullptr;
  if (palette) {
    previousPalette = SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);
  }
  SetStretchBltMode(memory, COLORONCOLOR);
  const uint8_t *bits = reinterpret_cast<const uint8_t *>(dib) + dib->biSize + 4 * DibColorEntries(*dib);
  StretchDIBits(memory, 0, 0, dib->biWidth, dib->biHeight, 0, 0, dib->biWidth, dib->biHeight, bits,
                reinterpret_cast<const BITMAPINFO *>(dib), DIB_RGB_COLORS, SRCCOPY);
  if (palette) SelectPalette(memory, previousPalette, FALSE);
  // Takes the bitmap out of the memory context before that is deleted, leaving it free for
  // selection elsewhere.
  SelectObject(memory, previousBitmap);
  DeleteDC(memory);
  return bitmap;
}
