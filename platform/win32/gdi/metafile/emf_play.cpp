// The EMF player. An enhanced metafile carries its own mapping, which must
// not disturb the target's: the records' mapping calls go to a private
// information DC, every coordinate goes through that DC's mapping to the
// reference device's pixels, and from there the frame (in 0.01 mm, turned
// into those pixels) is fitted onto the caller's rectangle in the target's
// logical units. State and drawing calls are then made on the target. Every
// record is checked against the metafile's end and its own size, every
// handle against the header's table; a bad one ends playback with FALSE.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/metafile_handles.h"
#include "platform/win32/gdi/metafile/record_codes.h"

namespace {

using metabytes::Get;

class EmfRecordReader {
 public:
  EmfRecordReader(const uint8_t *record, size_t size) : record_(record), size_(size) {}
  // A 32-bit field at a byte offset from the record's start.
  int32_t Long(size_t at) {
    if (at + 4 > size_) return bad_ = true, 0;
    return Get<int32_t>(record_ + at);
  }
  uint32_t Dword(size_t at) { return static_cast<uint32_t>(Long(at)); }
  // `count` bytes at `at`, null (and bad) when they leave the record.
  const uint8_t *Bytes(size_t at, size_t count) {
    if (at > size_ || count > size_ - at) return bad_ = true, nullptr;
    return record_ + at;
  }
  size_t size() const { return size_; }
  bool bad() const { return bad_; }

 private:
  const uint8_t *record_;
  size_t size_;
  bool bad_ = false;
};

class EmfPlayback {
 public:
  EmfPlayback(HDC hdc, const ENHMETAHEADER &header, const RECT &rect) : hdc_(hdc) {
    mapping_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    table_.assign(std::max<size_t>(1, header.nHandles), nullptr);
    const long mmX = std::max<long>(1, header.szlMillimeters.cx) * 100L;
    const long mmY = std::max<long>(1, header.szlMillimeters.cy) * 100L;
    frame_ = Box{MulDivRound(header.rclFrame.left, header.szlDevice.cx, mmX),
                 MulDivRound(header.rclFrame.top, header.szlDevice.cy, mmY),
                 MulDivRound(header.rclFrame.right, header.szlDevice.cx, mmX),
                 MulDivRound(header.rclFrame.bottom, header.szlDevice.cy, mmY)};
    // The frame is inclusive, the rectangle is not: frame pixel right + 1
    // meets the rectangle's right edge.
    frame_.right = std::max(frame_.right, frame_.left) + 1;
    frame_.bottom = std::max(frame_.bottom, frame_.top) + 1;
    rect_ = Box{rect.left, rect.top, rect.right, rect.bottom};
  }
  ~EmfPlayback() {
    for (HGDIOBJ object : table_)
      if (object) DeleteObject(object);
    DeleteDC(mapping_);
  }

  HGDIOBJ *table() { return table_.data(); }
  int tableSize() const { return static_cast<int>(table_.size()); }

