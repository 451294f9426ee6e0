// The WMF player: each record becomes the GDI call it stands for, made on the
// target DC itself, so the metafile's window origin and extent meet the
// viewport its caller set (a picture played into a rectangle). Objects the
// records create live in a handle table of the header's size and are deleted
// when playback ends. A record that runs past the metafile or its own size,
// or names a slot the table does not have, ends playback with FALSE; records
// this player does not know are skipped.
#include <algorithm>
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

// One record's parameters, read with bounds checks: a read past the record
// marks it bad instead of reading on.
class WmfParams {
 public:
  WmfParams(const uint8_t *params, size_t size) : params_(params), size_(size) {}
  int16_t Word(size_t index) {
    if (index * 2 + 2 > size_) return bad_ = true, 0;
    return Get<int16_t>(params_ + index * 2);
  }
  uint32_t Dword(size_t index) { return static_cast<uint16_t>(Word(index)) | (uint32_t(uint16_t(Word(index + 1))) << 16); }
  const uint8_t *Bytes(size_t wordIndex, size_t count) {
    if (wordIndex * 2 + count > size_) return bad_ = true, nullptr;
    return params_ + wordIndex * 2;
  }
  size_t Size() const { return size_; }
  bool bad() const { return bad_; }

 private:
  const uint8_t *params_;
  size_t size_;
  bool bad_ = false;
};

class WmfPlayback {
 public:
  WmfPlayback(HDC hdc, HGDIOBJ *table, size_t slots) : hdc_(hdc), table_(table), slots_(slots) {}

  // False when the record is malformed.
  bool Play(uint16_t function, WmfParams &p) {
    if (const SimpleRecord *row = SimpleRecordOfWmf(function)) {
      int32_t args[8];
      size_t word = 0;
      for (int i = row->count - 1; i >= 0; --i) {
        if (row->wideMask & (1u << i)) {
          args[i] = static_cast<int32_t>(p.Dword(word));
          word += 2;
        } else {
          args[i] = function == wmf::kSetTextAlign ? static_cast<uint16_t>(p.Word(word)) : p.Word(word);
          word += 1;
        }
      }
      if (p.bad()) return false;
      ApplySimpleCall(hdc_, row->call, args);
      return true;
    }
    switch (function) {
      case wmf::kSetTextCharExtra: SetTextCharacterExtra(hdc_, p.Word(0)); break;
      case wmf::kOffsetWindowOrg: OffsetWindowOrgEx(hdc_, p.Word(1), p.Word(0), nullptr); break;
      case wmf::kOffsetViewportOrg: OffsetViewportOrgEx(hdc_, p.Word(1), p.Word(0), nullptr); break;
      case wmf::kPolyline:
      case wmf::kPolygon: return PlayPoly(function == wmf::kPolygon, p);
      case wmf::kPolyPolygon: return PlayPolyPolygon(p);
      case wmf::kTextOut: return PlayTextOut(p);
      case wmf::kExtTextOut: return PlayExtTextOut(p);
      case wmf::kSelectObject:
      case wmf::kSelectPalette:
      case wmf::kDeleteObject: return PlayObjectUse(function, p);
      case wmf::kCreatePenIndirect: {
        LOGPEN log{static_cast<UINT>(static_cast<uint16_t>(p.Word(0))), POINT{p.Word(1), p.Word(2)}, p.Dword(3)};
        return !p.bad() && Keep(CreatePenIndirect(&log));
      }
      case wmf::kCreateBrushIndirect: {
        LOGBRUSH log{static_cast<UINT>(static_cast<uint16_t>(p.Word(0))), p.Dword(1),
                     static_cast<ULONG_PTR>(static_cast<uint16_t>(p.Word(3)))};
        if (log.lbStyle != BS_SOLID && log.lbStyle != BS_NULL && log.lbStyle != BS_HATCHED) log.lbStyle = BS_NULL;
        return !p.bad() && Keep(CreateBrushIndirect(&log));
      }
      case wmf::kCreateFontIndirect: return PlayCreateFont(p);
      case wmf::kCreatePalette: return PlayCreatePalette(p);
      case wmf::kDibCreatePatternBrush: return PlayPatternBrush(p);
      case wmf::kCreatePatternBrush: {  // from a device bitmap we cannot read back: hollow
        LOGBRUSH hollow{BS_NULL, 0, 0};
        return Keep(CreateBrushIndirect(&hollow));
      }
      case wmf::kCreateRegion: return PlayCreateRegion(p);
      case wmf::kSelectClipRegion: {
        const size_t slot = static_cast<uint16_t>(p.Word(0));
        if (p.bad() || slot >= slots_ || GetObjectType(table_[slot]) != OBJ_REGION) return false;
        SelectLogicalClip(static_cast<HRGN>(table_[slot]));
        return true;
      }
      case wmf::kStretchDib:
      case wmf::kDibStretchBlt:
      case wmf::kDibBitBlt: return PlayDib(p, function);
      case wmf::kSetDibToDev: return PlaySetDibToDevice(p);
      default: break;  // unknown and ignored records (escapes among them)
    }
    return !p.bad();
  }

