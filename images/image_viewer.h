// The image every decoder fills and every caller reads: a DIB with its
// palette (or a metafile the vector decoders keep), its size, the drawing
// origin and destination, and the transparency and animation state the
// display windows use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/kernel/global_memory.h"

class CFileName;
class CImageReader;

// The colour a button bitmap's background takes.
constexpr COLORREF kButtonBackground = 0x800080;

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
  // Draws the DIB stretched into the destination, transparent pixels
  // showing the background bitmap (copied unscaled to the destination's
  // top-left) when one is given; the palette entries realised, 0 without a
  // DIB or palette.
  virtual int Draw(HDC dc, HBITMAP background);
  // Animated decoders draw their next frame; the base draws nothing.
  virtual void DrawNextFrame(HDC dc, HBITMAP background);
  // The image as a browser file named after the buffer's stem (written only
  // when no file of that name exists); the file type written (21 GIF, 22
  // JPEG, 24 XBM) or 41, the buffer then naming the file.
  virtual int SaveForWeb(CFileName &name, COLORREF background);
  // New plain viewers: the image stretched to cx x cy; drawn at its own
  // size into min(width, cx) x min(height, cy); centred on cx x cy filled
  // with the colour, cut when larger. Null without a DIB.
  virtual std::unique_ptr<CImageViewer> CopyStretched(int cx, int cy, COLORREF colour);
  virtual std::unique_ptr<CImageViewer> CopyClipped(int cx, int cy, COLORREF colour);
  virtual std::unique_ptr<CImageViewer> CopyCentred(int cx, int cy, COLORREF colour);
  // Saves by the name's extension (BMP, GIF, JPEG, XBM); 1 saved. Raises
  // run-time error 1 with the name when nothing could be saved.
  virtual int SaveAs(const char *name);

  // Makes the DIB from a device bitmap (1, 4, 8 or 24 bits by its depth).
  int SetFromBitmap(HBITMAP bitmap, HPALETTE palette);
  // A palette of the table's entries of a 4- or 8-bit DIB; none for other depths.
  HPALETTE CreatePaletteFromDib();
  void DeletePalette();
  // Selects the image's palette (the default palette without one) and
  // realises it; the palette that was selected before.
  HPALETTE SelectPaletteInto(HDC dc, bool background);
  // The device bitmap of the image, kept by the viewer; a vector image is
  // first drawn once onto the background colour and becomes a DIB image.
  HBITMAP GetDdb(HDC dc, COLORREF background);
  // GetDdb on the colour buttons and menus treat as transparent.
  HBITMAP GetButtonBitmap(HDC dc) { return GetDdb(dc, kButtonBackground); }
  // The image repeated over (0, 0, area), each tile filled with the colour
  // first when the image is transparent.
  void TileImage(HDC dc, COLORREF colour, SIZE tile, SIZE area);
  // 1 when realising the palette in the foreground changed entries; nothing
  // while the owner realises it or without DIB or palette.
  int RealizePaletteIfNeeded(HDC dc);
  void PlayWmfInto(HDC dc);
  void PlayEmfInto(HDC dc);
  // Draws (source rectangle) into (destination rectangle); transparent
  // images are laid on the colour, filled over (0, 0, dw, dh) first.
  void PaintInto(HDC dc, COLORREF colour, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh);

  void SetForegroundPalette(bool foreground) { m_foregroundPalette = foreground; }
  void SetOwnerRealisesPalette(bool owner) { m_ownerRealisesPalette = owner; }
  HGLOBAL DibBlock() const { return m_dibBlock; }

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
  enum class CopyKind { kStretched, kClipped, kCentred };
  std::unique_ptr<CImageViewer> CopyInto(int cx, int cy, COLORREF colour, CopyKind kind);
  // The mask and picture passes of a transparent image.
  void DrawTransparentPasses(HDC dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh);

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
// An 8-bit DIB section of the size and its 256-entry colour-cube palette
// (entry i: red 32 x (i mod 8), green 32 x (i / 8 mod 8), blue 64 x (i / 64);
// entries 251 to 255 the button highlight, face, shadow and text colours and
// `last`); false, creating neither, when one of them fails.
bool CreateColorCubeDibSection(HDC dc, SIZE size, COLORREF last, HBITMAP &bitmap, HPALETTE &palette);
