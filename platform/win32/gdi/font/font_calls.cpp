// Creating fonts and asking about them: CreateFont(Indirect), the text
// metrics, extents and character widths (in the DC's logical units), the face
// name, and the text attributes of a DC.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/win32/gdi/font/font_instance.h"
#include "platform/win32/gdi/font/text_layout.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/metafile/recorder.h"
#include "platform/win32/gdi/print/printer_device.h"

namespace {

// A DC and its realized font, held together for one call. The font is set only when the DC was
// found, so callers test the font alone before using either.
struct Measured {
  std::shared_ptr<DeviceContext> dc;
  std::shared_ptr<const FontInstance> font;
};

// The font is asked for afresh on each call, so a change of font or mapping between two calls
// shows in the next measurement.
Measured Measure(HDC hdc) {
  Measured m;
  m.dc = FindDC(hdc);
  if (m.dc) m.font = DcFont(*m.dc);
  return m;
}

}  // namespace

// ---- CreateFontIndirect ----
HFONT CreateFontIndirect(const LOGFONTA *log) {
  RequireDrawingThread();
  if (!log) return nullptr;
  auto font = std::make_shared<FontObject>();
  font->log = *log;
  // The caller's array may be full with no terminator; forcing one holds the name to LF_FACESIZE -
  // 1 characters.
  font->log.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(InsertObject(font));
}

// ---- CreateFont ----
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face) {
  RequireDrawingThread();
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  log.lfItalic = static_cast<BYTE>(italic);
  log.lfUnderline = static_cast<BYTE>(underline);
  log.lfStrikeOut = static_cast<BYTE>(strikeOut);
  log.lfCharSet = static_cast<BYTE>(charSet);
  log.lfOutPrecision = static_cast<BYTE>(outPrecision);
  log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  log.lfQuality = static_cast<BYTE>(quality);
  log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // The zeroed LOGFONT supplies the terminator after a cut name. A null face leaves the name
  // empty, so the family comes from pitchAndFamily.
  if (face) std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&log);
}

// ---- GetTextMetrics ----
BOOL GetTextMetrics(HDC hdc, TEXTMETRICA *tm) {
  RequireDrawingThread();
  Measured m = Measure(hdc);
  if (!m.font || !tm) return FALSE;
  *tm = m.font->TextMetrics();
  const DcState &s = m.dc->state;
  // The metrics arrive in device pixels and are rewritten in place. With a window extent of 100
  // over a viewport extent of 200, 20 pixels become 10 units; a flipped axis still gives positive
  // sizes.
  for (LONG *height : {&tm->tmHeight, &tm->tmAscent, &tm->tmDescent, &tm->tmInternalLeading, &tm->tmExternalLeading})
    *height = HeightToLogical(s, *height);
  for (LONG *width : {&tm->tmAveCharWidth, &tm->tmMaxCharWidth}) *width = WidthToLogical(s, *width);
  return TRUE;
}

// ---- GetTextExtentPoint32 ----
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  RequireDrawingThread();
  Measured m = Measure(hdc);
  // Null text is accepted with a count of 0, and the height is still the font's own.
  if (!m.font || !size || count < 0 || (!text && count)) return FALSE;
  // Summed wide: a huge font's long run must not wrap round.
  long long width = 0;
  // Device advances are summed first and converted once, so rounding does not build up. At two
  // pixels to a unit, ten advances of 5 make 50 pixels and 25 units; converted one by one, each
  // 2.5 would round and the total would be 20 or 30.
  for (LONG advance : DeviceAdvances(*m.dc, *m.font, text, count)) width += advance;
  size->cx = WidthToLogical(m.dc->state, static_cast<LONG>(std::clamp<long long>(width, INT_MIN, INT_MAX)));
  size->cy = HeightToLogical(m.dc->state, m.font->metrics.height);
  return TRUE;
}

// ---- GetTextExtentPoint ----
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  RequireDrawingThread();
  return GetTextExtentPoint32(hdc, text, count, size);
}

// ---- GetCharWidth ----
// The advances of the characters first to last, without the character extra.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT widths) {
  RequireDrawingThread();
  Measured m = Measure(hdc);
  // The advance table has one entry per byte value, hence the limit of 255. The caller's array
  // needs last - first + 1 entries: 65 to 67 fills widths[0] to widths[2].
  if (!m.font || !widths || first > last || last > 255) return FALSE;
  for (UINT c = first; c <= last; ++c) widths[c - first] = WidthToLogical(m.dc->state, m.font->advances[c]);
  return TRUE;
}

// ---- GetCharWidth32 ----
BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT widths) {
  RequireDrawingThread();
  return GetCharWidth(hdc, first, last, widths);
}

// ---- GetTextFace ----
// The face name the font asked for, as it asked for it; on a printer with
// the stock device font, the printer's own face.
int GetTextFace(HDC hdc, int count, LPSTR face) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc || !dc->state.font.object) return 0;
  // Kept as a local copy because name may point into it until the memcpy below. The blank LOGFONT
  // has an empty name, which selects the DC's own font instead.
  const LOGFONTA printerFont = UsesPrinterDeviceFont(*dc) ? PrinterDeviceFont(*dc->printer) : LOGFONTA{};
  const char *name = printerFont.lfFaceName[0] ? printerFont.lfFaceName : dc->state.font.object->log.lfFaceName;
  int length = static_cast<int>(strnlen(name, LF_FACESIZE));
  // A null buffer asks for the size needed, terminator included, whatever count is; a copy returns
  // the length without it. For "Arial" the query gives 6, a count of 10 gives 5, and a count of 4
  // stores "Ari" and gives 3.
  if (!face) return length + 1;
  if (count <= 0) return 0;
  int copied = std::min(length, count - 1);
  std::memcpy(face, name, copied);
  face[copied] = '\0';
  return copied;
}

// ---- SetTextAlign, GetTextAlign ----
UINT SetTextAlign(HDC hdc, UINT align) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  // Zero cannot signal failure here, since it is a valid alignment (TA_LEFT with TA_TOP).
  if (!dc) return GDI_ERROR;
  // Recorded before the state changes, so the recorder is handed the DC with its previous
  // alignment. The state is updated while recording too, which keeps GetTextAlign right.
  if (dc->recorder) dc->recorder->Call(*dc, MetaCall::SetTextAlign, {static_cast<int32_t>(align)});
  UINT previous = dc->state.textAlign;
  dc->state.textAlign = align;
  return previous;
}
UINT GetTextAlign(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  return dc ? dc->state.textAlign : GDI_ERROR;
}

// ---- SetTextCharacterExtra, GetTextCharacterExtra ----
int SetTextCharacterExtra(HDC hdc, int extra) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  // The smallest int marks failure, because 0 is an ordinary previous extra.
  if (!dc) return static_cast<int>(0x80000000);
  int previous = dc->state.charExtra;
  dc->state.charExtra = extra;
  return previous;
}
int GetTextCharacterExtra(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  return dc ? dc->state.charExtra : static_cast<int>(0x80000000);
}

// ---- SetTextJustification ----
// The extra goes to the next text's break characters; 0 breaks clears it.
BOOL SetTextJustification(HDC hdc, int extra, int breaks) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc) return FALSE;
  // Both fields are reset together when breaks is zero or negative, so no old extra outlives its
  // count: (10, 3) stores 10 and 3, (10, 0) stores 0 and 0. The extra is stored as the total, not
  // divided here.
  dc->state.breakExtra = breaks > 0 ? extra : 0;
  dc->state.breakCount = breaks > 0 ? breaks : 0;
  return TRUE;
}
