// Creating, saving, restoring and deleting DCs, selecting objects into them,
// and the device capabilities of the virtual screen (1024 x 768, true colour,
// 96 dpi). A memory DC starts on a 1 x 1 monochrome bitmap, as on Windows.
#include "platform/win32/gdi/dc.h"

#include <strings.h>

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/recorder.h"
#include "platform/win32/gdi/print/printer_device.h"
#include "platform/win32/kernel/last_error.h"

namespace {

// Creates device contexts, keeps what is selected into them and decides which pixels a drawing
// call may reach. NewDC fills a DC with stock objects and puts it in the object table; FindDC
// turns the handle back into the DC, and FindDrawingDC also asks Target for a surface.
// SelectBitmap is the path for each change of bitmap here, so the bitmap's selectedInto mark and
// its DIB shadow stay in step with the DC. SaveDC stacks whole copies of the state, which share
// ownership of the objects selected at that moment.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kScreenDpi = 96;

// The static is built on the first call, and each later call gets the same surface, so what one
// display DC draws another can read.
std::shared_ptr<Surface> ScreenSurface() {
  static std::shared_ptr<Surface> screen = std::make_shared<Surface>(kScreenWidth, kScreenHeight, SurfaceFormat::Rgb32);
  return screen;
}

template <class T>
void SelectStock(Selection<T> &selection, int index, DWORD type) {
  selection.handle = GetStockObject(index);
  selection.object = FindObjectOf<T>(selection.handle, type);
}

// Takes the old bitmap out before bringing the new one in. That order also makes selecting the
// same bitmap again work: its mark is cleared first and then set. A null handle and bitmap just
// empty the selection.
void SelectBitmap(DeviceContext &dc, HGDIOBJ handle, std::shared_ptr<BitmapObject> bitmap) {
  if (dc.state.bitmap.object) {
    if (dc.state.bitmap.object->dib) StoreShadow(*dc.state.bitmap.object);
    dc.state.bitmap.object->selectedInto = nullptr;
  }
  dc.state.bitmap.handle = handle;
  dc.state.bitmap.object = std::move(bitmap);
  if (dc.state.bitmap.object) {
    // A stock bitmap is never marked, so the default one can sit in several memory DCs at once;
    // the mark is what limits other bitmaps to one DC.
    if (!dc.state.bitmap.object->stock) dc.state.bitmap.object->selectedInto = &dc;
    if (dc.state.bitmap.object->dib) LoadShadow(*dc.state.bitmap.object);
  }
}

// A type of 0 leaves the object type to the DeviceContext constructor. The state is filled before
// InsertObject, so the handle never leads to a DC without its stock objects.
HDC NewDC(DcKind kind, DWORD type = 0, std::unique_ptr<MetafileRecorder> recorder = nullptr) {
  auto dc = std::make_shared<DeviceContext>(kind, type);
  if (recorder) {
    dc->recorder = std::move(recorder);
    // Registered by raw pointer, since the DC keeps ownership; the destructor takes the entry
    // back.
    AddLiveRecorder(dc->recorder.get());
  }
  SelectStock(dc->state.pen, BLACK_PEN, OBJ_PEN);
  SelectStock(dc->state.brush, WHITE_BRUSH, OBJ_BRUSH);
  SelectStock(dc->state.font, SYSTEM_FONT, OBJ_FONT);
  SelectStock(dc->state.palette, DEFAULT_PALETTE, OBJ_PAL);
  // Only a memory DC starts with a bitmap. For the other kinds the selection stays empty, and
  // GetCurrentObject answers null for OBJ_BITMAP.
  if (kind == DcKind::Memory) {
    SelectBitmap(*dc, DefaultBitmap(), FindObjectOf<BitmapObject>(DefaultBitmap(), OBJ_BITMAP));
  } else if (kind == DcKind::Display) {
    dc->wholeScreen = true;
  }
  return static_cast<HDC>(InsertObject(dc));
}

bool IsDisplay(LPCSTR driver) { return driver && strcasecmp(driver, "DISPLAY") == 0; }

}  // namespace

