// The simple drawing attributes of a DC: raster operation, background mode
// and colour, text colour, fill and stretch modes, brush origin and the
// current position. Each setter answers the previous value, 0 on a bad DC.
#include "platform/win32/gdi/dc.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/metafile/recorder.h"

namespace {

// A metafile DC also records the change.
template <class T, class Check>
T Exchange(HDC hdc, T DcState::*field, T value, T failed, Check valid, MetaCall call) {
  // The member pointer picks the DcState field, so one body serves the setters here that need a
  // check and a record. The caller supplies the failure value, because 0 would be a real colour,
  // black.
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  // Checked before anything is recorded or stored, so a rejected value leaves both the recording
  // and the state untouched.
  if (!dc || !valid(value)) return failed;
  if (dc->recorder) dc->recorder->Call(*dc, call, {static_cast<int32_t>(value)});
  // The field changes on a recording DC too, so the getters and later calls see the new value
  // there.
  T previous = dc->state.*field;
  dc->state.*field = value;
  return previous;
}

template <class T>
T Read(HDC hdc, T DcState::*field, T failed) {
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  return dc ? dc->state.*field : failed;
}

// Accepts every value, since a COLORREF may also carry a palette index rather than plain red,
// green and blue.
bool AnyColor(COLORREF) { return true; }

}  // namespace

// ---- SetROP2, GetROP2 ----
int SetROP2(HDC hdc, int rop2) {
  RequireDrawingThread();
  // The raster operations are consecutive numbers from R2_BLACK to R2_WHITE, so a range test
  // covers them. As 0 lies outside, it can stand for failure.
  return Exchange(hdc, &DcState::rop2, rop2, 0, [](int v) { return v >= R2_BLACK && v <= R2_WHITE; },
                  MetaCall::SetROP2);
}
int GetROP2(HDC hdc) {
  RequireDrawingThread();
  return Read(hdc, &DcState::rop2, 0);
}

// ---- SetBkMode, GetBkMode ----
int SetBkMode(HDC hdc, int mode) {
  RequireDrawingThread();
  return Exchange(hdc, &DcState::bkMode, mode, 0, [](int v) { return v == TRANSPARENT || v == OPAQUE; },
                  MetaCall::SetBkMode);
}
int GetBkMode(HDC hdc) {
  RequireDrawingThread();
  return Read(hdc, &DcState::bkMode, 0);
}

// ---- SetBkColor, GetBkColor, SetTextColor, GetTextColor ----
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  RequireDrawingThread();
  // The type is named so that CLR_INVALID converts to COLORREF; left to deduction, a constant of
  // another integer type would conflict with the field's.
  return Exchange<COLORREF>(hdc, &DcState::bkColor, color, CLR_INVALID, AnyColor, MetaCall::SetBkColor);
}
COLORREF GetBkColor(HDC hdc) {
  RequireDrawingThread();
  return Read<COLORREF>(hdc, &DcState::bkColor, CLR_INVALID);
}
COLORREF SetTextColor(HDC hdc, COLORREF color) {
  RequireDrawingThread();
  return Exchange<COLORREF>(hdc, &DcState::textColor, color, CLR_INVALID, AnyColor, MetaCall::SetTextColor);
}
COLORREF GetTextColor(HDC hdc) {
  RequireDrawingThread();
  return Read<COLORREF>(hdc, &DcState::textColor, CLR_INVALID);
}

// ---- SetPolyFillMode ----
int SetPolyFillMode(HDC hdc, int mode) {
  RequireDrawingThread();
  return Exchange(hdc, &DcState::polyFillMode, mode, 0, [](int v) { return v == ALTERNATE || v == WINDING; },
                  MetaCall::SetPolyFillMode);
}

// ---- SetStretchBltMode, GetStretchBltMode ----
int SetStretchBltMode(HDC hdc, int mode) {
  RequireDrawingThread();
  // HALFTONE is the highest of the consecutive modes, so anything outside the range answers 0 and
  // changes nothing.
  return Exchange(hdc, &DcState::stretchMode, mode, 0, [](int v) { return v >= BLACKONWHITE && v <= HALFTONE; },
                  MetaCall::SetStretchBltMode);
}
int GetStretchBltMode(HDC hdc) {
  RequireDrawingThread();
  return Read(hdc, &DcState::stretchMode, 0);
}

// ---- SetBrushOrgEx ----
// The origin is in device pixels, as on Windows.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return FALSE;
  // The old origin is written out before it is replaced; a null pointer means the caller does not
  // want it.
  if (previous) *previous = dc->state.brushOrg;
  dc->state.brushOrg = POINT{x, y};
  return TRUE;
}

// ---- MoveToEx ----
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return FALSE;
  // Recorded as passed, in the caller's units. The position is stored unconverted as well, so a
  // later mapping change gives the same numbers another place on the surface.
  if (dc->recorder) dc->recorder->Call(*dc, MetaCall::MoveTo, {x, y});
  if (previous) *previous = dc->state.currentPos;
  dc->state.currentPos = POINT{x, y};
  return TRUE;
}

// ---- GetCurrentPositionEx ----
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT point) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  // On failure the caller's point is left as it was.
  if (!dc || !point) return FALSE;
  *point = dc->state.currentPos;
  return TRUE;
}
