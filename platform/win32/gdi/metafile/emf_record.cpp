// The EMF recorder: 32-bit records after the 88-byte header and the
// description. Besides the records it keeps the bounds of what was drawn in
// the reference device's pixels; without a frame from the caller, the frame
// is those bounds in 0.01 mm. EMF keeps the boxes of rectangles and ellipses
// inclusive-inclusive, so their right and bottom are written one less.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/record_codes.h"

namespace {

using metabytes::Put;

bool FitsShort(LONG v) { return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(); }

// Each drawing call appends one record to body_ through Record, and where it marks the surface it
// also widens bounds_ through Include. The header comes first in the result but needs the totals,
// so Finish builds it last and puts it in front. Coordinates are written in logical units as
// given; the DC's mapping serves just for the bounds.
class EmfRecorder final : public MetafileRecorder {
 public:
  EmfRecorder(const RECT *frame, LPCSTR description, SIZE device, SIZE millimetres)
      : device_(device), millimetres_(millimetres) {
    if (frame) frame_ = *frame, hasFrame_ = true;
    // The description is two strings ending in a double null, so the loop stops at the first pair
    // of adjacent nulls and both are kept. For A, null, B, null, null the length is 3 and 5
    // characters are stored. A text without the double null would be read past its end.
    if (description) {
      size_t length = 0;
      while (description[length] || description[length + 1]) ++length;
      description_.assign(description, description + length + 2);
    }
  }

  // Must run before the DC's current position moves, since the LineTo branch takes the line's
  // start from it.
  void Call(DeviceContext &dc, MetaCall call, std::initializer_list<int32_t> args) override {
    const SimpleRecord &row = SimpleRecordOf(call);
    const int32_t *a = args.begin();
    std::vector<uint8_t> params;
    if (call == MetaCall::PatBlt) {  // a BitBlt without a source
      RECT box = DeviceBox(dc, RECT{a[0], a[1], a[0] + a[2], a[1] + a[3]});
      Include(box);
      PutRect(params, Inclusive(box));
      // The arguments are x, y, width, height and the raster operation, in the order the record
      // wants them.
      for (int i = 0; i < 5; ++i) Put<int32_t>(params, a[i]);
      Put<int32_t>(params, 0);  // xSrc
      Put<int32_t>(params, 0);  // ySrc
      for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) Put<float>(params, f);
      // The zero header size among these tells the player that there is no source, so it calls
      // PatBlt.
      for (int i = 0; i < 6; ++i) Put<uint32_t>(params, 0);  // background, usage, no bitmap
      Record(emr::kBitBlt, params);
      return;
    }
    for (size_t i = 0; i < args.size(); ++i) {
      int32_t v = a[i];
      // The player adds the one back: a right edge of 10 is stored as 9 and played as 10.
      if (row.emfBox && (i == 2 || i == 3)) --v;
      Put<int32_t>(params, v);
    }
    // An outline spills over its box by half the pen's width, hence the added reach.
    if (call == MetaCall::Rectangle || call == MetaCall::RoundRect || call == MetaCall::Ellipse ||
        call == MetaCall::Arc || call == MetaCall::Pie || call == MetaCall::Chord) {
      Include(DeviceBox(dc, RECT{a[0], a[1], a[2], a[3]}), PenReach(dc));
    } else if (call == MetaCall::LineTo) {
      POINT from = ToDevice(dc.state, dc.state.currentPos), to = ToDevice(dc.state, POINT{a[0], a[1]});
      // The ends may come in either order, and the one added makes the far edges exclusive. A
      // level line from (2,5) to (8,5) gives 2,5,9,6; without the addition its height would be
      // zero and Include would drop it.
      Include(RECT{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                   std::max(from.y, to.y) + 1},
              PenReach(dc));
    } else if (call == MetaCall::SetPixel) {
      POINT p = ToDevice(dc.state, POINT{a[0], a[1]});
      Include(RECT{p.x, p.y, p.x + 1, p.y + 1});
    }
    // Calls that match no branch above, such as mapping and state calls, are recorded without
    // touching the bounds.
    Record(row.emf, params);
  }

