// GetObject: the description of a pen, brush, font, palette or bitmap, in the
// record the caller's buffer size asks for (a DIBSECTION for a DIB section
// when the buffer is large enough).
#include <cstring>

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"

namespace {

// Answers what a GDI handle describes by copying a record into the caller's buffer. GetObject
// looks up the object and picks the record by type, BitmapRecord assembles the one for bitmaps,
// and CopyOut does the transfer for all of them. A null buffer asks for the size needed; a dead
// handle, an unsupported type or a size of zero or less gives 0.
template <class T>
int CopyOut(const T &record, int size, LPVOID buffer) {
  if (!buffer) return sizeof(T);
  // A short buffer receives the leading bytes of the record, and the return value says how many.
  int copied = std::min<int>(size, sizeof(T));
  if (copied <= 0) return 0;
  std::memcpy(buffer, &record, copied);
  return copied;
}

BITMAP BitmapRecord(const BitmapObject &bitmap) {
  const Surface &surface = *bitmap.surface;
  BITMAP record{};
  record.bmWidth = surface.width();
  record.bmHeight = surface.height();
  record.bmPlanes = 1;
  record.bmBitsPixel = bitmap.bitsPixel;
  if (bitmap.dib) {
    record.bmWidthBytes = static_cast<LONG>(bitmap.dib->format.stride);
    // Points into the DIB section's own memory, not a copy, so it is valid no longer than the
    // bitmap.
    record.bmBits = bitmap.dib->bits.get();
  } else {
    // Rows of device bitmaps are rounded up to 16 bits: 17 pixels at 1 bit give (17 + 15) / 16 * 2
    // = 4 bytes.
    record.bmWidthBytes = ((surface.width() * bitmap.bitsPixel + 15) / 16) * 2;
  }
  return record;
}

}  // namespace

// ---- GetObject ----
int GetObject(HGDIOBJ handle, int size, LPVOID buffer) {
  RequireDrawingThread();
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!object) return 0;
  switch (object->type) {
    case OBJ_PEN: return CopyOut(static_cast<PenObject &>(*object).log, size, buffer);
    case OBJ_BRUSH: return CopyOut(static_cast<BrushObject &>(*object).log, size, buffer);
    case OBJ_FONT: return CopyOut(static_cast<FontObject &>(*object).log, size, buffer);
    case OBJ_PAL: {
      // For a palette the record is just its 16-bit entry count.
      WORD count = static_cast<WORD>(static_cast<PaletteObject &>(*object).entries.size());
      return CopyOut(count, size, buffer);
    }
    case OBJ_BITMAP: {
      const BitmapObject &bitmap = static_cast<BitmapObject &>(*object);
      // With a smaller size a DIB section is described by a plain BITMAP, also when the buffer is
      // null and the size is being asked for.
      if (bitmap.dib && size >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION section{};
        section.dsBm = BitmapRecord(bitmap);
        std::memcpy(&section.dsBmih, bitmap.dib->header.data(), sizeof(BITMAPINFOHEADER));
        // The computed size replaces whatever the stored header held.
        section.dsBmih.biSizeImage = static_cast<DWORD>(bitmap.dib->format.imageSize);
        std::memcpy(section.dsBitfields, bitmap.dib->format.masks, sizeof(section.dsBitfields));
        return CopyOut(section, size, buffer);
      }
      return CopyOut(BitmapRecord(bitmap), size, buffer);
    }
    default: return 0;
  }
}
