// The GDI object table: pens, brushes, fonts, bitmaps, palettes, regions,
// icons and DCs all live behind handles that are a slot and a generation, so a
// deleted handle fails cleanly. Live counts per type let tests prove that
// nothing leaked; stock objects are made once and never counted or deleted.
#pragma once


#include <memory>
#include <vector>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/region.h"
#include "platform/win32/gdi/surface.h"

struct DeviceContext;
struct DibSection;

struct GdiObject {
  explicit GdiObject(DWORD objectType) : type(objectType) {}
  virtual ~GdiObject();
  const DWORD type;
  bool stock = false;
};

struct PenObject : GdiObject {
  PenObject() : GdiObject(OBJ_PEN) {}
  LOGPEN log{};
};

struct BrushObject : GdiObject {
  BrushObject() : GdiObject(OBJ_BRUSH) {}
  LOGBRUSH log{};
  std::shared_ptr<Surface> pattern;  // BS_PATTERN and BS_DIBPATTERN: 8 x 8
};

struct PaletteObject : GdiObject {
  PaletteObject() : GdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

struct RegionObject : GdiObject {
  RegionObject() : GdiObject(OBJ_REGION) {}
  Region region;
};

struct FontObject : GdiObject {
  FontObject() : GdiObject(OBJ_FONT) {}
  LOGFONTA log{};
};

struct BitmapObject : GdiObject {
  BitmapObject();
  ~BitmapObject() override;
  std::shared_ptr<Surface> surface;   // for a DIB section: its drawing shadow
  WORD bitsPixel = 32;                // what GetObject reports for a device bitmap
  std::unique_ptr<DibSection> dib;    // set for DIB sections
  DeviceContext *selectedInto = nullptr;
};

struct IconObject : GdiObject {
  IconObject() : GdiObject(OBJ_ICON) {}
  std::shared_ptr<Surface> mask;   // AND mask, monochrome
  std::shared_ptr<Surface> color;  // XOR image, colour
};

// Enters an object and returns its handle; null when the table is full.
// Every access to the table is a drawing call: from any thread but the main
// one it aborts, naming the entry point `where` stands in (main_thread.h).
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object,
                     const DrawingCallSite &where = DrawingCallSite::current());
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle,
                                      const DrawingCallSite &where = DrawingCallSite::current());
// The object behind a live handle of the given type; null (ERROR_INVALID_HANDLE) otherwise.
template <class T>
std::shared_ptr<T> FindObjectOf(HGDIOBJ handle, DWORD type,
                                const DrawingCallSite &where = DrawingCallSite::current());
// Takes a live, non-stock object out of the table.
bool RemoveObject(HGDIOBJ handle, const DrawingCallSite &where = DrawingCallSite::current());

// How many objects of a type are alive, stock objects excepted.
int GdiLiveObjectCount(DWORD type);

// A new device bitmap, null (ERROR_NOT_ENOUGH_MEMORY) beyond the size cap.
HBITMAP NewBitmap(int width, int height, bool mono);

// The 1 x 1 monochrome bitmap every memory DC starts with.
HBITMAP DefaultBitmap();