 private:
  bool PlayPoly(bool polygon, WmfParams &p) {
    const int count = p.Word(0);
    if (count < 0 || p.bad() || static_cast<size_t>(count) * 4 + 2 > p.Size()) return false;
    std::vector<POINT> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) points[i] = POINT{p.Word(1 + 2 * i), p.Word(2 + 2 * i)};
    if (polygon) {
      Polygon(hdc_, points.data(), count);
    } else {
      Polyline(hdc_, points.data(), count);
    }
    return true;
  }

  // The polygon count, each polygon's point count, then all the points.
  bool PlayPolyPolygon(WmfParams &p) {
    const size_t polygons = static_cast<uint16_t>(p.Word(0));
    if (p.bad() || polygons == 0 || (polygons + 1) * 2 > p.Size()) return false;
    std::vector<INT> counts(polygons);
    size_t total = 0;
    for (size_t i = 0; i < polygons; ++i) total += counts[i] = static_cast<uint16_t>(p.Word(1 + i));
    if (total * 4 > p.Size() - (polygons + 1) * 2) return false;
    std::vector<POINT> points(total);
    for (size_t i = 0; i < total; ++i) points[i] = POINT{p.Word(1 + polygons + 2 * i), p.Word(2 + polygons + 2 * i)};
    PolyPolygon(hdc_, points.data(), counts.data(), static_cast<int>(polygons));
    return !p.bad();
  }

  bool PlayTextOut(WmfParams &p) {
    const int count = p.Word(0);
    if (count < 0 || p.bad()) return false;
    const size_t words = (static_cast<size_t>(count) + 1) / 2;
    const uint8_t *text = p.Bytes(1, count);
    const int y = p.Word(1 + words), x = p.Word(2 + words);
    if (p.bad()) return false;
    TextOut(hdc_, x, y, reinterpret_cast<const char *>(text), count);
    return true;
  }

  bool PlayExtTextOut(WmfParams &p) {
    const int y = p.Word(0), x = p.Word(1), count = p.Word(2);
    const UINT options = static_cast<uint16_t>(p.Word(3));
    if (count < 0 || p.bad()) return false;
    size_t word = 4;
    RECT rect{};
    const bool withRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    if (withRect) {
      rect = RECT{p.Word(4), p.Word(5), p.Word(6), p.Word(7)};
      word = 8;
    }
    const size_t textWords = (static_cast<size_t>(count) + 1) / 2;
    const uint8_t *text = p.Bytes(word, count);
    if (p.bad()) return false;
    word += textWords;
    std::vector<INT> dx;
    if (p.Size() >= (word + count) * 2 && count) {
      dx.resize(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) dx[i] = p.Word(word + i);
    }
    ExtTextOut(hdc_, x, y, options, withRect ? &rect : nullptr, reinterpret_cast<const char *>(text),
               static_cast<UINT>(count), dx.empty() ? nullptr : dx.data());
    return !p.bad();
  }

  bool PlayObjectUse(uint16_t function, WmfParams &p) {
    const int slot = static_cast<uint16_t>(p.Word(0));
    if (p.bad() || static_cast<size_t>(slot) >= slots_ || !table_[slot]) return false;
    if (function == wmf::kDeleteObject) {
      DeleteObject(table_[slot]);
      table_[slot] = nullptr;
    } else if (function == wmf::kSelectPalette) {
      SelectPalette(hdc_, static_cast<HPALETTE>(table_[slot]), FALSE);
    } else if (GetObjectType(table_[slot]) == OBJ_REGION) {
      SelectLogicalClip(static_cast<HRGN>(table_[slot]));
    } else {
      SelectObject(hdc_, table_[slot]);
    }
    return true;
  }

  bool PlayCreateFont(WmfParams &p) {
    LOGFONTA log{};
    log.lfHeight = p.Word(0);
    log.lfWidth = p.Word(1);
    log.lfEscapement = p.Word(2);
    log.lfOrientation = p.Word(3);
    log.lfWeight = p.Word(4);
    const uint8_t *bytes = p.Bytes(5, 8);
    if (p.bad()) return false;
    log.lfItalic = bytes[0];
    log.lfUnderline = bytes[1];
    log.lfStrikeOut = bytes[2];
    log.lfCharSet = bytes[3];
    log.lfOutPrecision = bytes[4];
    log.lfClipPrecision = bytes[5];
    log.lfQuality = bytes[6];
    log.lfPitchAndFamily = bytes[7];
    const size_t faceBytes = std::min<size_t>(LF_FACESIZE - 1, p.Size() > 18 ? p.Size() - 18 : 0);
    if (faceBytes) std::memcpy(log.lfFaceName, p.Bytes(9, faceBytes), faceBytes);
    return Keep(CreateFontIndirect(&log));
  }

  bool PlayCreatePalette(WmfParams &p) {
    const int count = static_cast<uint16_t>(p.Word(1));
    const uint8_t *entries = p.Bytes(2, static_cast<size_t>(count) * 4);
    if (p.bad()) return false;
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + static_cast<size_t>(count) * sizeof(PALETTEENTRY));
    auto *log = reinterpret_cast<LOGPALETTE *>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(count);
    std::memcpy(log->palPalEntry, entries, static_cast<size_t>(count) * 4);
    return Keep(CreatePalette(log));
  }

  // A region's scans: each its count of edges, top, bottom, the edges in
  // left and right pairs and the count again. The scans must lie inside the
  // record, which bounds the work a hostile count can ask for.
  bool PlayCreateRegion(WmfParams &p) {
    const size_t scans = static_cast<uint16_t>(p.Word(5));
    if (p.bad()) return false;
    std::vector<RECT> rects;
    size_t word = 11;
    for (size_t scan = 0; scan < scans; ++scan) {
      const size_t edges = static_cast<uint16_t>(p.Word(word));
      const int top = p.Word(word + 1), bottom = p.Word(word + 2);
      if (p.bad() || edges % 2 || (word + 4 + edges) * 2 > p.Size()) return false;
      for (size_t i = 0; i < edges; i += 2) rects.push_back(RECT{p.Word(word + 3 + i), top, p.Word(word + 4 + i), bottom});
      word += 4 + edges;
    }
    auto region = std::make_shared<RegionObject>();
    region->region = Region(rects);
    return Keep(InsertObject(region));
  }

  // A metafile's region is in its logical units: it goes through the
  // target's mapping, as every other coordinate does.
  void SelectLogicalClip(HRGN logical) {
    std::shared_ptr<DeviceContext> dc = FindDC(hdc_);
    std::shared_ptr<RegionObject> source = FindObjectOf<RegionObject>(logical, OBJ_REGION);
    if (!dc || !source) return;
    std::vector<RECT> device;
    const POINT origin = dc->state.surfaceOrigin;
    for (const RECT &r : source->region.Rects()) {
      const POINT a = ToDevice(dc->state, POINT{r.left, r.top}), b = ToDevice(dc->state, POINT{r.right, r.bottom});
      device.push_back(RECT{a.x - origin.x, a.y - origin.y, b.x - origin.x, b.y - origin.y});
    }
    auto region = std::make_shared<RegionObject>();
    region->region = Region(device);
    HRGN handle = static_cast<HRGN>(InsertObject(region));
    SelectClipRgn(hdc_, handle);
    DeleteObject(handle);
  }

  // BS_PATTERN makes a monochrome bitmap of the DIB, which then draws in the
  // DC's text and background colours; any other style keeps its colours.
  bool PlayPatternBrush(WmfParams &p) {
    const UINT style = static_cast<uint16_t>(p.Word(0));
    const UINT usage = static_cast<uint16_t>(p.Word(1));
    if (p.bad() || p.Size() < 4) return false;
    const uint8_t *at = p.Bytes(2, p.Size() - 4);
    if (!at) return false;
    const std::vector<uint8_t> dib(at, at + p.Size() - 4);  // records are only word-aligned
    if (!DibFitsRecord(dib.data(), dib.size(), usage)) return false;
    const auto *info = reinterpret_cast<const BITMAPINFO *>(dib.data());
    HBITMAP bitmap = style == BS_PATTERN ? MonochromeOfDib(hdc_, dib.data(), usage)
                                         : CreateDIBitmap(hdc_, &info->bmiHeader, CBM_INIT,
                                                          dib.data() + DibHeaderBytes(dib.data(), usage), info, usage);
    HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
    if (bitmap) DeleteObject(bitmap);
    if (!brush) {
      LOGBRUSH hollow{BS_NULL, 0, 0};
      brush = CreateBrushIndirect(&hollow);
    }
    return Keep(brush);
  }

  // StretchDIB (with usage), DIBStretchBlt and DIBBitBlt. The two blits
  // also come without a bitmap, one reserved word longer than their fixed
  // part: pattern operations.
  bool PlayDib(WmfParams &p, uint16_t function) {
    const DWORD rop = p.Dword(0);
    const bool withUsage = function == wmf::kStretchDib;
    const bool stretch = function != wmf::kDibBitBlt;
    const size_t fixed = 2 + (withUsage ? 1 : 0) + (stretch ? 8 : 6);  // words before the bitmap
    if (!withUsage && p.Size() == (fixed + 1) * 2) {
      PatBlt(hdc_, p.Word(fixed), p.Word(fixed - 1), p.Word(fixed - 2), p.Word(fixed - 3), rop);
      return !p.bad();
    }
    size_t w = 2;
    const UINT usage = withUsage ? static_cast<uint16_t>(p.Word(w++)) : DIB_RGB_COLORS;
    int srcH = 0, srcW = 0;
    if (stretch) srcH = p.Word(w++), srcW = p.Word(w++);
    const int srcY = p.Word(w++), srcX = p.Word(w++);
    const int dstH = p.Word(w++), dstW = p.Word(w++), dstY = p.Word(w++), dstX = p.Word(w++);
    if (!stretch) srcH = dstH, srcW = dstW;
    if (p.bad() || p.Size() <= fixed * 2) return false;
    const size_t size = p.Size() - fixed * 2;
    const uint8_t *at = p.Bytes(fixed, size);
    if (!at) return false;
    const std::vector<uint8_t> dib(at, at + size);  // records are only word-aligned
    if (!DibFitsRecord(dib.data(), size, usage)) return false;
    StretchDIBits(hdc_, dstX, dstY, dstW, dstH, srcX, srcY, srcW, srcH, dib.data() + DibHeaderBytes(dib.data(), usage),
                  reinterpret_cast<const BITMAPINFO *>(dib.data()), usage, rop);
    return true;
  }

  // SetDIBitsToDevice: usage, the scans given and the first of them, the
  // DIB's part (its corner counting from the bottom left) and the target's
  // corner, then the DIB, copied at its own size. Only whole DIBs are
  // played; a record holding a band of scans is skipped.
  bool PlaySetDibToDevice(WmfParams &p) {
    const UINT usage = static_cast<uint16_t>(p.Word(0));
    const int scans = static_cast<uint16_t>(p.Word(1)), first = static_cast<uint16_t>(p.Word(2));
    const int srcY = p.Word(3), srcX = p.Word(4), height = p.Word(5), width = p.Word(6);
    const int dstY = p.Word(7), dstX = p.Word(8);
    constexpr size_t kFixed = 9;
    if (p.bad() || p.Size() <= kFixed * 2) return false;
    const size_t size = p.Size() - kFixed * 2;
    const uint8_t *at = p.Bytes(kFixed, size);
    if (!at) return false;
    const std::vector<uint8_t> dib(at, at + size);
    if (!DibFitsRecord(dib.data(), size, usage)) return false;
    const auto *info = reinterpret_cast<const BITMAPINFO *>(dib.data());
    if (first != 0 || scans < std::llabs(int64_t{info->bmiHeader.biHeight})) return true;
    StretchDIBits(hdc_, dstX, dstY, width, height, srcX, srcY, width, height, dib.data() + DibHeaderBytes(dib.data(), usage),
                  info, usage, SRCCOPY);
    return true;
  }

  // A new object goes to the lowest free slot; with none free the metafile
  // lied about its object count.
  bool Keep(HGDIOBJ object) {
    if (!object) return true;  // a creation the layer refused: nothing to track
    for (size_t i = 0; i < slots_; ++i)
      if (!table_[i]) return table_[i] = object, true;
    DeleteObject(object);
    return false;
  }

  HDC hdc_;
  HGDIOBJ *table_;
  size_t slots_;
};

