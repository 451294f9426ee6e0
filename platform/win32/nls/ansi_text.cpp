// Tables for the ANSI functions, built once from the code pages 1252 and 437:
// ANSI to OEM and back, and per ANSI byte its capital, small letter and
// classes.
#include "platform/win32/nls/ansi_text.h"

#include <unicode/uchar.h>

#include <cstring>

#include "platform/langdrv/code_page.h"

namespace {

struct Tables {
  BYTE toOem[256], toAnsi[256], upper[256], lower[256];
  bool alpha[256], digit[256], isUpper[256], isLower[256];

  Tables() {
    const CodePage *ansi = CodePage::Find("WIN1252");
    const CodePage *oem = CodePage::Find("DOS437");
    for (int b = 0; b < 256; ++b) {
      bool lost = false;
      toOem[b] = oem->FromUnicodeLatin(ansi->ToUnicode(BYTE(b)), '?', lost);
      toAnsi[b] = ansi->FromUnicodeLatin(oem->ToUnicode(BYTE(b)), '?', lost);
      char16_t u = ansi->ToUnicode(BYTE(b));
      auto mapped = [&](UChar32 c) {
        int m = c <= 0xFFFF ? ansi->FromUnicode(char16_t(c)) : -1;
        return m >= 0 ? BYTE(m) : BYTE(b);
      };
      bool defined = u != CodePage::kUndefined;
      upper[b] = defined ? mapped(u_toupper(u)) : BYTE(b);
      lower[b] = defined ? mapped(u_tolower(u)) : BYTE(b);
      alpha[b] = defined && u_isalpha(u);
      digit[b] = defined && u_isdigit(u);
      isUpper[b] = defined && u_isupper(u);
      isLower[b] = defined && u_islower(u);
    }
  }
};

const Tables &T() {
  static const Tables tables;
  return tables;
}

BOOL Translate(const BYTE *table, LPCSTR source, LPSTR destination, DWORD length) {
  if (!source || !destination) return FALSE;
  for (DWORD i = 0; i < length; ++i) destination[i] = static_cast<CHAR>(table[BYTE(source[i])]);
  return TRUE;
}

DWORD Map(const BYTE *table, LPSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = static_cast<CHAR>(table[BYTE(text[i])]);
  return length;
}

}  // namespace

// ---- CharToOemA ----
BOOL CharToOemA(LPCSTR source, LPSTR destination) {
  return source && Translate(T().toOem, source, destination, DWORD(std::strlen(source) + 1));
}

// ---- CharToOemBuffA ----
BOOL CharToOemBuffA(LPCSTR source, LPSTR destination, DWORD length) {
  return Translate(T().toOem, source, destination, length);
}

// ---- OemToCharA ----
BOOL OemToCharA(LPCSTR source, LPSTR destination) {
  return source && Translate(T().toAnsi, source, destination, DWORD(std::strlen(source) + 1));
}

// ---- OemToCharBuffA ----
BOOL OemToCharBuffA(LPCSTR source, LPSTR destination, DWORD length) {
  return Translate(T().toAnsi, source, destination, length);
}

// ---- CharUpperBuffA ----
DWORD CharUpperBuffA(LPSTR text, DWORD length) { return Map(T().upper, text, length); }

// ---- CharLowerBuffA ----
DWORD CharLowerBuffA(LPSTR text, DWORD length) { return Map(T().lower, text, length); }

// ---- IsCharAlphaA ----
BOOL IsCharAlphaA(CHAR c) { return T().alpha[BYTE(c)]; }

// ---- IsCharAlphaNumericA ----
BOOL IsCharAlphaNumericA(CHAR c) { return T().alpha[BYTE(c)] || T().digit[BYTE(c)]; }

// ---- IsCharUpperA ----
BOOL IsCharUpperA(CHAR c) { return T().isUpper[BYTE(c)]; }

// ---- IsCharLowerA ----
BOOL IsCharLowerA(CHAR c) { return T().isLower[BYTE(c)]; }

// ---- GetACP ----
UINT GetACP() { return 1252; }

// ---- GetOEMCP ----
UINT GetOEMCP() { return 437; }
