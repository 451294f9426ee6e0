/*
 * Lets a font enumeration refine a request in place: each callback compares the offered font with
 * the request and copies what it takes into it. The best score outlives the calls, so it has to be
 * reset before a new search, or an old high score would shut the new fonts out.
 */
#include "reports/printer_font_choice.h"

#include <strings.h>

namespace {

// Fixed pitch outweighs whatever else a font can collect, which is at most 0x1000 + 0x4000 + 0x800
// = 0x5800.
constexpr unsigned kScoreDeviceFont = 0x1000, kScoreTrueType = 0x2000, kScoreMatchesPitch = 0x4000,
                   kScoreModern = 0x800, kScoreFixedPitch = 0x8000;

unsigned g_printerFontBestScore = 0;

}  // namespace

void ResetPrinterFontScore() { g_printerFontBestScore = 0; }

unsigned PrinterFontBestScore() { return g_printerFontBestScore; }

int CALLBACK EnumPrinterFontsProc(const LOGFONTA *font, const TEXTMETRICA *metrics, DWORD, LPARAM data) {
  auto *request = reinterpret_cast<LOGFONTA *>(data);
  if (!font || !metrics || !request) return 1;
  unsigned score = 0;
  if (metrics->tmPitchAndFamily & TMPF_DEVICE) {
    score = kScoreDeviceFont;
    if (metrics->tmAveCharWidth == request->lfWidth && metrics->tmWeight == request->lfWeight &&
        (!request->lfItalic || metrics->tmItalic))
      score += kScoreMatchesPitch;
  } else if (metrics->tmPitchAndFamily & TMPF_TRUETYPE) {
    score = kScoreTrueType;
  }
  if ((font->lfPitchAndFamily & 0xF0) == FF_MODERN) score += kScoreModern;
  if ((font->lfPitchAndFamily & 3) == FIXED_PITCH) score += kScoreFixedPitch;
  // The comparison is strict: of equal fonts the first one enumerated stays, and a score of 0 is
  // never taken.
  if (score > g_printerFontBestScore) {
    g_printerFontBestScore = score;
    const LONG width = request->lfWidth;
    *request = *font;
    request->lfWidth = width;
  }
  return 1;
}

int CALLBACK EnumPrFontsProc(const LOGFONTA *font, const TEXTMETRICA *, DWORD, LPARAM data) {
  auto *request = reinterpret_cast<LOGFONTA *>(data);
  if (!font || !request) return 1;
  if (strncasecmp(font->lfFaceName, request->lfFaceName, LF_FACESIZE) == 0) {
    request->lfCharSet = font->lfCharSet;
    request->lfPitchAndFamily = font->lfPitchAndFamily;
  }
  return 1;
}
