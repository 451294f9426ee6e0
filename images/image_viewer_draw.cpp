// Drawing the image holder: the DIB into a device context with its palette
// and an optional transparent colour index, the copies at other sizes, the
// device bitmap, tiles, and the metafiles' playback. Transparency takes two
// passes over the same DIB with its colour table changed in place: a mask
// (the transparent entry white, all others black, ANDed) and the picture
// (the transparent entry black, ORed); the table is restored after each.
#include <algorithm>
#include <cstring>
#include <vector>

#include "images/image_viewer.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/user/system_colors.h"

namespace {

// The screen, for callers that give no device context.
class ViewerScreenDc {
 public:
  // A null `given` opens a context on the display, and `m_owned` records that this object must
  // delete it; a context passed in is left to its owner.
  explicit ViewerScreenDc(HDC given) : m_dc(given ? given : CreateDC("DISPLAY", nullptr, nullptr, nullptr)), m_owned(!given) {}
  ~ViewerScreenDc() {
    if (m_owned && m_dc) DeleteDC(m_dc);
  }
  HDC get() const { return m_dc; }

 private:
  HDC m_dc;
  bool m_owned;
};

void FillWithColor(HDC dc, const RECT &rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

// Without a palette, SelectPaletteInto falls back to the default one and Draw realises nothing.
void CImageViewer::DeletePalette() {
  if (m_palette) DeleteObject(m_palette);
  m_palette = nullptr;
}

// The caller has to select the returned palette back before `m_palette` is deleted, since a
// palette should not be deleted while a context still holds it.
HPALETTE CImageViewer::SelectPaletteInto(HDC dc, bool background) {
  HPALETTE palette = m_palette ? m_palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  HPALETTE previous = SelectPalette(dc, palette, background ? TRUE : FALSE);
  RealizePalette(dc);
  return previous;
}

// Shifts the viewport by the origin, realises the palette, draws by the plain or the transparent
// path, then puts back the stretch mode, viewport and palette it found.
int CImageViewer::Draw(HDC dc, HBITMAP background) {
  if (!m_dib) return 0;
  POINT viewport{0, 0};
  GetViewportOrgEx(dc, &viewport);
  // The origin is subtracted, so a larger one moves the picture left and up: a viewport at (10,
  // 10) with origin (3, 0) becomes (7, 10).
  SetViewportOrgEx(dc, viewport.x - m_origin.x, viewport.y - m_origin.y, nullptr);
  const int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
  const int dx = m_dest.left, dy = m_dest.top, dw = m_dest.right - m_dest.left, dh = m_dest.bottom - m_dest.top;
  HPALETTE previous = nullptr;
  UINT realised = 0;
  if (m_palette) {
    // The last argument is TRUE for a background palette, hence the inverted choice.
    previous = SelectPalette(dc, m_palette, m_foregroundPalette ? FALSE : TRUE);
    realised = RealizePalette(dc);
  }
  if (!m_transparent) {
    StretchDIBits(dc, dx, dy, dw, dh, 0, 0, m_width, m_height, m_bits, reinterpret_cast<const BITMAPINFO *>(m_dib),
                  DIB_RGB_COLORS, SRCCOPY);
  } else {
    if (background) {
      BITMAP info{};
      GetObject(background, sizeof info, &info);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, background);
      // Has to come before the two passes, because the mask keeps whatever the target holds at the
      // transparent pixels.
      BitBlt(dc, dx, dy, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    DrawTransparentPasses(dc, dx, dy, dw, dh, 0, 0, m_width, m_height);
  }
  SetStretchBltMode(dc, previousMode);
  SetViewportOrgEx(dc, viewport.x, viewport.y, nullptr);
  if (m_palette) {
    // `previous` was set only when the image has a palette, so the same test guards its return.
    SelectPalette(dc, previous, TRUE);
    RealizePalette(dc);
  }
  // GDI_ERROR is all bits set and would otherwise come back as -1 entries.
  return static_cast<int>(realised == GDI_ERROR ? 0 : realised);
}

// For a target pixel 0x123456, a transparent image pixel gives AND 0xFFFFFF, then OR 0, and leaves
// 0x123456. A red one gives AND 0, then OR 0xFF0000, and leaves red.
void CImageViewer::DrawTransparentPasses(HDC dc, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
  auto *table = reinterpret_cast<RGBQUAD *>(reinterpret_cast<uint8_t *>(m_dib) + m_dib->biSize);
  const uint32_t entries = DibColorEntries(*m_dib);
  // The table is part of the image that Dib() hands out, so a copy is taken before the first
  // change.
  const std::vector<RGBQUAD> saved(table, table + entries);
  // For an index outside the table the writes below are skipped: with a colour table present, the
  // mask is then black throughout and the image is drawn opaque.
  const bool indexInTable = m_transparentIndex >= 0 && static_cast<uint32_t>(m_transparentIndex) < entries;
  const auto *info = reinterpret_cast<const BITMAPINFO *>(m_dib);
  for (uint32_t i = 0; i < entries; ++i) table[i] = RGBQUAD{0, 0, 0, 0};
  if (indexInTable) table[m_transparentIndex] = RGBQUAD{255, 255, 255, 0};
  StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, m_bits, info, DIB_RGB_COLORS, SRCAND);
  // The picture pass needs the real colours of the other entries, so the table is restored before
  // the transparent one is blackened.
  std::copy(saved.begin(), saved.end(), table);
  if (indexInTable) table[m_transparentIndex] = RGBQUAD{0, 0, 0, 0};
  StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, m_bits, info, DIB_RGB_COLORS, SRCPAINT);
  std::copy(saved.begin(), saved.end(), table);
}

void CImageViewer::DrawNextFrame(HDC, HBITMAP) {}

// Unlike Draw, this leaves viewport, stretch mode and palette alone; CopyInto sets the mode and
// palette beforehand.
void CImageViewer::PaintInto(HDC dc, COLORREF colour, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
  if (!m_dib) return;
  if (!m_transparent) {
    StretchDIBits(dc, dx, dy, dw, dh, sx, sy, sw, sh, m_bits, reinterpret_cast<const BITMAPINFO *>(m_dib), DIB_RGB_COLORS,
                  SRCCOPY);
    return;
  }
  FillWithColor(dc, RECT{0, 0, dw, dh}, colour);
  DrawTransparentPasses(dc, dx, dy, dw, dh, sx, sy, sw, sh);
}

// Paints the image into a screen-compatible bitmap and lets a new viewer build its own DIB from
// that. The copy is a plain opaque image, with transparent pixels already replaced by `colour`.
// Null comes back without a DIB, for a size of zero or less, or when a bitmap or DIB can't be
// made.
std::unique_ptr<CImageViewer> CImageViewer::CopyInto(int cx, int cy, COLORREF colour, CopyKind kind) {
  if (!m_dib || cx <= 0 || cy <= 0) return nullptr;
  if (kind == CopyKind::kClipped) {
    // Clipping never enlarges: a 100 x 50 image asked for at 300 x 30 gives 100 x 30.
    cx = std::min(m_width, cx);
    cy = std::min(m_height, cy);
  }
  ViewerScreenDc screen(nullptr);
  // Made from the screen and not from `memory`, since a new memory context holds a monochrome
  // bitmap and would yield a monochrome copy.
  HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), cx, cy);
  if (!bitmap) return nullptr;
  HDC memory = CreateCompatibleDC(screen.get());
  HGDIOBJ old = SelectObject(memory, bitmap);
  HPALETTE previous = SelectPaletteInto(memory, true);
  SetStretchBltMode(memory, COLORONCOLOR);
  switch (kind) {
    case CopyKind::kStretched:
      PaintInto(memory, colour, 0, 0, cx, cy, 0, 0, m_width, m_height);
      break;
    case CopyKind::kClipped:
      // Draws the whole image at 1:1 from the top left; the smaller bitmap cuts off what lies to
      // the right and below.
      PaintInto(memory, colour, 0, 0, m_width, m_height, 0, 0, m_width, m_height);
      break;
    case CopyKind::kCentred: {
      // The image may leave margins on either axis, and PaintInto fills nothing for an opaque one.
      FillWithColor(memory, RECT{0, 0, cx, cy}, colour);
      // Per axis: a smaller image sits in the middle at its own size; a
      // larger one gives up its middle part of the target's size.
      auto place = [](int image, int target, int &to, int &from, int &length) {
        // Image 100 on target 60 gives to 0, from 20, length 60; image 50 on target 80 gives to
        // 15, from 0, length 50.
        to = image < target ? (target - image) / 2 : 0;
        from = image > target ? (image - target) / 2 : 0;
        length = std::min(image, target);
      };
      int x, y, sx, sy, w, h;
      place(m_width, cx, x, sx, w);
      // `sy` counts from the top and is turned round in the call below: height 50 on target 21
      // gives sy 14 and h 21, so the source starts at 50 - 14 - 21 = 15 from the bottom.
      place(m_height, cy, y, sy, h);
      // Source rows count from the bottom of the DIB.
      PaintInto(memory, colour, x, y, w, h, sx, m_height - sy - h, w, h);
      break;
    }
  }
  SelectPalette(memory, previous, TRUE);
  // GetDIBits, used by SetFromBitmap, requires that the bitmap is not selected into a context.
  SelectObject(memory, old);
  DeleteDC(memory);
  auto copy = std::make_unique<CImageViewer>();
  // On success the copy owns the bitmap; after a failure it still belongs to this method, which
  // deletes it.
  if (!copy->SetFromBitmap(bitmap, m_palette)) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return copy;
}

