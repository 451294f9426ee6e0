// Logical palettes, the default palette and nearest colours. The screen is
// true colour, so realizing maps nothing; PALETTEINDEX colours resolve through
// the DC's selected palette (by default the 20-colour system palette).
#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/metafile/recorder.h"

namespace {

// Creates and selects palettes and answers colour queries against them. Entry points first turn
// handles into objects and return their own failure value if that does not work. Nearest-colour
// searches run on 0xRRGGBB pixels, so palette entries and COLORREFs, which keep red in the low
// byte, are converted before the search. ResolveColor turns palette-index colours into plain RGB
// using the palette that SelectPalette stored in the DC state.
std::shared_ptr<PaletteObject> FindPalette(HPALETTE handle) {
  return FindObjectOf<PaletteObject>(handle, OBJ_PAL);
}

// Keeps the order of the entries, so a position found in the result is also the palette index. An
// entry of 255, 0, 0 becomes 0xFF0000, while the COLORREF for it is 0x0000FF.
std::vector<uint32_t> PixelsOf(const std::vector<PALETTEENTRY> &entries) {
  std::vector<uint32_t> pixels;
  for (const PALETTEENTRY &e : entries) pixels.push_back((e.peRed << 16) | (e.peGreen << 8) | e.peBlue);
  return pixels;
}

}  // namespace

std::vector<PALETTEENTRY> DefaultPaletteEntries() {
  // The order matters: an entry's position is the number PALETTEINDEX refers to.
  static const BYTE kColors[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  std::vector<PALETTEENTRY> entries;
  for (const auto &c : kColors) entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  return entries;
}

// ---- CreatePalette ----
HPALETTE CreatePalette(const LOGPALETTE *log) {
  RequireDrawingThread();
  if (!log || log->palVersion != 0x300 || log->palNumEntries == 0) return nullptr;
  auto palette = std::make_shared<PaletteObject>();
  // Copies the entries, so the caller may release its LOGPALETTE after the call.
  palette->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
  return static_cast<HPALETTE>(InsertObject(palette));
}

// ---- SelectPalette ----
// Foreground and background selection are the same on a true-colour screen.
HPALETTE SelectPalette(HDC hdc, HPALETTE handle, BOOL) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  std::shared_ptr<PaletteObject> palette = FindPalette(handle);
  if (!dc || !palette) return nullptr;
  // The recorder goes first: if it cannot take the palette, the DC keeps its old selection and
  // metafile and DC state stay in agreement.
  if (dc->recorder && !dc->recorder->Select(*dc, handle, *palette)) return nullptr;
  HGDIOBJ previous = dc->state.palette.handle;
  // Stores the shared pointer beside the handle, so the palette stays usable for this DC after
  // DeleteObject.
  dc->state.palette = Selection<PaletteObject>{handle, palette};
  return static_cast<HPALETTE>(previous);
}

// ---- RealizePalette ----
// Nothing to map on a true-colour device: no entries change.
UINT RealizePalette(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return GDI_ERROR;
  // Recorded even though nothing is mapped here, since the metafile may be played on a device that
  // does use palettes.
  if (dc->recorder) dc->recorder->Call(*dc, MetaCall::RealizePalette, {});
  return 0;
}

// ---- GetPaletteEntries ----
UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, PALETTEENTRY *entries) {
  RequireDrawingThread();
  std::shared_ptr<PaletteObject> palette = FindPalette(handle);
  if (!palette) return 0;
  UINT size = static_cast<UINT>(palette->entries.size());
  if (!entries) return size;
  // Must precede the subtraction below, which is unsigned and would wrap for a start past the end.
  if (start >= size) return 0;
  // With 20 entries, start 18 and count 5, two entries are copied.
  UINT copied = std::min(count, size - start);
  for (UINT i = 0; i < copied; ++i) entries[i] = palette->entries[start + i];
  return copied;
}

// ---- GetNearestPaletteIndex ----
UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF color) {
  RequireDrawingThread();
  std::shared_ptr<PaletteObject> palette = FindPalette(handle);
  if (!palette) return CLR_INVALID;
  return static_cast<UINT>(NearestIndex(PixelsOf(palette->entries), PixelOfColor(color)));
}

// ---- GetNearestColor ----
// The identity on the true-colour screen; on an 8-bit or smaller DIB
// section, the nearest colour of its table.
COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  // Palette indices are resolved first, so the searches below deal with real colours.
  color = ResolveColor(dc->state, color);
  BitmapObject *bitmap = dc->kind == DcKind::Memory ? dc->state.bitmap.object.get() : nullptr;
  // The colour table is empty for DIB sections without one, and these go on to the checks below.
  if (bitmap && bitmap->dib && !bitmap->dib->format.colors.empty()) {
    const std::vector<uint32_t> &colors = bitmap->dib->format.colors;
    return ColorOfPixel(colors[NearestIndex(colors, PixelOfColor(color))]);
  }
  // Converts to the pixel the monochrome target uses and back, so the answer is a colour that the
  // surface can hold.
  if (dc->Target() && dc->Target()->mono()) return ColorOfPixel(dc->Target()->PixelOf(color));
  return color & 0xFFFFFF;
}

COLORREF ResolveColor(const DcState &state, COLORREF color) {
  // A high byte of 1 marks a PALETTEINDEX colour with the index in the low 16 bits: 0x0100000D
  // asks for entry 13.
  if ((color >> 24) == 0x01) {
    const PaletteObject *palette = state.palette.object.get();
    size_t index = color & 0xFFFF;
    // An index past the end of the palette, or a DC without one, gives black instead of an error.
    if (!palette || index >= palette->entries.size()) return RGB(0, 0, 0);
    const PALETTEENTRY &e = palette->entries[index];
    return RGB(e.peRed, e.peGreen, e.peBlue);
  }
  // Drops the high byte, so a PALETTERGB colour such as 0x02112233 becomes the plain 0x112233.
  return color & 0xFFFFFF;
}