  bool Play(uint32_t type, EmfRecordReader &r) {
    if (const SimpleRecord *row = SimpleRecordOfEmf(type)) {
      int32_t a[8];
      for (int i = 0; i < row->count; ++i) a[i] = r.Long(8 + 4 * i);
      if (r.bad()) return false;
      if (row->emfBox) a[2] += 1, a[3] += 1;
      PlaySimple(row->call, a);
      return true;
    }
    switch (type) {
      case emr::kHeader:
      case emr::kEof: return true;
      case emr::kPolyline16:
      case emr::kPolygon16:
      case emr::kPolyline:
      case emr::kPolygon: return PlayPoly(type, r);
      case emr::kPolyPolygon16:
      case emr::kPolyPolygon: return PlayPolyPolygon(type == emr::kPolyPolygon16, r);
      case emr::kExtTextOutA:
      case emr::kExtTextOutW: return PlayText(type == emr::kExtTextOutW, r);
      case emr::kSelectObject:
      case emr::kSelectPalette:
      case emr::kDeleteObject: return PlayObjectUse(type, r);
      case emr::kCreatePen: {
        const uint32_t slot = r.Dword(8);
        LOGPEN log{r.Dword(12), POINT{Width(r.Long(16)), 0}, r.Dword(24)};
        return !r.bad() && Keep(slot, CreatePenIndirect(&log));
      }
      case emr::kExtCreatePen: {  // the style, width and colour of a solid-brush pen
        const uint32_t slot = r.Dword(8);
        LOGPEN log{r.Dword(24) & PS_STYLE_MASK, POINT{Width(r.Long(28)), 0}, r.Dword(36)};
        return !r.bad() && Keep(slot, CreatePenIndirect(&log));
      }
      case emr::kCreateBrushIndirect: {
        const uint32_t slot = r.Dword(8);
        LOGBRUSH log{r.Dword(12), r.Dword(16), r.Dword(20)};
        if (log.lbStyle != BS_SOLID && log.lbStyle != BS_NULL && log.lbStyle != BS_HATCHED) log.lbStyle = BS_NULL;
        return !r.bad() && Keep(slot, CreateBrushIndirect(&log));
      }
      case emr::kCreateMonoBrush:
      case emr::kCreateDibPatternBrushPt: return PlayPatternBrush(type == emr::kCreateMonoBrush, r);
      case emr::kExtSelectClipRgn: return PlayClipRegion(r);
      case emr::kSetWorldTransform:
      case emr::kModifyWorldTransform: return PlayWorldTransform(type == emr::kModifyWorldTransform, r);
      case emr::kExtCreateFontIndirectW: return PlayCreateFont(r);
      case emr::kCreatePalette: return PlayCreatePalette(r);
      case emr::kBitBlt:
      case emr::kStretchBlt:
      case emr::kStretchDIBits:
      case emr::kSetDIBitsToDevice: return PlayBitmap(type, r);
      default: return true;  // comments and the rest: skipped
    }
  }