std::unique_ptr<CImageViewer> CImageViewer::CopyStretched(int cx, int cy, COLORREF colour) {
  return CopyInto(cx, cy, colour, CopyKind::kStretched);
}

std::unique_ptr<CImageViewer> CImageViewer::CopyClipped(int cx, int cy, COLORREF colour) {
  return CopyInto(cx, cy, colour, CopyKind::kClipped);
}

std::unique_ptr<CImageViewer> CImageViewer::CopyCentred(int cx, int cy, COLORREF colour) {
  return CopyInto(cx, cy, colour, CopyKind::kCentred);
}

// The viewer keeps ownership of the result, and the next call deletes it, so a caller must not
// hold the handle across calls. `background` counts only while there is no DIB: once a vector
// image has been rendered, later calls reuse that DIB with its first background.
HBITMAP CImageViewer::GetDdb(HDC dc, COLORREF background) {
  ViewerScreenDc target(dc);
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = nullptr;
  if (!m_dib) {
    if (m_width <= 0 || m_height <= 0) return nullptr;
    HBITMAP rendered = CreateCompatibleBitmap(target.get(), m_width, m_height);
    if (!rendered) return nullptr;
    HDC memory = CreateCompatibleDC(target.get());
    HGDIOBJ old = SelectObject(memory, rendered);
    FillWithColor(memory, RECT{0, 0, m_width, m_height}, background);
    // This destination stays set after the call.
    SetDestRect(RECT{0, 0, m_width, m_height});
    // Draw is virtual, and the base version returns at once without a DIB, so the picture has to
    // come from a derived class.
    Draw(memory, nullptr);
    SelectObject(memory, old);
    DeleteDC(memory);
    // The rendering becomes the image; the metafile stays for drawing at other sizes.
    if (!SetFromBitmap(rendered, nullptr)) {
      DeleteObject(rendered);
      return nullptr;
    }
    // SetFromBitmap kept the rendering as `m_bitmap`; it is dropped so that the bitmap below is
    // made from the DIB, as for other images.
    DeleteObject(m_bitmap);
    m_bitmap = nullptr;
  }
  m_bitmap = CreateDIBitmap(target.get(), m_dib, CBM_INIT, m_bits, reinterpret_cast<const BITMAPINFO *>(m_dib),
                            DIB_RGB_COLORS);
  return m_bitmap;
}