// A printer starts with its device font, as printers always did.
HDC NewPrinterDC(std::shared_ptr<PrinterDevice> printer, bool information) {
  HDC hdc = NewDC(information ? DcKind::Information : DcKind::Printer);
  if (!hdc) return hdc;
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  dc->printer = std::move(printer);
  // Replaces the SYSTEM_FONT that NewDC has just selected.
  SelectStock(dc->state.font, DEVICE_DEFAULT_FONT, OBJ_FONT);
  return hdc;
}

HDC NewMetafileDC(DWORD type, std::unique_ptr<MetafileRecorder> recorder) {
  return NewDC(DcKind::Metafile, type, std::move(recorder));
}

// An explicit type wins, which is how a metafile DC gets its own; otherwise a memory DC becomes
// OBJ_MEMDC and the other kinds OBJ_DC. FindDC relies on these types.
DeviceContext::DeviceContext(DcKind dcKind, DWORD objectType)
    : GdiObject(objectType ? objectType : dcKind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC), kind(dcKind) {}

DeviceContext::~DeviceContext() {
  // This must run in the destructor's body: the recorder member is freed right after it, and the
  // registered raw pointer would then dangle.
  if (recorder) RemoveLiveRecorder(recorder.get());
  // The bitmap may outlive the DC through other owners, so its pointer back here is cleared, but
  // only if it still names this DC.
  if (state.bitmap.object && state.bitmap.object->selectedInto == this) state.bitmap.object->selectedInto = nullptr;
}

// Works out the surface anew on each call, because a memory DC's bitmap or a printer's page can
// change between calls. Callers must expect null, and should not keep the pointer across a
// selection or a page change.
Surface *DeviceContext::Target() {
  if (kind == DcKind::Information || kind == DcKind::Metafile) return nullptr;
  // A printer draws only while a page is open, and a record printer's page
  // is recorded, not drawn.
  if (kind == DcKind::Printer) return job && job->page && !recorder ? job->page.get() : nullptr;
  if (kind == DcKind::Memory) return state.bitmap.object ? state.bitmap.object->surface.get() : nullptr;
  // The first request for the surface fills this DC's pointer; before that, the DC holds no
  // pixels.
  if (wholeScreen && !screen) screen = ScreenSurface();
  return screen.get();
}

Region DeviceContext::Clip() {
  Surface *target = Target();
  // A record printer's open page is recorded rather than drawn into, yet
  // what may be drawn there is the page as on every other printer.
  if (!target && kind == DcKind::Printer && job && job->page) target = job->page.get();
  // Without a surface the rectangle is 0 by 0, so the clip is empty and nothing may be drawn.
  Region clip(RECT{0, 0, target ? target->width() : 0, target ? target->height() : 0});
  // Both regions are already in surface pixels, so they intersect without any conversion. The
  // result is a fresh region, and state.clip itself is unchanged.
  if (system) clip.Intersect(*system);
  if (state.clip) clip.Intersect(*state.clip);
  return clip;
}

std::shared_ptr<DeviceContext> FindDC(HDC hdc, const DrawingCallSite &where) {
  std::shared_ptr<GdiObject> object = FindObject(hdc, where);
  // The type has to be checked before the static cast below, which does no check at run time: a
  // pen's handle would otherwise be used as a DC.
  if (!object || (object->type != OBJ_DC && object->type != OBJ_MEMDC && object->type != OBJ_METADC &&
                  object->type != OBJ_ENHMETADC)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<DeviceContext>(object);
}

// A null result has two causes: a bad handle, for which FindDC sets the last error, or a DC with
// no surface at the moment, for which nothing is set here.
std::shared_ptr<DeviceContext> FindDrawingDC(HDC hdc, const DrawingCallSite &where) {
  std::shared_ptr<DeviceContext> dc = FindDC(hdc, where);
  return dc && dc->Target() ? dc : nullptr;
}

// Only a memory DC holding a DIB section has work to do here. FinishDrawing makes the same test,
// so the two must stay paired around the drawing.
void StartDrawing(DeviceContext &dc) {
  BitmapObject *bitmap = dc.kind == DcKind::Memory ? dc.state.bitmap.object.get() : nullptr;
  if (bitmap && bitmap->dib) LoadShadow(*bitmap);
}

void FinishDrawing(DeviceContext &dc) {
  BitmapObject *bitmap = dc.kind == DcKind::Memory ? dc.state.bitmap.object.get() : nullptr;
  if (bitmap && bitmap->dib) StoreShadow(*bitmap);
  if (Surface *target = dc.Target()) target->MarkDirty();
}

// ---- CreateDC ----
// The display, or an installed printer named by the device (or, with no
// device, by the driver); the device mode's orientation and paper apply.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const void *devMode) {
  RequireDrawingThread();
  if (IsDisplay(driver)) return NewDC(DcKind::Display);
  // An empty device string counts as no device, so the driver's name is used then too.
  std::shared_ptr<PrinterDevice> printer =
      OpenPrinterDevice(device && *device ? device : driver, static_cast<const DEVMODEA *>(devMode));
  return printer ? NewPrinterDC(std::move(printer), false) : nullptr;
}