  void Poly(DeviceContext &dc, bool polygon, const POINT *points, int count) override {
    // Starts inside out, so the first point replaces all four sides.
    RECT box{std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min(),
             std::numeric_limits<LONG>::min()};
    // The record type fixes the point size for the whole record, so a single coordinate outside 16
    // bits puts every point into the 32-bit form, at 8 bytes a point and not 4.
    bool shortForm = true;
    for (int i = 0; i < count; ++i) {
      POINT d = ToDevice(dc.state, points[i]);
      box = RECT{std::min(box.left, d.x), std::min(box.top, d.y), std::max(box.right, d.x + 1),
                 std::max(box.bottom, d.y + 1)};
      shortForm = shortForm && FitsShort(points[i].x) && FitsShort(points[i].y);
    }
    Include(box, PenReach(dc));
    std::vector<uint8_t> params;
    // The record's own bounds leave out the pen's reach; just the metafile's bounds include it.
    PutRect(params, Inclusive(box));
    Put<uint32_t>(params, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
      if (shortForm) {
        Put<int16_t>(params, static_cast<int16_t>(points[i].x));
        Put<int16_t>(params, static_cast<int16_t>(points[i].y));
      } else {
        Put<int32_t>(params, points[i].x);
        Put<int32_t>(params, points[i].y);
      }
    }
    Record(polygon ? (shortForm ? emr::kPolygon16 : emr::kPolygon) : (shortForm ? emr::kPolyline16 : emr::kPolyline),
           params);
  }

  // EMR_POLYPOLYGON16 (or the 32-bit form): bounds, polygons, points, the
  // counts, then the points.
  void PolyPoly(DeviceContext &dc, const POINT *points, const INT *counts, int polygons) override {
    // The points of all polygons lie in one array, one polygon after another, so the sum of the
    // counts is its length. The player refuses a record whose counts and total differ.
    int total = 0;
    for (int i = 0; i < polygons; ++i) total += counts[i];
    RECT box{std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min(),
             std::numeric_limits<LONG>::min()};
    bool shortForm = true;
    for (int i = 0; i < total; ++i) {
      POINT d = ToDevice(dc.state, points[i]);
      box = RECT{std::min(box.left, d.x), std::min(box.top, d.y), std::max(box.right, d.x + 1),
                 std::max(box.bottom, d.y + 1)};
      shortForm = shortForm && FitsShort(points[i].x) && FitsShort(points[i].y);
    }
    Include(box, PenReach(dc));
    std::vector<uint8_t> params;
    PutRect(params, Inclusive(box));
    Put<uint32_t>(params, static_cast<uint32_t>(polygons));
    Put<uint32_t>(params, static_cast<uint32_t>(total));
    for (int i = 0; i < polygons; ++i) Put<uint32_t>(params, static_cast<uint32_t>(counts[i]));
    for (int i = 0; i < total; ++i) {
      if (shortForm) {
        Put<int16_t>(params, static_cast<int16_t>(points[i].x));
        Put<int16_t>(params, static_cast<int16_t>(points[i].y));
      } else {
        Put<int32_t>(params, points[i].x);
        Put<int32_t>(params, points[i].y);
      }
    }
    Record(shortForm ? emr::kPolyPolygon16 : emr::kPolyPolygon, params);
  }

