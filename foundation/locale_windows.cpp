// The conversions of the locale around the window layer's text calls.
#include "foundation/locale_windows.h"

#include <string>

#include "foundation/locale.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/user/dialog/dialog.h"

namespace {

// Fonts whose sets the OEM conversion does not apply to: symbols and the
// Far-East double-byte sets.
bool IsWesternCharset(BYTE charset) {
  switch (charset) {
    case OEM_CHARSET:
    case SYMBOL_CHARSET:
    case SHIFTJIS_CHARSET:
    case HANGUL_CHARSET:
    case CHINESEBIG5_CHARSET: return false;
    default: return true;
  }
}

BYTE SelectedFontCharset(HDC dc) {
  LOGFONTA font{};
  // When the font can't be read, the answer is ANSI_CHARSET, which counts as Western: OEM text is
  // then converted and ANSI text is left alone.
  if (!GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font)) return ANSI_CHARSET;
  return font.lfCharSet;
}

}  // namespace

LRESULT SendDlgItemMessageNative(HWND dialog, int id, UINT message, WPARAM wParam, const char *text) {
  // The conversion works in place and the caller's text is const, so a copy is converted. It lives
  // until the message has been handled.
  std::string ansi = text;
  LocaleNativeToAnsi(ansi.data());
  return SendDlgItemMessageA(dialog, id, message, wParam, reinterpret_cast<LPARAM>(ansi.c_str()));
}

LRESULT SendDlgItemMessageToNative(HWND dialog, int id, UINT message, WPARAM wParam, char *buffer) {
  LRESULT answer = SendDlgItemMessageA(dialog, id, message, wParam, reinterpret_cast<LPARAM>(buffer));
  // No length is passed on, so a message sent this way must leave a text ended by a NUL.
  if (answer >= 0) LocaleAnsiToNative(buffer);
  return answer;
}

LONG TabbedTextOutCharsetAware(HDC dc, int x, int y, const char *text, int count, int tabCount, const INT *tabStops,
                               int origin, bool textIsAnsi) {
  // A count of 0 or less gives an empty text; -1 does not mean "up to the NUL".
  std::string shown(text, count > 0 ? static_cast<size_t>(count) : 0);
  const BYTE charset = SelectedFontCharset(dc);
  // The remaining pairs, such as OEM text in a symbol font, are drawn unchanged.
  if (charset == OEM_CHARSET && textIsAnsi)
    CharToOemBuffA(shown.data(), shown.data(), static_cast<DWORD>(shown.size()));
  else if (IsWesternCharset(charset) && !textIsAnsi)
    OemToCharBuffA(shown.data(), shown.data(), static_cast<DWORD>(shown.size()));
  return TabbedTextOut(dc, x, y, shown.c_str(), static_cast<int>(shown.size()), tabCount, tabStops, origin);
}
