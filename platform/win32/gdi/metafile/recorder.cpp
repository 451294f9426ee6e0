// The pieces both metafile formats share: the table of simple calls, playing
// one of them on a DC, finding a DC's recorder, and the list of open
// recorders that must hear when an object they wrote is deleted.
#include "platform/win32/gdi/metafile/recorder.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/record_codes.h"

namespace {

// Maps the simple drawing calls to their WMF and EMF record codes and back, replays one on a DC,
// and turns surface pixels into DIB blocks a record can hold. A player looks up a row by the code
// it read, unpacks the arguments the row describes and passes the row's call to ApplySimpleCall.
// Separately, a process-wide list of open recorders lets the deletion of one GDI object reach each
// of them. A recorder has to be on that list while it is open and off it before it is destroyed.
constexpr SimpleRecord kSimpleRecords[] = {
    {MetaCall::SaveDC, wmf::kSaveDC, emr::kSaveDC, 0, 0, false},
    {MetaCall::RestoreDC, wmf::kRestoreDC, emr::kRestoreDC, 1, 0, false},
    {MetaCall::SetMapMode, wmf::kSetMapMode, emr::kSetMapMode, 1, 0, false},
    {MetaCall::SetWindowOrg, wmf::kSetWindowOrg, emr::kSetWindowOrgEx, 2, 0, false},
    {MetaCall::SetWindowExt, wmf::kSetWindowExt, emr::kSetWindowExtEx, 2, 0, false},
    {MetaCall::SetViewportOrg, wmf::kSetViewportOrg, emr::kSetViewportOrgEx, 2, 0, false},
    {MetaCall::SetViewportExt, wmf::kSetViewportExt, emr::kSetViewportExtEx, 2, 0, false},
    {MetaCall::SetBkMode, wmf::kSetBkMode, emr::kSetBkMode, 1, 0, false},
    {MetaCall::SetBkColor, wmf::kSetBkColor, emr::kSetBkColor, 1, 1, false},
    {MetaCall::SetTextColor, wmf::kSetTextColor, emr::kSetTextColor, 1, 1, false},
    {MetaCall::SetTextAlign, wmf::kSetTextAlign, emr::kSetTextAlign, 1, 0, false},
    {MetaCall::SetROP2, wmf::kSetRop2, emr::kSetRop2, 1, 0, false},
    {MetaCall::SetPolyFillMode, wmf::kSetPolyFillMode, emr::kSetPolyFillMode, 1, 0, false},
    {MetaCall::SetStretchBltMode, wmf::kSetStretchBltMode, emr::kSetStretchBltMode, 1, 0, false},
    {MetaCall::MoveTo, wmf::kMoveTo, emr::kMoveToEx, 2, 0, false},
    {MetaCall::LineTo, wmf::kLineTo, emr::kLineTo, 2, 0, false},
    {MetaCall::Rectangle, wmf::kRectangle, emr::kRectangle, 4, 0, true},
    {MetaCall::RoundRect, wmf::kRoundRect, emr::kRoundRect, 6, 0, true},
    {MetaCall::Ellipse, wmf::kEllipse, emr::kEllipse, 4, 0, true},
    {MetaCall::Arc, wmf::kArc, emr::kArc, 8, 0, true},
    {MetaCall::Pie, wmf::kPie, emr::kPie, 8, 0, true},
    {MetaCall::Chord, wmf::kChord, emr::kChord, 8, 0, true},
    {MetaCall::SetPixel, wmf::kSetPixel, emr::kSetPixelV, 3, 0b100, false},
    {MetaCall::IntersectClipRect, wmf::kIntersectClipRect, emr::kIntersectClipRect, 4, 0, false},
    {MetaCall::ExcludeClipRect, wmf::kExcludeClipRect, emr::kExcludeClipRect, 4, 0, false},
    {MetaCall::PatBlt, wmf::kPatBlt, 0, 5, 0b10000, false},
    {MetaCall::RealizePalette, wmf::kRealizePalette, emr::kRealizePalette, 0, 0, false},
};

// Holds plain pointers and owns none of them. The list is built on first use, so it does not
// depend on the initialisation order of other statics.
std::vector<MetafileRecorder *> &LiveRecorders() {
  static std::vector<MetafileRecorder *> live;
  return live;
}

}  // namespace