  // EMR_EXTTEXTOUTA: bounds, graphics mode, scales, then the text record
  // whose string and spacing offsets count from the record's start.
  void Text(DeviceContext &dc, int x, int y, UINT options, const RECT *rect, const char *text, UINT count,
            const INT *dx) override {
    SIZE extent{0, 0};
    if (owner_ && count) GetTextExtentPoint32(owner_, text, static_cast<int>(count), &extent);
    // The text alignment is not consulted, so the box reaches one full extent to each side of the
    // reference point. At (100,50) with an extent of 40 by 10 it is 60,40 to 140,60. Without an
    // owner DC or characters it is empty and adds nothing to the bounds.
    RECT box = DeviceBox(dc, RECT{x - extent.cx, y - extent.cy, x + extent.cx, y + extent.cy});
    if (rect && (options & ETO_OPAQUE)) Include(DeviceBox(dc, *rect));
    Include(box);
    // Head 8, bounds 16, mode 4, scales 8, reference point 8, count, string offset and options 12,
    // rectangle 16, spacing offset 4: 76 in all. A changed field must change this too.
    constexpr uint32_t kTextHeader = 76;  // the record's fixed part, its 8-byte head included
    const uint32_t stringAt = kTextHeader;
    // The spacing starts at the next multiple of four after the string: 5 characters put it at 76
    // + 8 = 84. The padding loop below must land on the same place. An offset of 0 means no
    // spacing.
    const uint32_t dxAt = dx ? stringAt + ((count + 3) & ~3u) : 0;
    std::vector<uint8_t> params;
    PutRect(params, Inclusive(box));
    Put<uint32_t>(params, 1);  // GM_COMPATIBLE
    Put<float>(params, 0.0f);
    Put<float>(params, 0.0f);
    Put<int32_t>(params, x);
    Put<int32_t>(params, y);
    Put<uint32_t>(params, count);
    Put<uint32_t>(params, stringAt);
    Put<uint32_t>(params, options);
    PutRect(params, rect ? *rect : RECT{0, 0, -1, -1});
    Put<uint32_t>(params, dxAt);
    metabytes::PutBytes(params, text, count);
    while (params.size() % 4) params.push_back(0);
    if (dx)
      for (UINT i = 0; i < count; ++i) Put<int32_t>(params, dx[i]);
    Record(emr::kExtTextOutA, params);
  }

  // Objects are recorded lazily: the creating record is written when a handle is first selected,
  // and later selections reuse its slot. False means that the object has no form here and nothing
  // was recorded.
  bool Select(DeviceContext &, HGDIOBJ handle, const GdiObject &object) override {
    uint32_t index = 0;
    if (object.stock) {
      // The flag also keeps the index of stock object 0 from being zero, which here stands for not
      // found.
      for (int i = 0; i <= STOCK_LAST && !index; ++i)
        if (GetStockObject(i) == handle) index = kEmfStockFlag | static_cast<uint32_t>(i);
      if (!index) return false;
    } else {
      int slot = SlotOf(handle);
      if (slot < 0) {
        // Asked before a slot is taken, so a refused object leaves no entry that the metafile
        // never creates.
        if (!CanCreate(object)) return false;
        slot = TakeSlot(handle);
        Create(object, static_cast<uint32_t>(slot));
      }
      index = static_cast<uint32_t>(slot);
    }
    std::vector<uint8_t> params;
    Put<uint32_t>(params, index);
    Record(object.type == OBJ_PAL ? emr::kSelectPalette : emr::kSelectObject, params);
    return true;
  }

  // EMR_EXTSELECTCLIPRGN: the region's data (RGNDATA: a 32-byte header,
  // then its rectangles) in the reference device's pixels, with RGN_COPY;
  // no data at all removes the clip.
  void ClipRegion(DeviceContext &, const Region *region) override {
    std::vector<uint8_t> data;
    // A null region and an empty one differ: null leaves the size at 0 and removes the clip, while
    // an empty region still writes its 32-byte header with a count of 0 and clips everything away.
    if (region) {
      const std::vector<RECT> rects = region->Rects();
      Put<uint32_t>(data, 32);
      Put<uint32_t>(data, 1);  // RDH_RECTANGLES
      Put<uint32_t>(data, static_cast<uint32_t>(rects.size()));
      Put<uint32_t>(data, static_cast<uint32_t>(rects.size() * 16));
      PutRect(data, region->Box());
      for (const RECT &r : rects) PutRect(data, r);
    }
    std::vector<uint8_t> params;
    Put<uint32_t>(params, static_cast<uint32_t>(data.size()));
    Put<uint32_t>(params, RGN_COPY);
    params.insert(params.end(), data.begin(), data.end());
    Record(emr::kExtSelectClipRgn, params);
  }

  // Called while the handle is still in the table. An object that was never selected has no slot
  // and needs no record. Clearing the entry lets TakeSlot give the number to another object, which
  // the player can follow because the delete record comes first.
  void Forget(HGDIOBJ handle) override {
    const int slot = SlotOf(handle);
    if (slot < 0) return;
    std::vector<uint8_t> params;
    Put<uint32_t>(params, static_cast<uint32_t>(slot));
    Record(emr::kDeleteObject, params);
    slots_[slot] = nullptr;
  }

