// The WMF recorder: 16-bit records after an 18-byte header. Objects enter the
// metafile when first selected, each into the lowest free slot of the
// player's handle table, as every WMF player counts them; a deleted object
// frees its slot with a DeleteObject record. WMF coordinates are 16-bit:
// larger values are clamped to the nearest one that fits.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/record_codes.h"

namespace {

using metabytes::Put;

int16_t WmfWord(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

class WmfRecorder final : public MetafileRecorder {
 public:
  void Call(DeviceContext &, MetaCall call, std::initializer_list<int32_t> args) override {
    const SimpleRecord &row = SimpleRecordOf(call);
    std::vector<uint8_t> params;
    const int32_t *values = args.begin();
    for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i) {
      if (row.wideMask & (1u << i)) {
        Put<uint32_t>(params, static_cast<uint32_t>(values[i]));
      } else if (call == MetaCall::SetTextAlign) {
        Put<uint16_t>(params, static_cast<uint16_t>(values[i]));
      } else {
        Put<int16_t>(params, WmfWord(values[i]));
      }
    }
    Record(row.wmf, params);
  }

  void Poly(DeviceContext &, bool polygon, const POINT *points, int count) override {
    std::vector<uint8_t> params;
    Put<int16_t>(params, WmfWord(count));
    for (int i = 0; i < count; ++i) {
      Put<int16_t>(params, WmfWord(points[i].x));
      Put<int16_t>(params, WmfWord(points[i].y));
    }
    Record(polygon ? wmf::kPolygon : wmf::kPolyline, params);
  }

  void PolyPoly(DeviceContext &, const POINT *points, const INT *counts, int polygons) override {
    std::vector<uint8_t> params;
    Put<int16_t>(params, WmfWord(polygons));
    int total = 0;
    for (int i = 0; i < polygons; ++i) Put<int16_t>(params, WmfWord(counts[i])), total += counts[i];
    for (int i = 0; i < total; ++i) {
      Put<int16_t>(params, WmfWord(points[i].x));
      Put<int16_t>(params, WmfWord(points[i].y));
    }
    Record(wmf::kPolyPolygon, params);
  }

  void Text(DeviceContext &, int x, int y, UINT options, const RECT *rect, const char *text, UINT count,
            const INT *dx) override {
    count = std::min<UINT>(count, 0x7FFF);
    std::vector<uint8_t> params;
    Put<int16_t>(params, WmfWord(y));
    Put<int16_t>(params, WmfWord(x));
    Put<int16_t>(params, static_cast<int16_t>(count));
    const bool withRect = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
    Put<uint16_t>(params, static_cast<uint16_t>(withRect ? options : options & ~(ETO_OPAQUE | ETO_CLIPPED)));
    if (withRect)
      for (LONG side : {rect->left, rect->top, rect->right, rect->bottom}) Put<int16_t>(params, WmfWord(side));
    metabytes::PutBytes(params, text, count);
    if (count & 1) params.push_back(0);
    if (dx)
      for (UINT i = 0; i < count; ++i) Put<int16_t>(params, WmfWord(dx[i]));
    Record(wmf::kExtTextOut, params);
  }

  bool Select(DeviceContext &, HGDIOBJ handle, const GdiObject &object) override {
    int slot = SlotOf(handle);
    if (slot < 0) {
      std::vector<uint8_t> params;
      uint16_t function;
      if (!Creation(object, function, params)) return false;
      Record(function, params);
      slot = TakeSlot(handle);
    }
    std::vector<uint8_t> params;
    Put<uint16_t>(params, static_cast<uint16_t>(slot));
    Record(object.type == OBJ_PAL ? wmf::kSelectPalette : wmf::kSelectObject, params);
    return true;
  }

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
    if (params.size() & 1) params.push_back(0);
    Record(wmf::kStretchDib, params);
  }

  std::vector<uint8_t> Finish(DeviceContext &) override {
    Record(wmf::kEof, {});
    METAHEADER header{};
    header.mtType = 1;
    header.mtHeaderSize = sizeof(METAHEADER) / 2;
    header.mtVersion = 0x300;
    header.mtSize = static_cast<DWORD>((sizeof header + body_.size()) / 2);
    header.mtNoObjects = static_cast<WORD>(slots_.size());
    header.mtMaxRecord = maxRecord_;
    std::vector<uint8_t> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  void Record(uint16_t function, const std::vector<uint8_t> &params) {
    const DWORD words = static_cast<DWORD>(3 + params.size() / 2);
    Put<uint32_t>(body_, words);
    Put<uint16_t>(body_, function);
    body_.insert(body_.end(), params.begin(), params.end());
    maxRecord_ = std::max(maxRecord_, words);
  }

  // The record that makes an object in the player.
  static bool Creation(const GdiObject &object, uint16_t &function, std::vector<uint8_t> &params) {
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
        const LOGBRUSH &log = static_cast<const BrushObject &>(object).log;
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
        metabytes::PutBytes(params, entries.data(), entries.size() * sizeof(PALETTEENTRY));
        return true;
      }
      default: return false;
    }
  }

  int SlotOf(HGDIOBJ handle) const {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i] == handle) return static_cast<int>(i);
    return -1;
  }
  int TakeSlot(HGDIOBJ handle) {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i]) return slots_[i] = handle, static_cast<int>(i);
    slots_.push_back(handle);
    return static_cast<int>(slots_.size() - 1);
  }

  std::vector<uint8_t> body_;
  std::vector<HGDIOBJ> slots_;
  DWORD maxRecord_ = 0;
};

}  // namespace

std::unique_ptr<MetafileRecorder> NewWmfRecorder() { return std::make_unique<WmfRecorder>(); }