// Tiles are drawn whole even at the edges: 32-wide tiles over an area 100 wide start at 0, 32, 64
// and 96, the last reaching to 128.
void CImageViewer::TileImage(HDC dc, COLORREF colour, SIZE tile, SIZE area) {
  if (tile.cx <= 0 || tile.cy <= 0) return;
  // Covers both the clip region and the viewport, which RestoreDC brings back together.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, area.cx, area.cy);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  for (int y = 0; y < area.cy; y += tile.cy)
    for (int x = 0; x < area.cx; x += tile.cx) {
      const RECT cell{x, y, x + tile.cx, y + tile.cy};
      if (m_transparent) FillWithColor(dc, cell, colour);
      // Draw takes its place from `m_dest`, so the viewer is left with the last tile as its
      // destination.
      SetDestRect(cell);
      Draw(dc, nullptr);
    }
  RestoreDC(dc, saved);
}

// Realises in the foreground only to learn whether entries change, then returns the former palette
// as a background one.
int CImageViewer::RealizePaletteIfNeeded(HDC dc) {
  if (m_ownerRealisesPalette || !m_dib || !m_palette) return 0;
  HPALETTE previous = SelectPalette(dc, m_palette, FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, previous, TRUE);
  RealizePalette(dc);
  // The error value is nonzero too and must not count as a change.
  return changed != 0 && changed != GDI_ERROR ? 1 : 0;
}