MetafileRecorder::~MetafileRecorder() = default;

// Indexes by the enum's value without a search or check, so the rows must stay in MetaCall's
// order; a call inserted in one place only would shift every later lookup.
const SimpleRecord &SimpleRecordOf(MetaCall call) { return kSimpleRecords[static_cast<size_t>(call)]; }

// The WMF player reads a found row's arguments last to first, taking two words where wideMask has
// the argument's bit. SetPixel's 0b100 makes a[2], the colour, 32 bits wide; PatBlt's 0b10000 does
// so for a[4], the raster operation.
const SimpleRecord *SimpleRecordOfWmf(uint16_t function) {
  for (const SimpleRecord &row : kSimpleRecords)
    if (row.wmf == function) return &row;
  return nullptr;
}

// A zero code marks a call with no simple EMF record, as in PatBlt's row, so a record of type 0
// must not match it.
const SimpleRecord *SimpleRecordOfEmf(uint32_t type) {
  for (const SimpleRecord &row : kSimpleRecords)
    if (row.emf && row.emf == type) return &row;
  return nullptr;
}

// The caller supplies at least as many values as the call's row counts: up to eight, for Arc, Pie
// and Chord. The GDI functions signal failure in different ways, and each case reduces its own to
// TRUE or FALSE.
BOOL ApplySimpleCall(HDC hdc, MetaCall call, const int32_t *a) {
  switch (call) {
    case MetaCall::SaveDC: return SaveDC(hdc) != 0;
    case MetaCall::RestoreDC: return RestoreDC(hdc, a[0]);
    case MetaCall::SetMapMode: return SetMapMode(hdc, a[0]) != 0;
    case MetaCall::SetWindowOrg: return SetWindowOrgEx(hdc, a[0], a[1], nullptr);
    case MetaCall::SetWindowExt: return SetWindowExtEx(hdc, a[0], a[1], nullptr);
    case MetaCall::SetViewportOrg: return SetViewportOrgEx(hdc, a[0], a[1], nullptr);
    case MetaCall::SetViewportExt: return SetViewportExtEx(hdc, a[0], a[1], nullptr);
    case MetaCall::SetBkMode: return SetBkMode(hdc, a[0]) != 0;
    // The result is the previous colour, and black is 0, so a test against zero would take a
    // change from black for a failure.
    case MetaCall::SetBkColor: return SetBkColor(hdc, static_cast<COLORREF>(a[0])) != CLR_INVALID;
    case MetaCall::SetTextColor: return SetTextColor(hdc, static_cast<COLORREF>(a[0])) != CLR_INVALID;
    // The previous alignment can be 0 (left and top), which is a success too.
    case MetaCall::SetTextAlign: return SetTextAlign(hdc, static_cast<UINT>(a[0])) != GDI_ERROR;
    case MetaCall::SetROP2: return SetROP2(hdc, a[0]) != 0;
    case MetaCall::SetPolyFillMode: return SetPolyFillMode(hdc, a[0]) != 0;
    case MetaCall::SetStretchBltMode: return SetStretchBltMode(hdc, a[0]) != 0;
    case MetaCall::MoveTo: return MoveToEx(hdc, a[0], a[1], nullptr);
    case MetaCall::LineTo: return LineTo(hdc, a[0], a[1]);
    case MetaCall::Rectangle: return Rectangle(hdc, a[0], a[1], a[2], a[3]);
    case MetaCall::RoundRect: return RoundRect(hdc, a[0], a[1], a[2], a[3], a[4], a[5]);
    case MetaCall::Ellipse: return Ellipse(hdc, a[0], a[1], a[2], a[3]);
    case MetaCall::Arc: return Arc(hdc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case MetaCall::Pie: return Pie(hdc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case MetaCall::Chord: return Chord(hdc, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case MetaCall::SetPixel: return SetPixel(hdc, a[0], a[1], static_cast<COLORREF>(a[2])) != CLR_INVALID;
    // An empty resulting clip is NULLREGION, not ERROR, and counts as success.
    case MetaCall::IntersectClipRect: return IntersectClipRect(hdc, a[0], a[1], a[2], a[3]) != ERROR;
    case MetaCall::ExcludeClipRect: return ExcludeClipRect(hdc, a[0], a[1], a[2], a[3]) != ERROR;
    case MetaCall::PatBlt: return PatBlt(hdc, a[0], a[1], a[2], a[3], static_cast<DWORD>(a[4]));
    // The result counts remapped palette entries, and zero of them is no failure.
    case MetaCall::RealizePalette: RealizePalette(hdc); return TRUE;
  }
  return FALSE;
}

// The pointer is borrowed from the DC and must not be kept beyond the life of the DC's recorder.
MetafileRecorder *RecorderOf(HDC hdc) {
  std::shared_ptr<GdiObject> object = FindObject(hdc);
  // The type has to be settled before the static_cast below, which checks nothing itself.
  if (!object || (object->type != OBJ_METADC && object->type != OBJ_ENHMETADC && object->type != OBJ_DC)) return nullptr;
  return static_cast<DeviceContext &>(*object).recorder.get();
}

// Forget must not add or remove recorders, since that would invalidate this loop's iterators.
void ForgetInEveryRecorder(HGDIOBJ handle) {
  for (MetafileRecorder *recorder : LiveRecorders()) recorder->Forget(handle);
}

void AddLiveRecorder(MetafileRecorder *recorder) { LiveRecorders().push_back(recorder); }

void RemoveLiveRecorder(MetafileRecorder *recorder) {
  auto &live = LiveRecorders();
  // Drops every entry equal to the pointer; one that was not listed changes nothing.
  live.erase(std::remove(live.begin(), live.end(), recorder), live.end());
}

// The box is in surface pixels, right and bottom exclusive. On false, `out` is left as it was.
bool CaptureDib(DeviceContext &source, const RECT &box, CapturedDib &out) {
  Surface *surface = source.Target();
  const int width = box.right - box.left, height = box.bottom - box.top;
  // The limit keeps the size within a DWORD: 16384 * 16384 * 4 is 2^30 bytes.
  if (!surface || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(width) * height * 4;
  out.info.resize(sizeof header);
  std::memcpy(out.info.data(), &header, sizeof header);
  out.bits.assign(header.biSizeImage, 0);
  for (int row = 0; row < height; ++row) {
    // With top 10 and bottom 13, row 0 reads y 12 and row 2 reads y 10.
    const int y = box.bottom - 1 - row;  // bottom-up
    uint8_t *line = out.bits.data() + static_cast<size_t>(row) * width * 4;
    for (int x = 0; x < width; ++x) {
      const int sx = box.left + x;
      // The box may hang over the surface's edges; pixels out there are recorded as white.
      const uint32_t pixel =
          sx >= 0 && y >= 0 && sx < surface->width() && y < surface->height() ? surface->Get(sx, y) : kWhitePixel;
      std::memcpy(line + x * 4, &pixel, 4);
    }
  }
  return true;
}

CapturedDib PatternDib(const Surface &pattern) {
  const int width = pattern.width(), height = pattern.height();
  const int bitCount = pattern.mono() ? 1 : 32;
  // DIB rows are padded to 32 bits: a monochrome width of 10 gives 4 bytes, 33 gives 8.
  const size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitCount);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(stride * height);
  // Must agree with the two colours stored after the header, because readers use it to find where
  // the bits start.
  header.biClrUsed = pattern.mono() ? 2 : 0;
  CapturedDib out;
  metabytes::PutBytes(out.info, &header, sizeof header);
  if (pattern.mono()) {
    const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    metabytes::PutBytes(out.info, colours, sizeof colours);
  }
  // The zeros matter for monochrome rows, where only set bits are written, and for their padding.
  out.bits.assign(header.biSizeImage, 0);
  for (int row = 0; row < height; ++row) {
    uint8_t *line = out.bits.data() + static_cast<size_t>(row) * stride;
    const int y = height - 1 - row;  // bottom-up
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = pattern.Get(x, y);
      if (pattern.mono()) {
        // The leftmost pixel is the byte's high bit: x = 10 sets 0x20 in byte 1.
        if (pixel) line[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      } else {
        std::memcpy(line + 4 * x, &pixel, 4);
      }
    }
  }
  return out;
}