// ---- CreateIC ----
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR, const void *devMode) {
  RequireDrawingThread();
  if (IsDisplay(driver)) return NewDC(DcKind::Information);
  std::shared_ptr<PrinterDevice> printer =
      OpenPrinterDevice(device && *device ? device : driver, static_cast<const DEVMODEA *>(devMode));
  return printer ? NewPrinterDC(std::move(printer), true) : nullptr;
}

// ---- CreateCompatibleDC ----
HDC CreateCompatibleDC(HDC hdc) {
  RequireDrawingThread();
  // The handle is only checked: null is accepted, and a valid one has no influence on the new DC,
  // which starts on the default bitmap.
  if (hdc && !FindDC(hdc)) return nullptr;
  return NewDC(DcKind::Memory);
}

// ---- DeleteDC ----
BOOL DeleteDC(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return FALSE;
  // The local pointer keeps the DC alive until this function returns, so the bitmap is taken out
  // here by hand. This also stores a DIB section's shadow, which the destructor does not do.
  SelectBitmap(*dc, nullptr, nullptr);
  dc->saved.clear();
  return RemoveObject(hdc);
}

// ---- SaveDC ----
int SaveDC(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return 0;
  if (dc->recorder) dc->recorder->Call(*dc, MetaCall::SaveDC, {});
  // The new depth doubles as the level to pass to RestoreDC, so the first save on a fresh DC
  // answers 1.
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

// ---- RestoreDC ----
// A positive level restores that SaveDC's state and drops the later ones; a
// negative one counts back from the most recent.
BOOL RestoreDC(HDC hdc, int level) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return FALSE;
  int depth = static_cast<int>(dc->saved.size());
  // With three saves, -1 becomes 3 + 1 - 1 = 3, the latest, and -3 becomes 1. A level of 0 stays
  // 0, and -4 becomes 0 too; the next line refuses both.
  if (level < 0) level = depth + 1 + level;
  if (level < 1 || level > depth) return FALSE;
  // The recorder gets the relative form whichever one the caller used: level 2 at depth 3 is
  // recorded as 2 - 3 - 1 = -2.
  if (dc->recorder) dc->recorder->Call(*dc, MetaCall::RestoreDC, {level - depth - 1});
  // Copied out first, since the resize below destroys this entry along with the later ones.
  DcState restored = dc->saved[level - 1];
  dc->saved.resize(level - 1);
  std::shared_ptr<BitmapObject> bitmap = restored.bitmap.object;
  HGDIOBJ bitmapHandle = restored.bitmap.handle;
  if (bitmap && bitmap->selectedInto && bitmap->selectedInto != dc.get()) return FALSE;
  SelectBitmap(*dc, nullptr, nullptr);
  // The origin belongs to where the surface lies now, not to the saved settings, so the present
  // value replaces the saved one.
  restored.surfaceOrigin = dc->state.surfaceOrigin;
  dc->state = restored;
  // Emptied so that SelectBitmap finds nothing to take out and only brings the restored bitmap in,
  // with its mark and shadow.
  dc->state.bitmap = {};
  SelectBitmap(*dc, bitmapHandle, bitmap);
  return TRUE;
}