 private:
  // Metafile logical units to the target's logical units.
  // Wide arithmetic throughout: a hostile frame or rectangle must not overflow.
  POINT Map(POINT p) {
    std::shared_ptr<DeviceContext> dc = FindDC(mapping_);
    return Fit(ToDevice(dc->state, World(p)));
  }
  // The reference device's pixels to the target's logical units.
  POINT Fit(POINT d) {
    return POINT{Narrow(rect_.left + MulDivRound(d.x - frame_.left, rect_.right - rect_.left, frame_.right - frame_.left)),
                 Narrow(rect_.top + MulDivRound(d.y - frame_.top, rect_.bottom - rect_.top, frame_.bottom - frame_.top))};
  }
  // Within ±2^29, so that a width or height made of two of them still fits.
  static LONG Narrow(long v) { return static_cast<LONG>(std::clamp<long>(v, -(1L << 29), 1L << 29)); }
  RECT MapRect(RECT r) {
    POINT a = Map(POINT{r.left, r.top}), b = Map(POINT{r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
  }
  int Width(int width) {
    std::shared_ptr<DeviceContext> dc = FindDC(mapping_);
    width = Narrow(std::llround(std::clamp(width * std::fabs(world_.m11), -kWorldReach, kWorldReach)));
    return Narrow(MulDivRound(WidthToDevice(dc->state, Narrow(width)), rect_.right - rect_.left, frame_.right - frame_.left));
  }
  int Height(int asked) {
    const int height = Narrow(std::llround(std::clamp(asked * std::fabs(world_.m22), -kWorldReach, kWorldReach)));
    std::shared_ptr<DeviceContext> dc = FindDC(mapping_);
    const int device = HeightToDevice(dc->state, height < 0 ? -height : height);
    const int fitted = Narrow(MulDivRound(device, rect_.bottom - rect_.top, frame_.bottom - frame_.top));
    return height < 0 ? -fitted : fitted;
  }

  // Arguments 0 to 3 of a simple call as a box.
  void MapBox(int32_t *a) {
    RECT box = MapRect(RECT{a[0], a[1], a[2], a[3]});
    a[0] = box.left, a[1] = box.top, a[2] = box.right, a[3] = box.bottom;
  }

  void PlaySimple(MetaCall call, int32_t *a) {
    switch (call) {
      case MetaCall::SetMapMode:
      case MetaCall::SetWindowOrg:
      case MetaCall::SetWindowExt:
      case MetaCall::SetViewportOrg:
      case MetaCall::SetViewportExt: ApplySimpleCall(mapping_, call, a); return;
      case MetaCall::SaveDC:
      case MetaCall::RestoreDC:
        ApplySimpleCall(mapping_, call, a);
        ApplySimpleCall(hdc_, call, a);
        KeepWorldWithLevel(call == MetaCall::SaveDC, a[0]);
        return;
      case MetaCall::MoveTo:
      case MetaCall::LineTo:
      case MetaCall::SetPixel: {
        POINT p = Map(POINT{a[0], a[1]});
        a[0] = p.x, a[1] = p.y;
        break;
      }
      case MetaCall::RoundRect:
        a[4] = Width(a[4]), a[5] = Height(a[5]);
        MapBox(a);
        break;
      case MetaCall::Arc:
      case MetaCall::Pie:
      case MetaCall::Chord: {
        const POINT start = Map(POINT{a[4], a[5]}), end = Map(POINT{a[6], a[7]});
        a[4] = start.x, a[5] = start.y, a[6] = end.x, a[7] = end.y;
        MapBox(a);
        break;
      }
      case MetaCall::Rectangle:
      case MetaCall::Ellipse:
      case MetaCall::IntersectClipRect:
      case MetaCall::ExcludeClipRect: MapBox(a); break;
      default: break;
    }
    ApplySimpleCall(hdc_, call, a);
  }

  // The world transform lies before the metafile's mapping. Only scaling
  // and moving are taken; a transform that turns or shears is left out (and
  // said once), so the drawing keeps its place unturned.
  struct WorldTransform {
    double m11 = 1, m22 = 1, dx = 0, dy = 0;
  };
  static constexpr double kWorldReach = 1 << 29;

  POINT World(POINT p) const {
    if (world_.m11 == 1 && world_.m22 == 1 && world_.dx == 0 && world_.dy == 0) return p;
    return POINT{Narrow(std::llround(std::clamp(p.x * world_.m11 + world_.dx, -kWorldReach, kWorldReach))),
                 Narrow(std::llround(std::clamp(p.y * world_.m22 + world_.dy, -kWorldReach, kWorldReach)))};
  }

  // XFORM: eM11, eM12, eM21, eM22, eDx, eDy as floats; the modifying record
  // adds its mode (identity, multiply on the left or the right, set).
  bool PlayWorldTransform(bool modify, EmfRecordReader &r) {
    float f[6];
    for (int i = 0; i < 6; ++i) {
      const uint32_t bits = r.Dword(8 + 4 * i);
      std::memcpy(&f[i], &bits, 4);
    }
    const uint32_t mode = modify ? r.Dword(32) : 4;
    if (r.bad()) return false;
    if (mode == 1) return world_ = WorldTransform{}, true;
    if (mode < 2 || mode > 4) return true;
    bool usable = f[1] == 0 && f[2] == 0;
    for (float v : f) usable = usable && std::isfinite(v) && std::fabs(v) <= kWorldReach;
    if (!usable) {
      if (!toldTurned_) std::fprintf(stderr, "velmora drawing: a metafile's turning or shearing transform is left out\n");
      toldTurned_ = true;
      return true;
    }
    const WorldTransform given{f[0], f[3], f[4], f[5]};
    if (mode == 4) {
      world_ = given;
    } else if (mode == 2) {  // the given transform first, then the present one
      world_ = WorldTransform{given.m11 * world_.m11, given.m22 * world_.m22, given.dx * world_.m11 + world_.dx,
                              given.dy * world_.m22 + world_.dy};
    } else {  // the present transform first, then the given one
      world_ = WorldTransform{world_.m11 * given.m11, world_.m22 * given.m22, world_.dx * given.m11 + given.dx,
                              world_.dy * given.m22 + given.dy};
    }
    for (double *v : {&world_.m11, &world_.m22, &world_.dx, &world_.dy}) *v = std::clamp(*v, -kWorldReach, kWorldReach);
    return true;
  }

  // SaveDC and RestoreDC carry the world transform as they carry the rest
  // of the state; a level that was never saved changes nothing.
  void KeepWorldWithLevel(bool save, int level) {
    if (save) return savedWorlds_.push_back(world_);
    const long depth = static_cast<long>(savedWorlds_.size());
    const long back = level < 0 ? depth + level : static_cast<long>(level) - 1;  // the saved state to go back to
    if (level == 0 || back < 0 || back >= depth) return;
    world_ = savedWorlds_[static_cast<size_t>(back)];
    savedWorlds_.resize(static_cast<size_t>(back));
  }

  // EMR_EXTSELECTCLIPRGN: the size of the region's data, the mode, then
  // RGNDATA (a 32-byte header with the rectangle count, the rectangles) in
  // the reference device's pixels. RGN_COPY without data removes the clip.
  bool PlayClipRegion(EmfRecordReader &r) {
    const uint32_t size = r.Dword(8), mode = r.Dword(12);
    if (r.bad() || mode < RGN_AND || mode > RGN_COPY) return false;
    if (size == 0) {
      if (mode == RGN_COPY) SelectClipRgn(hdc_, nullptr);
      return true;
    }
    const uint32_t count = r.Dword(16 + 8);
    if (r.bad() || size < 32 || !r.Bytes(16, size) || count > (size - 32) / 16) return false;
    std::shared_ptr<DeviceContext> dc = FindDC(hdc_);
    if (!dc) return false;
    std::vector<RECT> device;
    const POINT origin = dc->state.surfaceOrigin;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = 16 + 32 + 16 * static_cast<size_t>(i);
      const POINT a = ToDevice(dc->state, Fit(POINT{r.Long(at), r.Long(at + 4)}));
      const POINT b = ToDevice(dc->state, Fit(POINT{r.Long(at + 8), r.Long(at + 12)}));
      device.push_back(RECT{a.x - origin.x, a.y - origin.y, b.x - origin.x, b.y - origin.y});
    }
    auto given = std::make_shared<RegionObject>();
    given->region = Region(device);
    if (mode != RGN_COPY) {
      // Combined with the present clip; without one, with the whole plane
      // (drawing is held to the surface anyway, and a metafile DC has none).
      constexpr LONG kPlane = 1 << 30;
      Region present(RECT{-kPlane, -kPlane, kPlane, kPlane});
      if (dc->state.clip) {
        present = *dc->state.clip;
        present.Offset(-origin.x, -origin.y);
      }
      switch (mode) {
        case RGN_AND: present.Intersect(given->region); break;
        case RGN_OR: present.Unite(given->region); break;
        case RGN_XOR: present.Xor(given->region); break;
        default: present.Subtract(given->region); break;
      }
      given->region = present;
    }
    HRGN handle = static_cast<HRGN>(InsertObject(given));
    SelectClipRgn(hdc_, handle);
    DeleteObject(handle);
    return true;
  }

  // Both carry the usage and the offsets and sizes of the header and the
  // bits; a monochrome brush draws in the DC's text and background colours.
  bool PlayPatternBrush(bool mono, EmfRecordReader &r) {
    const uint32_t slot = r.Dword(8), usage = r.Dword(12);
    const uint32_t offBmi = r.Dword(16), cbBmi = r.Dword(20), offBits = r.Dword(24), cbBits = r.Dword(28);
    if (r.bad()) return false;
    const uint8_t *info = r.Bytes(offBmi, cbBmi);
    const uint8_t *bits = r.Bytes(offBits, cbBits);
    if (!info || !bits) return false;
    std::vector<uint8_t> dib(info, info + cbBmi);
    dib.insert(dib.end(), bits, bits + cbBits);
    if (!DibFitsRecord(dib.data(), dib.size(), usage) || DibHeaderBytes(dib.data(), usage) != cbBmi) return false;
    const auto *header = reinterpret_cast<const BITMAPINFO *>(dib.data());
    HBITMAP bitmap = mono ? MonochromeOfDib(hdc_, dib.data(), usage)
                          : CreateDIBitmap(hdc_, &header->bmiHeader, CBM_INIT, dib.data() + cbBmi, header, usage);
    HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
    if (bitmap) DeleteObject(bitmap);
    if (!brush) {
      LOGBRUSH hollow{BS_NULL, 0, 0};
      brush = CreateBrushIndirect(&hollow);
    }
    return Keep(slot, brush);
  }

  bool PlayPoly(uint32_t type, EmfRecordReader &r) {
    const bool small = type == emr::kPolyline16 || type == emr::kPolygon16;
    const uint32_t count = r.Dword(24);
    const size_t each = small ? 4 : 8;
    if (r.bad() || count > (r.size() - 28) / each) return false;
    std::vector<POINT> points(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t *at = r.Bytes(28 + i * each, each);
      POINT p = small ? POINT{Get<int16_t>(at), Get<int16_t>(at + 2)} : POINT{Get<int32_t>(at), Get<int32_t>(at + 4)};
      points[i] = Map(p);
    }
    if (type == emr::kPolygon16 || type == emr::kPolygon) {
      Polygon(hdc_, points.data(), static_cast<int>(count));
    } else {
      Polyline(hdc_, points.data(), static_cast<int>(count));
    }
    return true;
  }

  // Bounds, the polygon and point counts, each polygon's count, the points.
  bool PlayPolyPolygon(bool small, EmfRecordReader &r) {
    const uint32_t polygons = r.Dword(24), total = r.Dword(28);
    const size_t each = small ? 4 : 8;
    if (r.bad() || polygons == 0 || polygons > (r.size() - 32) / 4 || total > (r.size() - 32 - 4 * polygons) / each)
      return false;
    std::vector<INT> counts(polygons);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < polygons; ++i) sum += counts[i] = r.Long(32 + 4 * i);
    if (sum != total) return false;
    std::vector<POINT> points(total);
    const size_t start = 32 + 4 * static_cast<size_t>(polygons);
    for (uint32_t i = 0; i < total; ++i) {
      const uint8_t *at = r.Bytes(start + i * each, each);
      points[i] = Map(small ? POINT{Get<int16_t>(at), Get<int16_t>(at + 2)} : POINT{Get<int32_t>(at), Get<int32_t>(at + 4)});
    }
    PolyPolygon(hdc_, points.data(), counts.data(), static_cast<int>(polygons));
    return true;
  }