// Walks the records after the header; `each` gets the record's offset and
// size in bytes and answers whether to go on.
template <class Each>
bool WalkWmf(const std::vector<uint8_t> &bytes, Each each) {
  size_t at = static_cast<size_t>(Get<uint16_t>(bytes.data() + 2)) * 2;
  while (at + 6 <= bytes.size()) {
    const uint64_t size = static_cast<uint64_t>(Get<uint32_t>(bytes.data() + at)) * 2;
    if (size < 6 || size > bytes.size() - at) return false;
    if (Get<uint16_t>(bytes.data() + at + 4) == wmf::kEof) return true;
    if (!each(at, static_cast<size_t>(size))) return false;
    at += static_cast<size_t>(size);
  }
  return false;  // no end record: the metafile was cut short
}

// The header's object count; a metafile claiming more than a WMF can index
// (16-bit slots) is cut to that.
size_t ObjectSlots(const std::vector<uint8_t> &bytes) { return Get<uint16_t>(bytes.data() + 10); }

void DeleteTable(std::vector<HGDIOBJ> &table) {
  for (HGDIOBJ object : table)
    if (object) DeleteObject(object);
}

}  // namespace

// ---- PlayMetaFile ----
// The DC's state is saved around playback, and the objects the records made
// are deleted after it.
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> object = FindMetafile(metafile, OBJ_METAFILE);
  if (!object || !FindDC(hdc)) return FALSE;
  std::vector<HGDIOBJ> table(ObjectSlots(object->bytes), nullptr);
  WmfPlayback playback(hdc, table.data(), table.size());
  const int level = SaveDC(hdc);
  const bool played = WalkWmf(object->bytes, [&](size_t at, size_t size) {
    WmfParams params(object->bytes.data() + at + 6, size - 6);
    return playback.Play(Get<uint16_t>(object->bytes.data() + at + 4), params);
  });
  RestoreDC(hdc, level);
  DeleteTable(table);
  return played;
}

