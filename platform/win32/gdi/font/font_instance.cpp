// Realizing fonts: picking the pinned face for a LOGFONT, computing its
// metrics and the advance of each byte through the code page of its charset
// (1252, or 437 for the OEM charset; the double-byte charsets are drawn as
// 1252 and still report what they asked for). A LOGFONT width is the average
// character width asked for: the glyphs are scaled across to it, as printers'
// fixed pitches need.
#include "platform/win32/gdi/font/font_instance.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/langdrv/code_page.h"
#include "platform/win32/gdi/cairo_entries.h"
#include "platform/win32/gdi/font/face_map.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/print/printer_device.h"

namespace {

using FontKey = std::tuple<LONG, LONG, std::string>;  // device height and width, LOGFONT bytes

std::mutex cacheMutex;

// Differs from Windows: a requested character width is held to 65,536
// device pixels, wider than any page; larger ones come only from damaged
// mappings or metafiles, and their sums would overflow every extent.
constexpr long kWidestRequestedCharacter = 1L << 16;

// A LOGFONT width in device pixels: 0 keeps the face's proportions; any
// other width, of either sign, asks for at least one pixel.
LONG RequestedDeviceCharacterWidth(const DcState &state, LONG width) {
  if (!width) return 0;
  const long logical = std::min<long>(std::labs(static_cast<long>(width)), INT_MAX);
  const long device = std::labs(MulDivRound(logical, state.viewportExt.cx, state.windowExt.cx));
  return static_cast<LONG>(std::clamp(device, 1L, kWidestRequestedCharacter));
}

}  // namespace

cairo_font_face_t *FontInstance::CairoFace() const {
  // One cairo face per FreeType face, shared by every size and style realized over it.
  static std::mutex facesMutex;
  static std::map<FT_Face, cairo_font_face_t *> faces;
  std::lock_guard<std::mutex> lock(facesMutex);
  cairo_font_face_t *&cairoFace = faces[face];
  if (!cairoFace) cairoFace = cairo::cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
  return cairoFace;
}

TEXTMETRICA FontInstance::TextMetrics() const {
  TEXTMETRICA tm{};
  tm.tmHeight = metrics.height;
  tm.tmAscent = metrics.ascent;
  tm.tmDescent = metrics.descent;
  tm.tmInternalLeading = metrics.internalLeading;
  tm.tmExternalLeading = metrics.externalLeading;
  tm.tmAveCharWidth = metrics.averageWidth;
  tm.tmMaxCharWidth = metrics.maximumWidth;
  tm.tmWeight = log.lfWeight ? log.lfWeight : FW_NORMAL;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = log.lfItalic ? 1 : 0;
  tm.tmUnderlined = log.lfUnderline ? 1 : 0;
  tm.tmStruckOut = log.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH set means a variable pitch, as it always has.
  BYTE familyBits = family == FontFamily::Serif ? FF_ROMAN : family == FontFamily::Mono ? FF_MODERN : FF_SWISS;
  tm.tmPitchAndFamily = static_cast<BYTE>(familyBits | TMPF_TRUETYPE | TMPF_VECTOR |
                                          (family == FontFamily::Mono ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : log.lfCharSet;
  return tm;
}

std::shared_ptr<const FontInstance> RealizeFont(const LOGFONTA &log, LONG deviceHeight, LONG deviceWidth) {
  FontFamily family = FamilyFor(log);
  bool bold = log.lfWeight >= FW_SEMIBOLD, italic = log.lfItalic != 0;
  FontKey key{deviceHeight, deviceWidth, std::string(reinterpret_cast<const char *>(&log), sizeof log)};
  std::lock_guard<std::mutex> lock(cacheMutex);
  static std::map<FontKey, std::shared_ptr<const FontInstance>> cache;
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  FT_Face face = MatchFace(family, bold, italic);
  if (!face) return nullptr;
  auto font = std::make_shared<FontInstance>();
  font->log = log;
  font->family = family;
  font->face = face;
  font->metrics = ComputeMetrics(face, deviceHeight, deviceWidth);
  const CodePage *page = CodePage::Find(log.lfCharSet == OEM_CHARSET ? "DOS437" : "WIN1252");
  for (int byte = 0; byte < 256; ++byte) {
    char16_t c = page ? page->ToUnicode(static_cast<uint8_t>(byte)) : static_cast<char16_t>(byte);
    unsigned glyph = c == CodePage::kUndefined ? 0 : FT_Get_Char_Index(face, c);
    font->glyphs[byte] = glyph;
    font->advances[byte] = GlyphAdvance(face, glyph, font->metrics.ppemX);
  }
  cache[key] = font;
  return font;
}

std::shared_ptr<const FontInstance> DcFont(DeviceContext &dc) {
  const FontObject *font = dc.state.font.object.get();
  if (!font) return nullptr;
  if (UsesPrinterDeviceFont(dc)) {
    const LOGFONTA log = PrinterDeviceFont(*dc.printer);
    return RealizeFont(log, log.lfHeight);
  }
  return RealizeFont(font->log, HeightToDevice(dc.state, font->log.lfHeight),
                     RequestedDeviceCharacterWidth(dc.state, font->log.lfWidth));
}

LONG WidthToLogical(const DcState &s, LONG device) {
  return std::labs(MulDivRound(device, s.windowExt.cx, s.viewportExt.cx));
}

LONG HeightToLogical(const DcState &s, LONG device) {
  return std::labs(MulDivRound(device, s.windowExt.cy, s.viewportExt.cy));
}
