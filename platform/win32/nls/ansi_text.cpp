// Tables for the ANSI functions, built once: ANSI to OEM and back from the
// code pages 1252 and 437, and per ANSI byte its classes from the Unicode
// character the kernel's code-page table gives it. Case changes are the
// kernel's 1252 case rules.
#include "platform/win32/nls/ansi_text.h"

#include <unicode/uchar.h>

#include <cstring>

#include "platform/langdrv/code_page.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

struct Tables {
  BYTE toOem[256], toAnsi[256];
  bool alpha[256], digit[256], isUpper[256], isLower[256];

  Tables() {
    const CodePage *ansi = CodePage::Find("WIN1252");
    const CodePage *oem = CodePage::Find("DOS437");
    for (int b = 0; b < 256; ++b) {
      char16_t u = AnsiToUnicode(static_cast<char>(b));
      bool lost = false;
      toOem[b] = oem->FromUnicodeLatin(u, '?', lost);
      toAnsi[b] = ansi->FromUnicodeLatin(oem->ToUnicode(BYTE(b)), '?', lost);
      alpha[b] = u_isalpha(u);
      digit[b] = u_isdigit(u);
      isUpper[b] = u_isupper(u);
      isLower[b] = u_islower(u);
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

DWORD Map(char (*change)(char), LPSTR text, DWORD length) {
  if (!text) return 0;
  for (DWORD i = 0; i < length; ++i) text[i] = change(text[i]);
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
DWORD CharUpperBuffA(LPSTR text, DWORD length) { return Map(AnsiToUpper, text, length); }

// ---- CharLowerBuffA ----
DWORD CharLowerBuffA(LPSTR text, DWORD length) { return Map(AnsiToLower, text, length); }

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