  // The text record: reference, count, string offset, options, rectangle
  // and spacing offset at 36 bytes in; offsets count from the record.
  bool PlayText(bool wide, EmfRecordReader &r) {
    POINT at = Map(POINT{r.Long(36), r.Long(40)});
    const uint32_t count = r.Dword(44), stringAt = r.Dword(48), options = r.Dword(52);
    RECT rect = MapRect(RECT{r.Long(56), r.Long(60), r.Long(64), r.Long(68)});
    const uint32_t dxAt = r.Dword(72);
    if (r.bad() || count > r.size()) return false;
    const uint8_t *chars = r.Bytes(stringAt, static_cast<size_t>(count) * (wide ? 2 : 1));
    if (!chars) return false;
    std::string text(count, '\0');
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned code = wide ? Get<uint16_t>(chars + 2 * i) : chars[i];
      text[i] = static_cast<char>(code < 256 ? code : '?');
    }
    std::vector<INT> dx;
    if (dxAt) {
      const uint8_t *spacing = r.Bytes(dxAt, static_cast<size_t>(count) * 4);
      if (!spacing) return false;
      dx.resize(count);
      for (uint32_t i = 0; i < count; ++i) dx[i] = Width(Get<int32_t>(spacing + 4 * i));
    }
    ExtTextOut(hdc_, at.x, at.y, options, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &rect : nullptr, text.data(),
               count, dx.empty() ? nullptr : dx.data());
    return true;
  }

