// Single-byte pages go through the code-page tables the language drivers
// use; UTF-8 through ICU. A count of -1 includes the NUL, and an output count
// of 0 asks only for the length, as on Windows.
#include "platform/win32/nls/multi_byte.h"

#include <unicode/ustring.h>

#include <cstring>
#include <string>

#include "platform/langdrv/code_page.h"
#include "platform/win32/kernel/last_error.h"

#define ERROR_NO_UNICODE_TRANSLATION 1113L

namespace {

// The table of a single-byte code page; null with ERROR_INVALID_PARAMETER
// for a page without one.
const CodePage *SingleBytePage(UINT codePage) {
  const CodePage *page;
  if (codePage == CP_ACP)
    page = CodePage::Find("WIN1252");
  else if (codePage == CP_OEMCP)
    page = CodePage::Find("DOS437");
  else
    page = CodePage::Find((codePage >= 1000 ? "WIN" : "DOS") + std::to_string(codePage));
  if (!page) SetLastError(ERROR_INVALID_PARAMETER);
  return page;
}

// Converts between UTF-8 and UTF-16 with one of ICU's two functions, which
// measure the result when given no room; false with
// ERROR_NO_UNICODE_TRANSLATION for a text that is not valid.
template <class Out, class In, class Result>
bool ConvertUtf8(Out *(*convert)(Out *, int32_t, int32_t *, const In *, int32_t, UErrorCode *), const In *text,
                 size_t n, Result &result) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  convert(nullptr, 0, &length, text, int32_t(n), &status);
  result.resize(size_t(length));
  status = U_ZERO_ERROR;
  convert(reinterpret_cast<Out *>(result.data()), length, nullptr, text, int32_t(n), &status);
  if (U_FAILURE(status)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return false;
  }
  return true;
}

// Copies the result into the caller's buffer, or only measures it.
template <typename C>
int Deliver(const std::basic_string<C> &result, C *out, int room) {
  if (room == 0) return int(result.size());
  if (int(result.size()) > room) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, result.data(), result.size() * sizeof(C));
  return int(result.size());
}

}  // namespace

// ---- MultiByteToWideChar ----
int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int count, WCHAR *wide, int wideCount) {
  if (!text || count == 0 || count < -1 || wideCount < 0 || (wideCount > 0 && !wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = count < 0 ? std::strlen(text) + 1 : size_t(count);
  std::basic_string<WCHAR> result;
  if (codePage == CP_UTF8) {
    if (!ConvertUtf8(u_strFromUTF8, text, n, result)) return 0;
  } else {
    const CodePage *page = SingleBytePage(codePage);
    if (!page) return 0;
    for (size_t i = 0; i < n; ++i) {
      char16_t u = page->ToUnicode(BYTE(text[i]));
      result.push_back(u == CodePage::kUndefined ? WCHAR(0xFFFD) : WCHAR(u));
    }
  }
  return Deliver(result, wide, wideCount);
}

// ---- WideCharToMultiByte ----
int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR *wide, int wideCount, LPSTR text, int count,
                        LPCSTR defaultChar, LPBOOL usedDefault) {
  if (!wide || wideCount == 0 || wideCount < -1 || count < 0 || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  if (wideCount < 0) {
    while (wide[n]) ++n;
    ++n;
  } else {
    n = size_t(wideCount);
  }
  std::string result;
  if (usedDefault) *usedDefault = FALSE;
  if (codePage == CP_UTF8) {
    if (!ConvertUtf8(u_strToUTF8, reinterpret_cast<const UChar *>(wide), n, result)) return 0;
  } else {
    const CodePage *page = SingleBytePage(codePage);
    if (!page) return 0;
    char substitute = defaultChar ? *defaultChar : '?';
    for (size_t i = 0; i < n; ++i) {
      int b = page->FromUnicode(char16_t(wide[i]));
      if (b < 0 && usedDefault) *usedDefault = TRUE;
      result.push_back(b < 0 ? substitute : char(b));
    }
  }
  return Deliver(result, text, count);
}

// The next sources of a unity build share this translation unit.
#undef ERROR_NO_UNICODE_TRANSLATION
