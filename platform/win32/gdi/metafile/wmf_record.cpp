// The WMF recorder: 16-bit records after an 18-byte header. Objects enter the
// metafile when first selected, each into the lowest free slot of the
// player's handle table, as every WMF player counts them; a deleted object
// frees its slot with a DeleteObject record. WMF coordinates are 16-bit:
// larger values are clamped to the nearest one that fits.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/record_codes.h"

namespace {

using metabytes::Put;

// Builds a 16-bit Windows metafile in memory from drawing calls. The drawing methods of the
// recorder pack their arguments into a parameter buffer and hand it to Record, which prefixes size
// and function code and appends the result to body_. Select, ClipRegion and Forget also keep
// slots_ in step with the handle table a player builds while reading, so creation and deletion
// records must be written in the same order as slots are taken and freed. Finish closes the stream
// with the end record and puts the header, whose totals are known by then, in front; it belongs
// last, after the drawing.
int16_t WmfWord(int32_t value) {
  // A plain cast would wrap: 40000 would turn into -25536 and land on the other side of the
  // picture, while clamping gives 32767.
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

class WmfRecorder final : public MetafileRecorder {
 public:
  // Serves the calls that need no layout of their own: the SimpleRecord row supplies the function
  // code and says which arguments take 32 bits.
  void Call(DeviceContext &, MetaCall call, std::initializer_list<int32_t> args) override {
    const SimpleRecord &row = SimpleRecordOf(call);
    std::vector<uint8_t> params;
    const int32_t *values = args.begin();
    // Parameters are stored last argument first, so a call with (x, y) writes y, then x. The
    // signed index lets an empty list, as RealizePalette passes, start at -1 and write nothing.
    for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i) {
      // Bit i stands for the argument's place in the call, not its place in the record.
      if (row.wideMask & (1u << i)) {
        Put<uint32_t>(params, static_cast<uint32_t>(values[i]));
      } else if (call == MetaCall::SetTextAlign) {
        // Alignment is a set of flag bits, not a coordinate: the cast keeps the low 16 bits as
        // they are, where clamping would turn 0x8000 into 0x7FFF.
        Put<uint16_t>(params, static_cast<uint16_t>(values[i]));
      } else {
        Put<int16_t>(params, WmfWord(values[i]));
      }
    }
    Record(row.wmf, params);
  }

  // Here the points keep their array order, x before y, unlike the reversed arguments in Call.
  void Poly(DeviceContext &, bool polygon, const POINT *points, int count) override {
    std::vector<uint8_t> params;
    Put<int16_t>(params, WmfWord(count));
    for (int i = 0; i < count; ++i) {
      Put<int16_t>(params, WmfWord(points[i].x));
      Put<int16_t>(params, WmfWord(points[i].y));
    }
    Record(polygon ? wmf::kPolygon : wmf::kPolyline, params);
  }

  // The layout is the number of polygons, then the point counts of all polygons, then all points
  // in one run.
  void PolyPoly(DeviceContext &, const POINT *points, const INT *counts, int polygons) override {
    std::vector<uint8_t> params;
    Put<int16_t>(params, WmfWord(polygons));
    int total = 0;
    // The sum gives the length of the flat point array: counts of 3 and 4 make 7 points, and the
    // parameters take 1 + 2 + 14 = 17 words.
    for (int i = 0; i < polygons; ++i) Put<int16_t>(params, WmfWord(counts[i])), total += counts[i];
    for (int i = 0; i < total; ++i) {
      Put<int16_t>(params, WmfWord(points[i].x));
      Put<int16_t>(params, WmfWord(points[i].y));
    }
    Record(wmf::kPolyPolygon, params);
  }

  void Text(DeviceContext &, int x, int y, UINT options, const RECT *rect, const char *text, UINT count,
            const INT *dx) override {
    // Capped before anything is written, so that the count field, the text bytes and the dx loop
    // agree and the field stays positive in 16 bits.
    count = std::min<UINT>(count, 0x7FFF);
    std::vector<uint8_t> params;
    Put<int16_t>(params, WmfWord(y));
    Put<int16_t>(params, WmfWord(x));
    Put<int16_t>(params, static_cast<int16_t>(count));
    // A reader tells from these two flags whether four rectangle words follow the options. They
    // are therefore cleared when there is no rectangle, or it would take text bytes for
    // coordinates.
    const bool withRect = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
    Put<uint16_t>(params, static_cast<uint16_t>(withRect ? options : options & ~(ETO_OPAQUE | ETO_CLIPPED)));
    if (withRect)
      for (LONG side : {rect->left, rect->top, rect->right, rect->bottom}) Put<int16_t>(params, WmfWord(side));
    metabytes::PutBytes(params, text, count);
    // Records are measured in 16-bit words, so an odd string gets one padding byte: 5 characters
    // take 6 bytes, and dx starts on a word boundary. The count field still says 5.
    if (count & 1) params.push_back(0);
    if (dx)
      for (UINT i = 0; i < count; ++i) Put<int16_t>(params, WmfWord(dx[i]));
    Record(wmf::kExtTextOut, params);
  }

  // Writes the creation record on the first selection and then refers to the object by slot
  // number. False means the object has no WMF form; neither a record nor a slot has been used by
  // then, so the numbering is undisturbed.
  bool Select(DeviceContext &, HGDIOBJ handle, const GdiObject &object) override {
    int slot = SlotOf(handle);
    if (slot < 0) {
      std::vector<uint8_t> params;
      uint16_t function;
      if (!Creation(object, function, params)) return false;
      Record(function, params);
      // Taken right after the creation record, since the player assigns its slot when it reads
      // that record.
      slot = TakeSlot(handle);
    }
    std::vector<uint8_t> params;
    Put<uint16_t>(params, static_cast<uint16_t>(slot));
    // Palettes have a selection record of their own; the other types share SelectObject.
    Record(object.type == OBJ_PAL ? wmf::kSelectPalette : wmf::kSelectObject, params);
    return true;
  }

  // The region enters the metafile in the DC's logical units, so that it
  // scales with the picture when played into a rectangle: a CreateRegion,
  // its selection and its deletion. No clip is a region over the whole
  // 16-bit plane, since a Windows metafile has no record that removes one.
  void ClipRegion(DeviceContext &dc, const Region *region) override {
    std::vector<RECT> logical;
    if (!region) {
      logical.push_back(RECT{std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::min(),
                             std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::max()});
    } else {
      for (const RECT &r : region->Rects()) {
        // Region rectangles are in device units, so both corners go through the DC's mapping as it
        // stands at this call.
        const POINT a = ToLogical(dc.state, POINT{r.left, r.top}), b = ToLogical(dc.state, POINT{r.right, r.bottom});
        logical.push_back(RECT{WmfWord(a.x), WmfWord(a.y), WmfWord(b.x), WmfWord(b.y)});
      }
    }
    Record(wmf::kCreateRegion, RegionParams(Region(logical)));
    // The address of slots_ is merely a non-null marker that no object handle equals; it makes
    // TakeSlot mark the slot as used.
    const int slot = TakeSlot(&slots_);  // held only between these records
    std::vector<uint8_t> params;
    Put<uint16_t>(params, static_cast<uint16_t>(slot));
    Record(wmf::kSelectClipRegion, params);
    // The region can go at once because selecting a clip region copies it in the player. Both
    // records take the slot number as their one parameter, so the same buffer serves twice.
    Record(wmf::kDeleteObject, params);
    // Frees the slot here as the deletion does in the player; otherwise later objects would get
    // numbers that are off by one.
    slots_[slot] = nullptr;
  }

  // An object that was not selected while recording has no slot, and its deletion leaves no trace
  // in the metafile.
  void Forget(HGDIOBJ handle) override {
    const int slot = SlotOf(handle);
    if (slot < 0) return;
    std::vector<uint8_t> params;
    Put<uint16_t>(params, static_cast<uint16_t>(slot));
    Record(wmf::kDeleteObject, params);
    slots_[slot] = nullptr;
  }

  void Dib(DeviceContext &, const RECT &dest, const RECT &source, const std::vector<uint8_t> &info,
           const uint8_t *bits, size_t bitsSize, UINT usage, DWORD rop) override {
    std::vector<uint8_t> params;
    Put<uint32_t>(params, rop);
    Put<uint16_t>(params, static_cast<uint16_t>(usage));
    // Rectangles become extents and origins, vertical before horizontal: a source of left 10, top
    // 20, right 110, bottom 70 is written as 50, 100, 20, 10.
    Put<int16_t>(params, WmfWord(source.bottom - source.top));
    Put<int16_t>(params, WmfWord(source.right - source.left));
    Put<int16_t>(params, WmfWord(source.top));
    Put<int16_t>(params, WmfWord(source.left));
    Put<int16_t>(params, WmfWord(dest.bottom - dest.top));
    Put<int16_t>(params, WmfWord(dest.right - dest.left));
    Put<int16_t>(params, WmfWord(dest.top));
    Put<int16_t>(params, WmfWord(dest.left));
    metabytes::PutBytes(params, info.data(), info.size());
    if (bits) metabytes::PutBytes(params, bits, bitsSize);
    // Record halves the byte count, so an odd byte at the end would be missing from the stated
    // size and shift the reader's next record.
    if (params.size() & 1) params.push_back(0);
    Record(wmf::kStretchDib, params);
  }

  // Appends the end record to body_ itself, so a second call would add a second one.
  std::vector<uint8_t> Finish(DeviceContext &) override {
    Record(wmf::kEof, {});
    METAHEADER header{};
    header.mtType = 1;
    header.mtHeaderSize = sizeof(METAHEADER) / 2;
    header.mtVersion = 0x300;
    // Counted in words, header included: an empty metafile has 18 header bytes and a 6-byte end
    // record, which makes 12.
    header.mtSize = static_cast<DWORD>((sizeof header + body_.size()) / 2);
    // The table grows only when no slot is free and does not shrink, so its size is the largest
    // number of slots in use at one time, which is what a player must allocate.
    header.mtNoObjects = static_cast<WORD>(slots_.size());
    header.mtMaxRecord = maxRecord_;
    std::vector<uint8_t> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  // Expects an even number of parameter bytes. The 3 words added are the 32-bit size and the
  // function code, so a selection with its single slot word has size 4.
  void Record(uint16_t function, const std::vector<uint8_t> &params) {
    const DWORD words = static_cast<DWORD>(3 + params.size() / 2);
    Put<uint32_t>(body_, words);
    Put<uint16_t>(body_, function);
    body_.insert(body_.end(), params.begin(), params.end());
    maxRecord_ = std::max(maxRecord_, words);
  }

  // A region object: a fixed part (chain, type 6, object count, size, scan
  // count, the largest scan, bounds), then one scan per band of rectangles:
  // its count of left and right edges, top, bottom, the edges, the count
  // again.
  static std::vector<uint8_t> RegionParams(const Region &region) {
    std::vector<std::vector<RECT>> bands;
    // Compares each rectangle with the last band alone, so it relies on the region listing
    // rectangles of equal top and bottom next to each other.
    for (const RECT &r : region.Rects()) {
      if (bands.empty() || bands.back().front().top != r.top || bands.back().front().bottom != r.bottom)
        bands.emplace_back();
      bands.back().push_back(r);
    }
    size_t maxScan = 0, scanBytes = 0;
    // A scan has four fixed words, 8 bytes, plus a left and a right word for each rectangle. A
    // region of one rectangle has 12 scan bytes, a largest scan of 2 and, with the 22-byte fixed
    // part, a size of 34.
    for (const auto &band : bands) maxScan = std::max(maxScan, band.size() * 2), scanBytes += 8 + 4 * band.size();
    const RECT box = region.Box();
    std::vector<uint8_t> params;
    Put<int16_t>(params, 0);
    Put<int16_t>(params, 6);
    Put<int32_t>(params, 0);
    // Limited while still a size_t, so that a huge region cannot wrap in the conversion to
    // int32_t.
    Put<int16_t>(params, WmfWord(static_cast<int32_t>(std::min<size_t>(22 + scanBytes, 0x7FFF))));
    Put<int16_t>(params, WmfWord(static_cast<int32_t>(bands.size())));
    Put<int16_t>(params, WmfWord(static_cast<int32_t>(maxScan)));
    for (LONG side : {box.left, box.top, box.right, box.bottom}) Put<int16_t>(params, WmfWord(side));
    for (const auto &band : bands) {
      Put<int16_t>(params, WmfWord(static_cast<int32_t>(band.size() * 2)));
      Put<int16_t>(params, WmfWord(band.front().top));
      Put<int16_t>(params, WmfWord(band.front().bottom));
      for (const RECT &r : band) Put<int16_t>(params, WmfWord(r.left)), Put<int16_t>(params, WmfWord(r.right));
      Put<int16_t>(params, WmfWord(static_cast<int32_t>(band.size() * 2)));
    }
    return params;
  }

  // The record that makes an object in the player.
  static bool Creation(const GdiObject &object, uint16_t &function, std::vector<uint8_t> &params) {
    // Casts rest on the type tag set by each object's constructor. A false return leaves params
    // untouched.
    switch (object.type) {
      case OBJ_PEN: {
        const LOGPEN &log = static_cast<const PenObject &>(object).log;
        function = wmf::kCreatePenIndirect;
        Put<uint16_t>(params, static_cast<uint16_t>(log.lopnStyle));
        Put<int16_t>(params, WmfWord(log.lopnWidth.x));
        Put<int16_t>(params, WmfWord(log.lopnWidth.y));
        Put<uint32_t>(params, log.lopnColor);
        return true;
      }
      case OBJ_BRUSH: {
        const auto &brush = static_cast<const BrushObject &>(object);
        const LOGBRUSH &log = brush.log;
        // The pixels travel inside the record as a DIB, since a bitmap handle would mean nothing
        // to the player. A BS_PATTERN brush without a surface falls through to the style check
        // below and is refused.
        if (log.lbStyle == BS_PATTERN && brush.pattern) {
          // The style says how the player makes the bitmap: BS_PATTERN a
          // monochrome one, BS_DIBPATTERNPT one of the DIB's colours.
          const CapturedDib dib = PatternDib(*brush.pattern);
          function = wmf::kDibCreatePatternBrush;
          Put<uint16_t>(params, brush.pattern->mono() ? BS_PATTERN : BS_DIBPATTERNPT);
          Put<uint16_t>(params, DIB_RGB_COLORS);
          metabytes::PutBytes(params, dib.info.data(), dib.info.size());
          metabytes::PutBytes(params, dib.bits.data(), dib.bits.size());
          return true;
        }
        // The indirect record has room for style, colour and hatch alone, which is enough for
        // these three styles.
        if (log.lbStyle != BS_SOLID && log.lbStyle != BS_NULL && log.lbStyle != BS_HATCHED) return false;
        function = wmf::kCreateBrushIndirect;
        Put<uint16_t>(params, static_cast<uint16_t>(log.lbStyle));
        Put<uint32_t>(params, log.lbColor);
        Put<uint16_t>(params, static_cast<uint16_t>(log.lbHatch));
        return true;
      }
      case OBJ_FONT: {
        const LOGFONTA &log = static_cast<const FontObject &>(object).log;
        function = wmf::kCreateFontIndirect;
        // Five clamped words, eight single bytes and the full 32-byte name field make 50 bytes, an
        // even length without padding.
        for (LONG v : {log.lfHeight, log.lfWidth, log.lfEscapement, log.lfOrientation, log.lfWeight})
          Put<int16_t>(params, WmfWord(v));
        for (BYTE b : {log.lfItalic, log.lfUnderline, log.lfStrikeOut, log.lfCharSet, log.lfOutPrecision,
                       log.lfClipPrecision, log.lfQuality, log.lfPitchAndFamily})
          params.push_back(b);
        metabytes::PutBytes(params, log.lfFaceName, LF_FACESIZE);
        return true;
      }
      case OBJ_PAL: {
        const auto &entries = static_cast<const PaletteObject &>(object).entries;
        function = wmf::kCreatePalette;
        Put<uint16_t>(params, 0x300);
        Put<uint16_t>(params, static_cast<uint16_t>(entries.size()));
        // An entry is four bytes, so any number of them keeps the record on a word boundary.
        metabytes::PutBytes(params, entries.data(), entries.size() * sizeof(PALETTEENTRY));
        return true;
      }
      default: return false;
    }
  }

  // Matches by handle value. Null marks a free slot, so callers must pass a real handle.
  int SlotOf(HGDIOBJ handle) const {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i] == handle) return static_cast<int>(i);
    return -1;
  }
  // Reuses the lowest gap before growing: with slots A, null, C the result is 1; with A, B, C it
  // is 3.
  int TakeSlot(HGDIOBJ handle) {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i]) return slots_[i] = handle, static_cast<int>(i);
    slots_.push_back(handle);
    return static_cast<int>(slots_.size() - 1);
  }

  std::vector<uint8_t> body_;
  // The index is the player's slot number and null means free. The handles are plain values and do
  // not keep objects alive.
  std::vector<HGDIOBJ> slots_;
  // In words, with the three leading words of the record counted in.
  DWORD maxRecord_ = 0;
};

}  // namespace

std::unique_ptr<MetafileRecorder> NewWmfRecorder() { return std::make_unique<WmfRecorder>(); }
