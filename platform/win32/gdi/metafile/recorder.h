// What a metafile DC does with the drawing calls made on it: instead of
// drawing, each public GDI call hands its arguments to the DC's recorder,
// which writes them as WMF or EMF records. State calls are applied to the DC
// as well (its mapping answers LPtoDP and bounds), drawing calls only recorded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/dc.h"

// The calls whose arguments are a few integers, in the order the GDI function
// takes them. Offsets of origins are recorded as the origins they set, and a
// RestoreDC level as one relative to the present depth.
enum class MetaCall : uint8_t {
  SaveDC,
  RestoreDC,
  SetMapMode,
  SetWindowOrg,
  SetWindowExt,
  SetViewportOrg,
  SetViewportExt,
  SetBkMode,
  SetBkColor,
  SetTextColor,
  SetTextAlign,
  SetROP2,
  SetPolyFillMode,
  SetStretchBltMode,
  MoveTo,
  LineTo,
  Rectangle,
  RoundRect,
  Ellipse,
  Arc,
  Pie,
  Chord,
  SetPixel,
  IntersectClipRect,
  ExcludeClipRect,
  PatBlt,
  RealizePalette,
};

class MetafileRecorder {
 public:
  virtual ~MetafileRecorder();
  virtual void Call(DeviceContext &dc, MetaCall call, std::initializer_list<int32_t> args) = 0;
  virtual void Poly(DeviceContext &dc, bool polygon, const POINT *points, int count) = 0;
  virtual void PolyPoly(DeviceContext &dc, const POINT *points, const INT *counts, int polygons) = 0;
  virtual void Text(DeviceContext &dc, int x, int y, UINT options, const RECT *rect, const char *text, UINT count,
                    const INT *dx) = 0;
  // A pen, brush, font or palette selected into the DC; false for objects a
  // metafile cannot hold (bitmaps, regions).
  virtual bool Select(DeviceContext &dc, HGDIOBJ handle, const GdiObject &object) = 0;
  // The clip region selected into the DC, in its device units; null for
  // none (SelectClipRgn's region is copied, so the recording owns nothing).
  virtual void ClipRegion(DeviceContext &dc, const Region *region) = 0;
  // An object deleted while the metafile may still refer to it.
  virtual void Forget(HGDIOBJ handle) = 0;
  // A DIB stretched onto the page: `info` and `bits` hold whole blocks.
  virtual void Dib(DeviceContext &dc, const RECT &dest, const RECT &source, const std::vector<uint8_t> &info,
                   const uint8_t *bits, size_t bitsSize, UINT usage, DWORD rop) = 0;
  // The bytes of the finished metafile, its header completed.
  virtual std::vector<uint8_t> Finish(DeviceContext &dc) = 0;
  // The DC the recorder writes for, once it has a handle (text is measured on it).
  void SetOwner(HDC owner) { owner_ = owner; }
  // Where the closed metafile is written; empty for one kept in memory.
  std::string file;

 protected:
  HDC owner_ = nullptr;
};

// The recorder of a metafile DC (or of a record printer's open page), null
// for every other DC and a bad handle.
MetafileRecorder *RecorderOf(HDC hdc);
// Tells every open metafile DC that an object is gone.
void ForgetInEveryRecorder(HGDIOBJ handle);
void AddLiveRecorder(MetafileRecorder *recorder);
void RemoveLiveRecorder(MetafileRecorder *recorder);

std::unique_ptr<MetafileRecorder> NewWmfRecorder();
// `device` and `millimetres`: the reference device's size, which turns the
// frame's 0.01 mm into its pixels. `description` ends with two NULs.
std::unique_ptr<MetafileRecorder> NewEmfRecorder(const RECT *frame, LPCSTR description, SIZE device,
                                                 SIZE millimetres);

// The recording of a StretchBlt or BitBlt from a source DC: its pixels as a
// 32-bit bottom-up DIB (BITMAPINFOHEADER, then the bits).
struct CapturedDib {
  std::vector<uint8_t> info;
  std::vector<uint8_t> bits;
};
bool CaptureDib(DeviceContext &source, const RECT &deviceBox, CapturedDib &out);
// A pattern brush's bitmap as a DIB: a monochrome one in one bit a pixel
// (black for 0, white for 1: a player makes it monochrome again, so that it
// takes the text and background colours), a colour one in 32.
CapturedDib PatternDib(const Surface &pattern);