  bool PlayObjectUse(uint32_t type, EmfRecordReader &r) {
    const uint32_t index = r.Dword(8);
    if (r.bad()) return false;
    if (index & kEmfStockFlag) {
      if (type == emr::kDeleteObject) return true;
      HGDIOBJ stock = GetStockObject(static_cast<int>(index & ~kEmfStockFlag));
      if (!stock) return false;
      if (type == emr::kSelectPalette) {
        SelectPalette(hdc_, static_cast<HPALETTE>(stock), FALSE);
      } else {
        SelectObject(hdc_, stock);
      }
      return true;
    }
    if (index == 0 || index >= table_.size() || !table_[index]) return false;
    if (type == emr::kDeleteObject) {
      DeleteObject(table_[index]);
      table_[index] = nullptr;
    } else if (type == emr::kSelectPalette) {
      SelectPalette(hdc_, static_cast<HPALETTE>(table_[index]), FALSE);
    } else {
      SelectObject(hdc_, table_[index]);
    }
    return true;
  }

  bool PlayCreateFont(EmfRecordReader &r) {
    const uint32_t slot = r.Dword(8);
    LOGFONTA log{};
    log.lfHeight = Height(r.Long(12));
    log.lfWidth = r.Long(16) ? Width(r.Long(16)) : 0;
    log.lfEscapement = r.Long(20);
    log.lfOrientation = r.Long(24);
    log.lfWeight = r.Long(28);
    const uint8_t *bytes = r.Bytes(32, 8 + 2 * LF_FACESIZE);
    if (!bytes) return false;
    log.lfItalic = bytes[0];
    log.lfUnderline = bytes[1];
    log.lfStrikeOut = bytes[2];
    log.lfCharSet = bytes[3];
    log.lfOutPrecision = bytes[4];
    log.lfClipPrecision = bytes[5];
    log.lfQuality = bytes[6];
    log.lfPitchAndFamily = bytes[7];
    for (int i = 0; i < LF_FACESIZE - 1; ++i) {
      const uint16_t c = Get<uint16_t>(bytes + 8 + 2 * i);
      if (!c) break;
      log.lfFaceName[i] = static_cast<char>(c < 256 ? c : '?');
    }
    return Keep(slot, CreateFontIndirect(&log));
  }