  // EMR_STRETCHDIBITS: the header and bits follow the fixed part.
  void Dib(DeviceContext &dc, const RECT &dest, const RECT &source, const std::vector<uint8_t> &info,
           const uint8_t *bits, size_t bitsSize, UINT usage, DWORD rop) override {
    RECT box = DeviceBox(dc, dest);
    Include(box);
    // Head 8, bounds 16, six coordinates 24, offsets and sizes 16, usage and operation 8,
    // destination size 8: 80 bytes before the header.
    constexpr uint32_t kFixed = 80;
    const uint32_t infoSize = static_cast<uint32_t>(info.size());
    // The bits start on a four-byte boundary after the header: 40 header bytes put them at 120.
    // The size field keeps the unpadded length, because the player compares it with the header's
    // real size.
    const uint32_t bitsAt = bits ? kFixed + ((infoSize + 3) & ~3u) : 0;
    std::vector<uint8_t> params;
    PutRect(params, Inclusive(box));
    for (LONG v : {dest.left, dest.top, source.left, source.top, source.right - source.left, source.bottom - source.top})
      Put<int32_t>(params, v);
    Put<uint32_t>(params, kFixed);
    Put<uint32_t>(params, infoSize);
    Put<uint32_t>(params, bitsAt);
    Put<uint32_t>(params, bits ? static_cast<uint32_t>(bitsSize) : 0);
    Put<uint32_t>(params, usage);
    Put<uint32_t>(params, rop);
    Put<int32_t>(params, dest.right - dest.left);
    Put<int32_t>(params, dest.bottom - dest.top);
    metabytes::PutBytes(params, info.data(), info.size());
    while (params.size() % 4) params.push_back(0);
    if (bits) metabytes::PutBytes(params, bits, bitsSize);
    Record(emr::kStretchDIBits, params);
  }

