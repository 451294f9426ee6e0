// The image every decoder fills and every caller reads: a DIB with its
// palette (or a metafile the vector decoders keep), its size, the drawing
// origin and destination, and the transparency and animation state the
// display windows use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/kernel/global_memory.h"

class CImageReader;

// The largest DIB (header, table and rows) any decoder makes.
constexpr uint64_t kMaxImageBytes = 256ull << 20;

// Row bytes of a DIB: whole 32-bit words.
size_t DibRowBytes(int bitCount, int width);
// Colour-table entries of a DIB: `biClrUsed`, else 2^bits up to 8 bits, none for more.
uint32_t DibColorEntries(const BITMAPINFOHEADER &header);
// A zero-filled movable block of `bytes` (at most kMaxImageBytes); null when refused.
HGLOBAL AllocImageBlock(uint64_t bytes);

class CImageViewer {
 public:
  CImageViewer();
  CImageViewer(HBITMAP bitmap, HPALETTE palette);
  virtual ~CImageViewer();
  CImageViewer(const CImageViewer &) = delete;
  CImageViewer &operator=(const CImageViewer &) = delete;

  // Tests the data; 1 accepted. The base accepts nothing.
  virtual int ReadHeader(CImageReader &reader);
  virtual bool HasImage() const;
  // Reads the whole image; 0 loaded, anything else failed.
  virtual int Load(CImageReader &reader, HDC dc);
  virtual void FreeImage();
  virtual int IsVector() const;
  virtual void SetOrigin(int x, int y);
  virtual void SetDestRect(const RECT &rect);
  virtual void GetImageRect(RECT &rect) const;
  // Milliseconds before the next frame; 0 without animation.
  virtual int GetFrameDelay();

  // Makes the DIB from a device bitmap (1, 4, 8 or 24 bits by its depth).
  int SetFromBitmap(HBITMAP bitmap, HPALETTE palette);
  // A 16- or 256-entry palette from a 4- or 8-bit DIB's table; none for other depths.
  HPALETTE CreatePaletteFromDib();

  const BITMAPINFOHEADER *Dib() const { return m_dib; }
  const uint8_t *Bits() const { return m_bits; }
  HPALETTE Palette() const { return m_palette; }
  HBITMAP Bitmap() const { return m_bitmap; }
  HMETAFILE Metafile() const { return m_metafile; }
  HENHMETAFILE EnhMetafile() const { return m_enhMetafile; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int HeaderState() const { return m_headerState; }
  void SetHeaderState(int state) { m_headerState = state; }
  bool Transparent() const { return m_transparent; }
  int TransparentIndex() const { return m_transparentIndex; }
  COLORREF TransparentColor() const { return m_transparentColor; }
  bool Animated() const { return m_animated; }
  POINT Origin() const { return m_origin; }
  RECT DestRect() const { return m_dest; }

 protected:
  // Takes a block holding a DIB as the image: locks it for the viewer's
  // life, places the bits after the table, makes the palette and takes the
  // size from the header.
  void AdoptDib(HGLOBAL block);

  int m_headerState = 0;
  int m_width = 0;
  int m_height = 0;
  POINT m_origin{0, 0};
  RECT m_dest{0, 0, 0, 0};
  HMETAFILE m_metafile = nullptr;
  HENHMETAFILE m_enhMetafile = nullptr;
  HPALETTE m_palette = nullptr;
  HGLOBAL m_dibBlock = nullptr;
  BITMAPINFOHEADER *m_dib = nullptr;
  uint8_t *m_bits = nullptr;
  HBITMAP m_bitmap = nullptr;
  bool m_foregroundPalette = false;
  bool m_ownerRealisesPalette = false;
  bool m_transparent = false;
  COLORREF m_transparentColor = 0;
  int m_transparentIndex = 0;
  bool m_animated = false;
  int m_frame = 0;
  uint32_t m_backgroundColor = 0xFFFFFF;
};

// A bitmap compatible with the device context, the DIB drawn into it at 1:1
// with the palette realised; the table is `biClrUsed` entries long.
HBITMAP DibToCompatibleBitmap(HDC dc, const BITMAPINFOHEADER *dib, HPALETTE palette);