// ---- SelectObject ----
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  std::shared_ptr<GdiObject> object = FindObject(handle);
  if (!dc || !object) return nullptr;
  // Regions are left out because SelectClipRgn, called below, records them itself. For other
  // objects the recorder can refuse, and then the selection stays as it was.
  if (dc->recorder && object->type != OBJ_REGION && !dc->recorder->Select(*dc, handle, *object)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DcState &state = dc->state;
  // The cast is unchecked, so each case must pass the selection that matches the object's type.
  // The shared pointer keeps the object alive even after its handle is deleted.
  auto swap = [&](auto &selection) -> HGDIOBJ {
    HGDIOBJ previous = selection.handle;
    selection.handle = handle;
    selection.object = std::static_pointer_cast<typename std::remove_reference_t<decltype(selection)>::element>(object);
    return previous;
  };
  switch (object->type) {
    case OBJ_PEN: return swap(state.pen);
    case OBJ_BRUSH: return swap(state.brush);
    case OBJ_FONT: return swap(state.font);
    case OBJ_REGION: {
      int result = SelectClipRgn(hdc, static_cast<HRGN>(handle));
      // A region has no previous object to give back, so the clip's complexity travels in the
      // handle instead.
      return result == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(result));
    }
    case OBJ_BITMAP: {
      auto bitmap = std::static_pointer_cast<BitmapObject>(object);
      // Selecting a bitmap again into the DC that already holds it is allowed; only another DC's
      // mark refuses it.
      if (dc->kind != DcKind::Memory || (bitmap->selectedInto && bitmap->selectedInto != dc.get())) return nullptr;
      HGDIOBJ previous = state.bitmap.handle;
      SelectBitmap(*dc, handle, bitmap);
      return previous;
    }
    // Palettes end here as well, since no case above takes OBJ_PAL.
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// ---- GetCurrentObject ----
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->state.pen.handle;
    case OBJ_BRUSH: return dc->state.brush.handle;
    case OBJ_FONT: return dc->state.font.handle;
    case OBJ_PAL: return dc->state.palette.handle;
    case OBJ_BITMAP: return dc->state.bitmap.handle;
    default: return nullptr;
  }
}

// ---- GetDeviceCaps ----
// A printer's DC and IC answer for the printer; every other DC here is the
// virtual screen's (memory DCs are compatible with it).
// The screen is true colour, so there is no hardware palette.
int GetDeviceCaps(HDC hdc, int index) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return 0;
  if (dc->printer) return PrinterDeviceCaps(*dc->printer, index);
  switch (index) {
    case DRIVERVERSION: return 0x400;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Pixels to millimetres at 25.4 mm an inch, in whole numbers: the scale is ten times larger,
    // and half the divisor is added to round. For the width, (1024 * 254 + 480) / 960 gives 271.
    case HORZSIZE: return (kScreenWidth * 254 + kScreenDpi * 5) / (kScreenDpi * 10);
    case VERTSIZE: return (kScreenHeight * 254 + kScreenDpi * 5) / (kScreenDpi * 10);
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return -1;
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    // The diagonal of the two aspects above: the root of 36² + 36² is about 50.9.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return kScreenDpi;
    case LOGPIXELSY: return kScreenDpi;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return 0;
    case PHYSICALHEIGHT: return 0;
    case PHYSICALOFFSETX: return 0;
    case PHYSICALOFFSETY: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
  }
}

// ---- GdiFlush ----
// Drawing into DIB sections reaches their bits at the end of every call, so
// there is nothing left to flush.
BOOL GdiFlush() { return TRUE; }

// ---- GdiWritePng ----
BOOL GdiWritePng(HDC hdc, LPCSTR path) {
  RequireDrawingThread();
  // FindDrawingDC has already ruled out a null Target, which is dereferenced below.
  std::shared_ptr<DeviceContext> dc = FindDrawingDC(hdc);
  if (!dc || !path) return FALSE;
  return WriteSurfacePng(*dc->Target(), path);
}
