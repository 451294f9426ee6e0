// The shared default fonts, measured for the screen's resolution.
#include "foundation/default_fonts.h"

#include <array>
#include <string>

#include "foundation/res_string.h"
#include "platform/win32/gdi/gdi.h"

namespace {

constexpr UINT kIdDefaultFace = 31215;
constexpr int kDefaultPointSize = 10;
constexpr int kFontKinds = 4;

HFONT MakeDefaultFont(int kind) {
  const std::string face = LoadResourceText(kIdDefaultFace, LF_FACESIZE - 1);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // A negative height asks for the character height without internal leading. At 96 dots per inch,
  // -(960 + 36) / 72 gives -13.
  const int height = -(kDefaultPointSize * GetDeviceCaps(screen, LOGPIXELSY) + 36) / 72;  // points, rounded
  DeleteDC(screen);
  const bool italic = kind == 1 || kind == 2;
  return CreateFont(height, 0, 0, 0, FW_NORMAL, italic, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

}  // namespace

// The handles are shared, so a caller must not delete one: the table would go on handing it out. A
// font that could not be made stays null and is tried again on the next call.
HFONT GetDefaultFont(int kind) {
  static std::array<HFONT, kFontKinds> fonts{};
  if (kind < 0 || kind >= kFontKinds) return nullptr;
  if (!fonts[kind]) fonts[kind] = MakeDefaultFont(kind);
  return fonts[kind];
}