  bool PlayCreatePalette(EmfRecordReader &r) {
    const uint32_t slot = r.Dword(8);
    const uint8_t *head = r.Bytes(12, 4);
    if (!head) return false;
    const uint16_t count = Get<uint16_t>(head + 2);
    const uint8_t *entries = r.Bytes(16, static_cast<size_t>(count) * 4);
    if (!entries) return false;
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + static_cast<size_t>(count) * sizeof(PALETTEENTRY));
    auto *log = reinterpret_cast<LOGPALETTE *>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = count;
    std::memcpy(log->palPalEntry, entries, static_cast<size_t>(count) * 4);
    return Keep(slot, CreatePalette(log));
  }

  // BitBlt and StretchBlt carry their source as a DIB (or none: a pattern
  // operation); StretchDIBits lays its fields out another way.
  bool PlayBitmap(uint32_t type, EmfRecordReader &r) {
    int x, y, w, h, sx, sy, sw, sh;
    DWORD rop;
    uint32_t usage, offBmi, cbBmi, offBits, cbBits;
    if (type == emr::kStretchDIBits) {
      x = r.Long(24), y = r.Long(28), sx = r.Long(32), sy = r.Long(36), sw = r.Long(40), sh = r.Long(44);
      offBmi = r.Dword(48), cbBmi = r.Dword(52), offBits = r.Dword(56), cbBits = r.Dword(60);
      usage = r.Dword(64), rop = r.Dword(68), w = r.Long(72), h = r.Long(76);
    } else if (type == emr::kSetDIBitsToDevice) {
      // Copied at its own size; only a record holding the whole DIB is played.
      x = r.Long(24), y = r.Long(28), sx = r.Long(32), sy = r.Long(36), w = sw = r.Long(40), h = sh = r.Long(44);
      offBmi = r.Dword(48), cbBmi = r.Dword(52), offBits = r.Dword(56), cbBits = r.Dword(60);
      usage = r.Dword(64), rop = SRCCOPY;
      const uint32_t first = r.Dword(68), scans = r.Dword(72);
      const uint8_t *header = r.Bytes(offBmi, std::min<uint32_t>(cbBmi, sizeof(BITMAPINFOHEADER)));
      if (r.bad() || !header || cbBmi < sizeof(BITMAPINFOHEADER)) return false;
      const LONG dibHeight = Get<int32_t>(header + 8);
      if (first != 0 || static_cast<long>(scans) < std::labs(dibHeight)) return true;
    } else {
      x = r.Long(24), y = r.Long(28), w = r.Long(32), h = r.Long(36), rop = r.Dword(40);
      sx = r.Long(44), sy = r.Long(48);
      usage = r.Dword(80), offBmi = r.Dword(84), cbBmi = r.Dword(88), offBits = r.Dword(92), cbBits = r.Dword(96);
      sw = type == emr::kStretchBlt ? r.Long(100) : w;
      sh = type == emr::kStretchBlt ? r.Long(104) : h;
    }
    if (r.bad()) return false;
    RECT box = MapRect(RECT{x, y, Narrow(long{x} + w), Narrow(long{y} + h)});
    if (!cbBmi) {
      PatBlt(hdc_, box.left, box.top, box.right - box.left, box.bottom - box.top, rop);
      return true;
    }
    const uint8_t *info = r.Bytes(offBmi, cbBmi);
    const uint8_t *bits = r.Bytes(offBits, cbBits);
    if (!info || !bits) return false;
    // The header and the bits may lie apart: joined, they are one DIB to check.
    std::vector<uint8_t> dib(info, info + cbBmi);
    dib.insert(dib.end(), bits, bits + cbBits);
    if (!DibFitsRecord(dib.data(), dib.size(), usage) || DibHeaderBytes(dib.data(), usage) != cbBmi) return false;
    StretchDIBits(hdc_, box.left, box.top, box.right - box.left, box.bottom - box.top, sx, sy, sw, sh,
                  dib.data() + cbBmi, reinterpret_cast<const BITMAPINFO *>(dib.data()), usage, rop);
    return true;
  }

  bool Keep(uint32_t slot, HGDIOBJ object) {
    if (slot == 0 || slot >= table_.size()) {
      if (object) DeleteObject(object);
      return false;
    }
    if (table_[slot]) DeleteObject(table_[slot]);
    table_[slot] = object;
    return true;
  }

  HDC hdc_;
  HDC mapping_;
  std::vector<HGDIOBJ> table_;
  struct Box {
    long left, top, right, bottom;
  };
  Box frame_{};
  Box rect_{};
  WorldTransform world_;
  std::vector<WorldTransform> savedWorlds_;
  bool toldTurned_ = false;
};

