// The handle table of GDI objects and the stock objects. One table serves
// every type, so GetObjectType and DeleteObject need no type in advance.
#include "platform/win32/gdi/objects.h"

#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/recorder.h"

#include <array>
#include <mutex>

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/slot_table.h"

namespace {

using ObjectTable = SlotTable<GdiObject, 4, 12>;

// Keeps GDI objects alive behind handles and builds the stock objects. Insertion, lookup and
// removal all go through this one table, created on first use, after a check that the caller is on
// the drawing thread. Lookups return shared pointers, so an object can outlive its handle. Stock
// objects are made together by the first call to Stock and carry a flag, set before insertion,
// that keeps them out of the live counts and makes removal refuse them.
ObjectTable &Table() {
  static ObjectTable table;
  return table;
}

// Guards liveCounts, because GdiLiveObjectCount has no thread check and may be called off the
// drawing thread.
std::mutex countMutex;
// Indexed directly by object type. Count does no range check, so a new type above OBJ_ICON needs a
// larger array.
std::array<int, OBJ_ICON + 1> liveCounts{};

void Count(DWORD type, int delta) {
  std::lock_guard<std::mutex> lock(countMutex);
  liveCounts[type] += delta;
}

// The flag must be set first: InsertObject reads it to decide whether the object is counted.
HGDIOBJ InsertStock(std::shared_ptr<GdiObject> object) {
  object->stock = true;
  return InsertObject(std::move(object));
}

HGDIOBJ StockPen(UINT style, COLORREF color) {
  auto pen = std::make_shared<PenObject>();
  // Width 0 is GDI's one-pixel pen, whatever the mapping.
  pen->log = LOGPEN{style, POINT{0, 0}, color};
  return InsertStock(pen);
}

HGDIOBJ StockBrush(UINT style, COLORREF color) {
  auto brush = std::make_shared<BrushObject>();
  brush->log = LOGBRUSH{style, color, 0};
  return InsertStock(brush);
}

// The stock fonts' faces and cell heights are ours (positive heights are cell
// heights); they are pinned with the rest of the metrics.
HGDIOBJ StockFont(const char *face, LONG height, LONG weight, BYTE charset, BYTE pitchAndFamily) {
  auto font = std::make_shared<FontObject>();
  font->log.lfHeight = height;
  font->log.lfWeight = weight;
  font->log.lfCharSet = charset;
  font->log.lfPitchAndFamily = pitchAndFamily;
  // Cuts a long face name to fit and always ends it with a null.
  snprintf(font->log.lfFaceName, LF_FACESIZE, "%s", face);
  return InsertStock(font);
}

HGDIOBJ StockPalette() {
  auto palette = std::make_shared<PaletteObject>();
  palette->entries = DefaultPaletteEntries();
  return InsertStock(palette);
}

// Holds handles alone; the table owns the objects. An index without an assignment in the
// constructor stays null, and GetStockObject returns it so.
struct StockObjects {
  std::array<HGDIOBJ, STOCK_LAST + 1> handles{};
  // Kept apart from the array because GetStockObject has no index for a bitmap; DefaultBitmap
  // hands it out.
  HGDIOBJ bitmap = nullptr;
  StockObjects() {
    handles[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    handles[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
    handles[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
    handles[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
    handles[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
    handles[NULL_BRUSH] = StockBrush(BS_NULL, 0);
    handles[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
    handles[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    handles[NULL_PEN] = StockPen(PS_NULL, 0);
    handles[OEM_FIXED_FONT] = StockFont("Terminal", 15, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN);
    handles[ANSI_FIXED_FONT] = StockFont("Courier", 15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
    handles[ANSI_VAR_FONT] = StockFont("MS Sans Serif", 13, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS);
    handles[SYSTEM_FONT] = StockFont("System", 16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS);
    handles[SYSTEM_FIXED_FONT] = StockFont("Fixedsys", 15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
    handles[DEVICE_DEFAULT_FONT] = StockFont("Fixedsys", 15, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
    // The one negative height here: GDI reads it as a character height of 11, without the internal
    // leading that cell heights include.
    handles[DEFAULT_GUI_FONT] = StockFont("MS Shell Dlg", -11, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS);
    handles[DEFAULT_PALETTE] = StockPalette();
    auto bitmap1 = std::make_shared<BitmapObject>();
    bitmap1->surface = std::make_shared<Surface>(1, 1, SurfaceFormat::Mono1);
    bitmap1->bitsPixel = 1;
    bitmap = InsertStock(bitmap1);
  }
};

// Construction inserts into the table, so the first call must come from the drawing thread. The
// constructor must not call back into Stock, as the static is still being initialised then.
StockObjects &Stock() {
  static StockObjects stock;
  return stock;
}

}  // namespace

GdiObject::~GdiObject() = default;

BitmapObject::BitmapObject() : GdiObject(OBJ_BITMAP) {}
BitmapObject::~BitmapObject() = default;

HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object, const DrawingCallSite &where) {
  RequireDrawingThread(where);
  // Type and flag are read now because the move below leaves the pointer empty.
  DWORD type = object->type;
  bool stock = object->stock;
  uintptr_t handle = Table().Insert(std::move(object));
  // A full table yields 0, and an object that did not get in must not be counted.
  if (handle && !stock) Count(type, 1);
  return reinterpret_cast<HGDIOBJ>(handle);
}

std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle, const DrawingCallSite &where) {
  RequireDrawingThread(where);
  std::shared_ptr<GdiObject> object = Table().Find(reinterpret_cast<uintptr_t>(handle));
  // Sets the error for dead handles, so callers that just pass the null on need not do so.
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// T and type must name the same kind of object, since the static cast trusts the tag. A live
// handle of another type fails with the same error as a dead one.
template <class T>
std::shared_ptr<T> FindObjectOf(HGDIOBJ handle, DWORD type, const DrawingCallSite &where) {
  std::shared_ptr<GdiObject> object = FindObject(handle, where);
  if (object && object->type == type) return std::static_pointer_cast<T>(object);
  if (object) SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// The template body is visible in this file alone, so each type used elsewhere needs an
// instantiation here; a new object type without one fails to link.
template std::shared_ptr<PenObject> FindObjectOf<PenObject>(HGDIOBJ, DWORD, const DrawingCallSite &);
template std::shared_ptr<BrushObject> FindObjectOf<BrushObject>(HGDIOBJ, DWORD, const DrawingCallSite &);
template std::shared_ptr<PaletteObject> FindObjectOf<PaletteObject>(HGDIOBJ, DWORD, const DrawingCallSite &);
template std::shared_ptr<RegionObject> FindObjectOf<RegionObject>(HGDIOBJ, DWORD, const DrawingCallSite &);
template std::shared_ptr<FontObject> FindObjectOf<FontObject>(HGDIOBJ, DWORD, const DrawingCallSite &);
template std::shared_ptr<BitmapObject> FindObjectOf<BitmapObject>(HGDIOBJ, DWORD, const DrawingCallSite &);
template std::shared_ptr<IconObject> FindObjectOf<IconObject>(HGDIOBJ, DWORD, const DrawingCallSite &);

bool RemoveObject(HGDIOBJ handle, const DrawingCallSite &where) {
  RequireDrawingThread(where);
  // The table applies the stock test as part of the removal. The returned pointer keeps the object
  // alive long enough to read its type for the count.
  std::shared_ptr<GdiObject> object =
      Table().Remove(reinterpret_cast<uintptr_t>(handle), [](const GdiObject &o) { return !o.stock; });
  if (!object) return false;
  Count(object->type, -1);
  return true;
}

int GdiLiveObjectCount(DWORD type) {
  std::lock_guard<std::mutex> lock(countMutex);
  // The type is unsigned, so this single comparison covers all unknown values, which count as 0.
  return type < liveCounts.size() ? liveCounts[type] : 0;
}

// The first use builds the whole stock set, not just the bitmap.
HBITMAP DefaultBitmap() { return static_cast<HBITMAP>(Stock().bitmap); }

// ---- GetStockObject ----
HGDIOBJ GetStockObject(int index) {
  RequireDrawingThread();
  if (index < 0 || index > STOCK_LAST) return nullptr;
  return Stock().handles[index];
}

// ---- GetObjectType ----
DWORD GetObjectType(HGDIOBJ handle) {
  RequireDrawingThread();
  // A dead handle gives 0 and, through FindObject, sets ERROR_INVALID_HANDLE.
  std::shared_ptr<GdiObject> object = FindObject(handle);
  return object ? object->type : 0;
}

// ---- DeleteObject ----
// Deleting a stock object is a harmless success. An object still selected
// into a DC stays alive for that DC (it holds a reference) while its handle
// goes stale at once.
BOOL DeleteObject(HGDIOBJ handle) {
  RequireDrawingThread();
  std::shared_ptr<GdiObject> object = FindObject(handle);
  // DCs and metafiles share the table but have their own closing functions, such as DeleteDC and
  // DeleteMetaFile, so they are refused here.
  if (!object || object->type == OBJ_DC || object->type == OBJ_MEMDC || object->type == OBJ_METADC ||
      object->type == OBJ_ENHMETADC || object->type == OBJ_METAFILE || object->type == OBJ_ENHMETAFILE)
    return FALSE;
  // Returns before the recorders are told, so a stock object keeps its slot in a metafile being
  // recorded.
  if (object->stock) return TRUE;
  // Comes before the removal, while the handle still names this object; recorders identify objects
  // by handle value.
  ForgetInEveryRecorder(handle);
  return RemoveObject(handle);
}