void CImageViewer::PlayWmfInto(HDC dc) {
  if (!m_metafile) return;
  ViewerScreenDc target(dc);
  POINT viewport{0, 0};
  GetViewportOrgEx(target.get(), &viewport);
  const int saved = SaveDC(target.get());
  // Has to precede the viewport extents, which the fixed mapping modes ignore. In this mode the
  // picture scales to the destination's width and height.
  SetMapMode(target.get(), MM_ANISOTROPIC);
  SetViewportExtEx(target.get(), m_dest.right - m_dest.left, m_dest.bottom - m_dest.top, nullptr);
  // With the viewport at 10, the destination's left at 5 and an origin of 2, the picture starts at
  // 13.
  SetViewportOrgEx(target.get(), viewport.x + m_dest.left - m_origin.x, viewport.y + m_dest.top - m_origin.y, nullptr);
  PlayMetaFile(target.get(), m_metafile);
  RestoreDC(target.get(), saved);
}

void CImageViewer::PlayEmfInto(HDC dc) {
  if (!m_enhMetafile) return;
  ViewerScreenDc target(dc);
  // PlayEnhMetaFile fits the picture to the rectangle itself, so no mapping mode is set up here.
  PlayEnhMetaFile(target.get(), m_enhMetafile, &m_dest);
}

// On success the caller owns both the bitmap and the palette.
bool CreateColorCubeDibSection(HDC dc, SIZE size, COLORREF last, HBITMAP &bitmap, HPALETTE &palette) {
  bitmap = nullptr;
  palette = nullptr;
  if (size.cx <= 0 || size.cy <= 0) return false;
  // BITMAPINFO declares a single table entry, so a byte buffer gives room for all 256.
  std::vector<uint8_t> infoBytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto *info = reinterpret_cast<BITMAPINFO *>(infoBytes.data());
  std::vector<uint8_t> logBytes(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY), 0);
  auto *log = reinterpret_cast<LOGPALETTE *>(logBytes.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  const COLORREF fixed[5] = {GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW),
                             GetSysColor(COLOR_BTNTEXT), last};
  for (int i = 0; i < 256; ++i) {
    // Entry 100 is red 32 x 4 = 128, green 32 x (12 mod 8) = 128 and blue 64 x 1 = 64.
    uint8_t r = static_cast<uint8_t>(32 * (i % 8)), g = static_cast<uint8_t>(32 * ((i / 8) % 8)),
            b = static_cast<uint8_t>(64 * (i / 64));
    if (i >= 251) {
      r = GetRValue(fixed[i - 251]);
      g = GetGValue(fixed[i - 251]);
      b = GetBValue(fixed[i - 251]);
    }
    // The two structures order their bytes differently, red first here and blue first in the DIB
    // table; equal indices keep equal colours in both.
    log->palPalEntry[i] = PALETTEENTRY{r, g, b, 0};
    info->bmiColors[i] = RGBQUAD{b, g, r, 0};
  }
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = size.cx;
  info->bmiHeader.biHeight = size.cy;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 8;
  info->bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  palette = CreatePalette(log);
  if (bitmap && palette) return true;
  // Either one may have been made without the other, so each is released by itself.
  if (bitmap) DeleteObject(bitmap);
  if (palette) DeleteObject(palette);
  bitmap = nullptr;
  palette = nullptr;
  return false;
}