// Walks the records after the header; `each` gets a record's offset and size.
template <class Each>
bool WalkEmf(const std::vector<uint8_t> &bytes, Each each) {
  size_t at = Get<uint32_t>(bytes.data() + 4);  // the header's own size
  while (at + 8 <= bytes.size()) {
    const uint32_t type = Get<uint32_t>(bytes.data() + at), size = Get<uint32_t>(bytes.data() + at + 4);
    if (size < 8 || size % 4 || size > bytes.size() - at) return false;
    if (!each(at, size)) return false;
    if (type == emr::kEof) return true;
    at += size;
  }
  return false;  // no end record: the metafile was cut short
}

ENHMETAHEADER HeaderOf(const std::vector<uint8_t> &bytes) {
  ENHMETAHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

}  // namespace

// ---- PlayEnhMetaFile ----
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT *rect) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> object = FindMetafile(metafile, OBJ_ENHMETAFILE);
  if (!object || !rect || !FindDC(hdc)) return FALSE;
  const int level = SaveDC(hdc);
  bool played;
  {
    EmfPlayback playback(hdc, HeaderOf(object->bytes), *rect);
    played = WalkEmf(object->bytes, [&](size_t at, size_t size) {
      EmfRecordReader reader(object->bytes.data() + at, size);
      return playback.Play(Get<uint32_t>(object->bytes.data() + at), reader);
    });
  }
  RestoreDC(hdc, level);
  return played;
}

// ---- EnumEnhMetaFile ----
// The callback sees every record, the header first; with a DC the records
// the callback accepts are played into the rectangle as they go.
BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE metafile, ENHMFENUMPROC proc, LPVOID data, const RECT *rect) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> object = FindMetafile(metafile, OBJ_ENHMETAFILE);
  if (!object || !proc || (hdc && !rect)) return FALSE;
  const int level = hdc ? SaveDC(hdc) : 0;
  bool stopped = false, played;
  {
    EmfPlayback playback(hdc, HeaderOf(object->bytes), rect ? *rect : RECT{0, 0, 1, 1});
    auto *record = reinterpret_cast<const ENHMETARECORD *>(object->bytes.data());
    if (!proc(hdc, reinterpret_cast<HANDLETABLE *>(playback.table()), record, playback.tableSize(),
              reinterpret_cast<LPARAM>(data)))
      stopped = true;
    played = !stopped && WalkEmf(object->bytes, [&](size_t at, size_t size) {
      record = reinterpret_cast<const ENHMETARECORD *>(object->bytes.data() + at);
      if (!proc(hdc, reinterpret_cast<HANDLETABLE *>(playback.table()), record, playback.tableSize(),
                reinterpret_cast<LPARAM>(data)))
        return stopped = true, false;
      if (!hdc) return true;
      EmfRecordReader reader(object->bytes.data() + at, size);
      return playback.Play(record->iType, reader);
    });
  }
  if (level) RestoreDC(hdc, level);
  return played && !stopped;
}
