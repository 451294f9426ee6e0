// Font enumeration: every face of the face map and the three Liberation
// names, all reported as TrueType. Without a face the callback sees each face
// once (its regular style); with one it sees that face's four styles.
#include <cstring>
#include <strings.h>

#include "platform/win32/gdi/font/face_map.h"
#include "platform/win32/gdi/font/font_instance.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"

namespace {

constexpr LONG kEnumHeight = -16;  // the metrics reported: 12 points at 96 dpi

const char *const kStyles[] = {"Regular", "Bold", "Italic", "Bold Italic"};

// Calls back for one style of a face; false when the callback stops.
bool Report(const MappedFace &face, int style, BYTE charSet, FONTENUMPROCA proc, LPARAM data, bool &stopped,
            int &last) {
  ENUMLOGFONTA elf{};
  LOGFONTA &log = elf.elfLogFont;
  log.lfHeight = kEnumHeight;
  log.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
  log.lfItalic = (style & 2) ? 1 : 0;
  log.lfCharSet = charSet == DEFAULT_CHARSET ? ANSI_CHARSET : charSet;
  log.lfOutPrecision = OUT_TT_PRECIS;
  log.lfQuality = PROOF_QUALITY;
  std::strncpy(log.lfFaceName, face.name, LF_FACESIZE - 1);
  std::shared_ptr<const FontInstance> font = RealizeFont(log, kEnumHeight);
  if (!font) return false;
  log.lfPitchAndFamily = static_cast<BYTE>((face.family == FontFamily::Mono ? FIXED_PITCH : VARIABLE_PITCH) |
                                           (font->TextMetrics().tmPitchAndFamily & 0xF0));
  std::snprintf(reinterpret_cast<char *>(elf.elfFullName), LF_FULLFACESIZE, "%s%s%s", face.name,
                style ? " " : "", style ? kStyles[style] : "");
  std::snprintf(reinterpret_cast<char *>(elf.elfStyle), LF_FACESIZE, "%s", kStyles[style]);
  NEWTEXTMETRICA ntm{};
  TEXTMETRICA tm = font->TextMetrics();
  std::memcpy(&ntm, &tm, sizeof tm);
  ntm.ntmSizeEM = 2048;
  ntm.ntmCellHeight = static_cast<UINT>(tm.tmHeight);
  ntm.ntmAvgWidth = static_cast<UINT>(tm.tmAveCharWidth);
  last = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICA *>(&ntm), TRUETYPE_FONTTYPE, data);
  stopped = last == 0;
  return true;
}

}  // namespace

// ---- EnumFontFamiliesEx ----
// The LOGFONT names the face (empty for all) and the charset
// (DEFAULT_CHARSET for any); every face offers ANSI and OEM.
int EnumFontFamiliesEx(HDC hdc, const LOGFONTA *filter, FONTENUMPROCA proc, LPARAM data, DWORD) {
  RequireDrawingThread();
  if (!FindDC(hdc) || !filter || !proc) return 0;
  BYTE charSet = filter->lfCharSet;
  if (charSet != DEFAULT_CHARSET && charSet != ANSI_CHARSET && charSet != OEM_CHARSET) return 1;
  int last = 1;
  bool stopped = false;
  bool all = filter->lfFaceName[0] == '\0';
  for (const MappedFace &face : MappedFaces()) {
    if (!all && strncasecmp(face.name, filter->lfFaceName, LF_FACESIZE) != 0) continue;
    for (int style = 0; style < (all ? 1 : 4) && !stopped; ++style)
      if (!Report(face, style, charSet, proc, data, stopped, last)) return 0;
    if (stopped) break;
  }
  return last;
}

// ---- EnumFontFamilies ----
int EnumFontFamilies(HDC hdc, LPCSTR family, FONTENUMPROCA proc, LPARAM data) {
  RequireDrawingThread();
  LOGFONTA filter{};
  filter.lfCharSet = DEFAULT_CHARSET;
  if (family) std::strncpy(filter.lfFaceName, family, LF_FACESIZE - 1);
  return EnumFontFamiliesEx(hdc, &filter, proc, data, 0);
}