// ---- EnumMetaFile ----
// The callback sees every record, unknown ones included, with the handle
// table it may pass to PlayMetaFileRecord; a zero answer stops the walk.
BOOL EnumMetaFile(HDC hdc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data) {
  RequireDrawingThread();
  std::shared_ptr<MetafileObject> object = FindMetafile(metafile, OBJ_METAFILE);
  if (!object || !proc) return FALSE;
  std::vector<HGDIOBJ> table(std::max<size_t>(1, ObjectSlots(object->bytes)), nullptr);
  const int objects = static_cast<int>(ObjectSlots(object->bytes));
  const int level = hdc ? SaveDC(hdc) : 0;
  bool stopped = false;
  const bool walked = WalkWmf(object->bytes, [&](size_t at, size_t) {
    auto *record = reinterpret_cast<METARECORD *>(object->bytes.data() + at);
    if (proc(hdc, reinterpret_cast<HANDLETABLE *>(table.data()), record, objects, data)) return true;
    stopped = true;
    return false;
  });
  if (level) RestoreDC(hdc, level);
  DeleteTable(table);
  return walked && !stopped;
}

// ---- PlayMetaFileRecord ----
// `record` must lie inside a metafile being enumerated: its size is trusted
// only up to the 64 KB words a record of ours can span.
BOOL PlayMetaFileRecord(HDC hdc, HANDLETABLE *table, METARECORD *record, UINT objects) {
  RequireDrawingThread();
  if (!record || !table || record->rdSize < 3) return FALSE;
  WmfParams params(reinterpret_cast<const uint8_t *>(record) + 6, static_cast<size_t>(record->rdSize) * 2 - 6);
  WmfPlayback playback(hdc, table->objectHandle, objects);
  return playback.Play(record->rdFunction, params);
}
