// velmo-fontinfo: the metrics the drawing layer reports for a face and a
// LOGFONT height on the 96-dpi screen, as forms and served pages will lay text
// out with them. Usage: velmo-fontinfo FACE HEIGHT [WEIGHT [ITALIC]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/gdi/font/font_instance.h"
#include "platform/win32/gdi/gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

int main(int argc, char **argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: velmo-fontinfo FACE HEIGHT [WEIGHT [ITALIC]]\n");
    return 2;
  }
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  HFONT font = CreateFont(std::atoi(argv[2]), 0, 0, 0, argc > 3 ? std::atoi(argv[3]) : FW_NORMAL,
                          argc > 4 ? std::atoi(argv[4]) : 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, 0, 0, 0, argv[1]);
  SelectObject(dc, font);
  TEXTMETRICA tm;
  if (!GetTextMetrics(dc, &tm)) {
    std::fprintf(stderr, "velmo-fontinfo: %s\n",
                 FontSetProblem().empty() ? "the font cannot be made" : FontSetProblem().c_str());
    return 1;
  }
  LOGFONTA log;
  GetObject(font, sizeof log, &log);
  std::shared_ptr<const FontInstance> realized = RealizeFont(log, log.lfHeight);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent;
  GetTextExtentPoint32(dc, letters.data(), static_cast<int>(letters.size()), &extent);
  std::printf("face: %s (%s %s)\n", log.lfFaceName, realized->face->family_name, realized->face->style_name);
  std::printf("ppem: %.2f\n", realized->metrics.ppem);
  std::printf("height: %d\n", tm.tmHeight);
  std::printf("ascent: %d\n", tm.tmAscent);
  std::printf("descent: %d\n", tm.tmDescent);
  std::printf("internal leading: %d\n", tm.tmInternalLeading);
  std::printf("external leading: %d\n", tm.tmExternalLeading);
  std::printf("average width: %d\n", tm.tmAveCharWidth);
  std::printf("maximum width: %d\n", tm.tmMaxCharWidth);
  std::printf("letters: %d (%.2f each)\n", extent.cx, extent.cx / 52.0);
  DeleteDC(dc);
  DeleteObject(font);
  return 0;
}