  std::vector<uint8_t> Finish(DeviceContext &) override {
    std::vector<uint8_t> eof;
    Put<uint32_t>(eof, 0);  // no palette entries
    Put<uint32_t>(eof, 16);
    Put<uint32_t>(eof, 20);
    // Written before the header is filled in, so that the record and byte counts include it. Its
    // 20 bytes are the 8-byte head and these three fields.
    Record(emr::kEof, eof);

    ENHMETAHEADER header{};
    header.iType = emr::kHeader;
    // With nothing drawn, the inclusive box 0,0,-1,-1 stands for empty; the frame then stays zero
    // unless the caller gave one.
    header.rclBounds = bounds_.right > bounds_.left ? Inclusive(bounds_) : RECT{0, 0, -1, -1};
    if (hasFrame_) {
      header.rclFrame = frame_;
    } else if (bounds_.right > bounds_.left) {
      RECT b = Inclusive(bounds_);
      header.rclFrame = RECT{ToHundredths(b.left, true), ToHundredths(b.top, false), ToHundredths(b.right, true),
                             ToHundredths(b.bottom, false)};
    }
    header.dSignature = kEnhMetaSignature;
    header.nVersion = 0x10000;
    // The table never shrinks, so this is the highest number of slots in use at once, with the
    // reserved entry 0 counted. The player sizes its own table by it.
    header.nHandles = static_cast<WORD>(slots_.size());
    header.nDescription = static_cast<DWORD>(description_.size());
    header.offDescription = description_.empty() ? 0 : sizeof(ENHMETAHEADER);
    header.szlDevice = SIZEL{device_.cx, device_.cy};
    header.szlMillimeters = SIZEL{millimetres_.cx, millimetres_.cy};
    std::vector<uint8_t> head;
    // Going through an unsigned byte keeps characters above 127 from being sign-extended into
    // wrong UTF-16 units.
    for (char c : description_) Put<uint16_t>(head, static_cast<uint8_t>(c));
    while (head.size() % 4) head.push_back(0);
    // Covers the description as well, since a reader steps over this many bytes to reach the first
    // record.
    header.nSize = static_cast<DWORD>(sizeof header + head.size());
    // The header is a record too, but never went through Record.
    header.nRecords = records_ + 1;
    header.nBytes = static_cast<DWORD>(header.nSize + body_.size());
    std::vector<uint8_t> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  // Pads the record to four bytes and counts the padding in its size: 10 bytes of parameters give
  // 8 + 12 = 20. The player ends with failure on a size that is not a multiple of four.
  void Record(uint32_t type, const std::vector<uint8_t> &params) {
    Put<uint32_t>(body_, type);
    Put<uint32_t>(body_, static_cast<uint32_t>(8 + ((params.size() + 3) & ~size_t{3})));
    body_.insert(body_.end(), params.begin(), params.end());
    while (body_.size() % 4) body_.push_back(0);
    ++records_;
  }

  static void PutRect(std::vector<uint8_t> &out, const RECT &r) {
    for (LONG v : {r.left, r.top, r.right, r.bottom}) Put<int32_t>(out, v);
  }
  static RECT Inclusive(const RECT &r) { return RECT{r.left, r.top, r.right - 1, r.bottom - 1}; }
  static RECT DeviceBox(DeviceContext &dc, const RECT &logical) { return RectToDevice(dc.state, logical); }
  static int PenReach(DeviceContext &dc) {
    // Half the pen's device width, rounded up: a width of 3 reaches 2 pixels. Without a pen it is
    // 0.
    const PenObject *pen = dc.state.pen.object.get();
    return pen ? (WidthToDevice(dc.state, pen->log.lopnWidth.x) + 1) / 2 : 0;
  }
  void Include(RECT box, int grow = 0) {
    // Tested before growing, or the pen's reach would turn an empty box into a visible one.
    if (box.right <= box.left || box.bottom <= box.top) return;
    box = RECT{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
    // Until something is drawn the bounds are empty and get replaced, not joined; otherwise the
    // point 0,0 would be part of every picture.
    if (bounds_.right <= bounds_.left) {
      bounds_ = box;
    } else {
      bounds_ = RECT{std::min(bounds_.left, box.left), std::min(bounds_.top, box.top),
                     std::max(bounds_.right, box.right), std::max(bounds_.bottom, box.bottom)};
    }
  }
  // With a device 1280 pixels and 320 mm wide, pixel 640 becomes 640 * 32000 / 1280 = 16000, which
  // is 160 mm. The player turns the frame back with the inverse ratio.
  LONG ToHundredths(LONG pixels, bool horizontal) const {
    return horizontal ? MulDivRound(pixels, millimetres_.cx * 100, device_.cx)
                      : MulDivRound(pixels, millimetres_.cy * 100, device_.cy);
  }

  // Must accept no more than Create can write: Create passes over other types silently, and Select
  // would then name a slot that was never filled.
  static bool CanCreate(const GdiObject &object) {
    if (object.type == OBJ_BRUSH) {
      const auto &brush = static_cast<const BrushObject &>(object);
      const UINT style = brush.log.lbStyle;
      return style == BS_SOLID || style == BS_NULL || style == BS_HATCHED || (style == BS_PATTERN && brush.pattern);
    }
    return object.type == OBJ_PEN || object.type == OBJ_FONT || object.type == OBJ_PAL;
  }

  void Create(const GdiObject &object, uint32_t slot) {
    std::vector<uint8_t> params;
    Put<uint32_t>(params, slot);
    switch (object.type) {
      case OBJ_PEN: {
        const LOGPEN &log = static_cast<const PenObject &>(object).log;
        Put<uint32_t>(params, log.lopnStyle);
        Put<int32_t>(params, log.lopnWidth.x);
        Put<int32_t>(params, log.lopnWidth.y);
        Put<uint32_t>(params, log.lopnColor);
        Record(emr::kCreatePen, params);
        return;
      }
      case OBJ_BRUSH: {
        const auto &brush = static_cast<const BrushObject &>(object);
        const LOGBRUSH &log = brush.log;
        if (log.lbStyle == BS_PATTERN && brush.pattern) {
          // EMR_CREATEMONOBRUSH for a monochrome pattern (it keeps taking
          // the DC's colours), EMR_CREATEDIBPATTERNBRUSHPT for a colour one:
          // usage, then the offsets and sizes of the header and the bits.
          const CapturedDib dib = PatternDib(*brush.pattern);
          // Head 8, slot 4, usage 4, offsets and sizes 16. A header of 48 bytes therefore puts the
          // bits at 80.
          constexpr uint32_t kFixed = 32;
          const uint32_t infoSize = static_cast<uint32_t>(dib.info.size());
          Put<uint32_t>(params, DIB_RGB_COLORS);
          Put<uint32_t>(params, kFixed);
          Put<uint32_t>(params, infoSize);
          Put<uint32_t>(params, kFixed + ((infoSize + 3) & ~3u));
          Put<uint32_t>(params, static_cast<uint32_t>(dib.bits.size()));
          metabytes::PutBytes(params, dib.info.data(), dib.info.size());
          while (params.size() % 4) params.push_back(0);
          metabytes::PutBytes(params, dib.bits.data(), dib.bits.size());
          Record(brush.pattern->mono() ? emr::kCreateMonoBrush : emr::kCreateDibPatternBrushPt, params);
          return;
        }
        Put<uint32_t>(params, log.lbStyle);
        Put<uint32_t>(params, log.lbColor);
        Put<uint32_t>(params, static_cast<uint32_t>(log.lbHatch));
        Record(emr::kCreateBrushIndirect, params);
        return;
      }
      case OBJ_FONT: {  // LOGFONTW: the face as UTF-16 from the ANSI bytes
        const LOGFONTA &log = static_cast<const FontObject &>(object).log;
        for (LONG v : {log.lfHeight, log.lfWidth, log.lfEscapement, log.lfOrientation, log.lfWeight})
          Put<int32_t>(params, v);
        for (BYTE b : {log.lfItalic, log.lfUnderline, log.lfStrikeOut, log.lfCharSet, log.lfOutPrecision,
                       log.lfClipPrecision, log.lfQuality, log.lfPitchAndFamily})
          params.push_back(b);
        // The whole fixed array is written, also past the terminating null, because the player
        // requires the full length of the face name.
        for (int i = 0; i < LF_FACESIZE; ++i) Put<uint16_t>(params, static_cast<uint8_t>(log.lfFaceName[i]));
        Record(emr::kExtCreateFontIndirectW, params);
        return;
      }
      case OBJ_PAL: {
        const auto &entries = static_cast<const PaletteObject &>(object).entries;
        Put<uint16_t>(params, 0x300);
        Put<uint16_t>(params, static_cast<uint16_t>(entries.size()));
        metabytes::PutBytes(params, entries.data(), entries.size() * sizeof(PALETTEENTRY));
        Record(emr::kCreatePalette, params);
        return;
      }
    }
  }

  // Index 0 of an EMF handle table is the metafile itself.
  int SlotOf(HGDIOBJ handle) const {
    // Starting at 1 passes over the reserved entry, and the -1 below tells the callers that the
    // handle has no slot.
    for (size_t i = 1; i < slots_.size(); ++i)
      if (slots_[i] == handle) return static_cast<int>(i);
    return -1;
  }
  int TakeSlot(HGDIOBJ handle) {
    // The lowest freed slot is taken first: with 1 and 3 in use, the next object gets 2. The table
    // grows when none is free.
    for (size_t i = 1; i < slots_.size(); ++i)
      if (!slots_[i]) return slots_[i] = handle, static_cast<int>(i);
    slots_.push_back(handle);
    return static_cast<int>(slots_.size() - 1);
  }

  SIZE device_, millimetres_;
  RECT frame_{};
  bool hasFrame_ = false;
  std::string description_;
  // The finished records after the header, each padded to four bytes.
  std::vector<uint8_t> body_;
  // A handle's position is its number in the metafile; null marks a freed slot.
  std::vector<HGDIOBJ> slots_{nullptr};
  DWORD records_ = 0;
  // Right and bottom are exclusive here and become inclusive when written.
  RECT bounds_{0, 0, 0, 0};
};

}  // namespace

// The frame and the description are copied, so neither needs to outlive this call. Without a
// frame, the two sizes also decide the picture's physical size.
std::unique_ptr<MetafileRecorder> NewEmfRecorder(const RECT *frame, LPCSTR description, SIZE device,
                                                 SIZE millimetres) {
  return std::make_unique<EmfRecorder>(frame, description, device, millimetres);
}
