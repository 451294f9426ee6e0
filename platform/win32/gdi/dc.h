// The device-context record: what a DC draws on, its mapping, its selected
// objects and drawing state, and the stack SaveDC pushes. Every drawing call
// finds its DC here and asks it for the pixels it may touch (Target, Clip).
#pragma once


#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/gdi/objects.h"

template <class T>
struct Selection {
  using element = T;
  HGDIOBJ handle = nullptr;
  std::shared_ptr<T> object;
};

struct DcState {
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  Selection<PenObject> pen;
  Selection<BrushObject> brush;
  Selection<FontObject> font;
  Selection<PaletteObject> palette;
  Selection<BitmapObject> bitmap;
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  UINT textAlign = TA_LEFT | TA_TOP;
  int charExtra = 0;
  int breakExtra = 0;  // SetTextJustification's extra, spread over breakCount blanks
  int breakCount = 0;
  POINT currentPos{0, 0};
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{0, 0};
  std::optional<Region> clip;  // the application clip, in surface pixels
  // Where device point (0, 0) lies on the surface: a window's corner on its
  // top-level window's backing surface; (0, 0) for every other DC. Not a
  // saved setting: RestoreDC keeps the present one.
  POINT surfaceOrigin{0, 0};
};

// A metafile DC records instead of drawing (metafile/recorder.h); a printer
// DC draws on the page its job has open (print/printer_device.h).
enum class DcKind { Display, Memory, Information, Metafile, Printer };

class MetafileRecorder;
struct PrinterDevice;
struct PrintJob;

struct DeviceContext : GdiObject {
  DeviceContext(DcKind dcKind, DWORD objectType = 0);
  ~DeviceContext() override;
  const DcKind kind;
  std::unique_ptr<MetafileRecorder> recorder;  // set for metafile DCs (and a record printer's page)
  std::shared_ptr<PrinterDevice> printer;  // set for printer DCs and ICs
  std::unique_ptr<PrintJob> job;  // a printer DC's document, between StartDoc and EndDoc
  DcState state;
  std::vector<DcState> saved;
  std::shared_ptr<Surface> screen;  // the surface of a display DC
  // A display DC over the whole virtual screen rather than a window's
  // surface: the screen's pixels are made when something first draws on
  // them, so that a DC asked only for the device's capabilities (as at every
  // start-up) costs no screen-sized allocation.
  bool wholeScreen = false;
  // For a window's DC, the pixels the window manager lets it touch (the
  // visible region, and while painting the update region), in surface pixels.
  std::optional<Region> system;

  // The surface drawing lands on; null for an information context.
  Surface *Target();
  // The pixels drawing may touch: the surface's bounds and the clip.
  Region Clip();
};

// A new printer DC, or IC when `information`, over an opened printer.
HDC NewPrinterDC(std::shared_ptr<PrinterDevice> printer, bool information);
// A new metafile DC of the type (OBJ_METADC or OBJ_ENHMETADC) over its recorder.
HDC NewMetafileDC(DWORD type, std::unique_ptr<MetafileRecorder> recorder);

// The DC behind a handle; null with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<DeviceContext> FindDC(HDC hdc, const DrawingCallSite &where = DrawingCallSite::current());
// As FindDC, but also null for an information context, which only measures.
std::shared_ptr<DeviceContext> FindDrawingDC(HDC hdc,
                                             const DrawingCallSite &where = DrawingCallSite::current());

// A colour as the DC means it: PALETTEINDEX colours through its palette.
COLORREF ResolveColor(const DcState &state, COLORREF color);
// The pixel a colour becomes on the DC's surface.
inline uint32_t DevicePixel(DeviceContext &dc, COLORREF color) {
  return dc.Target()->PixelOf(ResolveColor(dc.state, color));
}

// Ends one drawing call on a DC: hands the shadow of a DIB section back to
// its bits, and tells cairo what our loops changed.
void FinishDrawing(DeviceContext &dc);
// Starts one: a DIB section's shadow is refreshed from its bits, which the
// caller may have written directly.
void StartDrawing(DeviceContext &dc);

// Drawing guard: starts on construction, finishes on destruction.
class DrawingScope {
 public:
  explicit DrawingScope(DeviceContext &dc) : dc_(dc) { StartDrawing(dc_); }
  ~DrawingScope() { FinishDrawing(dc_); }
  DrawingScope(const DrawingScope &) = delete;
  DrawingScope &operator=(const DrawingScope &) = delete;

 private:
  DeviceContext &dc_;
};
