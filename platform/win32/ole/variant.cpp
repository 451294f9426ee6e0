// GUID comparison, the interface identifiers, BSTRs and VARIANTs: the parts
// of OLE automation that client and servers both carry. Texts cross as
// UTF-16 BSTRs converted from and to code page 1252.
#include "platform/win32/ole/automation.h"

#include "platform/win32/nls/multi_byte.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const CLSID CLSID_NULL = IID_NULL;
// These are the identifiers COM itself defines. Clients and servers compare them byte for byte, so
// no digit may change.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

namespace {

constexpr UINT kCodePage = 1252;

// The length -1 makes the count include the terminator, which the resize then drops. If nothing
// converts, the single zero byte gives an empty text. A BSTR with a zero inside is cut there.
std::string VariantNarrow(const OLECHAR *text) {
  if (!text) return "";
  const int n = WideCharToMultiByte(kCodePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  WideCharToMultiByte(kCodePage, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Passes the size rather than -1, so zeros inside the text are kept and no terminator is counted;
// SysAllocStringLen adds that. Gives null when the allocation fails.
BSTR WideBstr(const std::string &text) {
  const int n = MultiByteToWideChar(kCodePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (out) MultiByteToWideChar(kCodePage, 0, text.c_str(), static_cast<int>(text.size()), out, n);
  return out;
}

// "M/D/YYYY", and " H:MM:SS" for a time of day.
std::string DateText(DATE date) {
  const double days = std::floor(date);
  long seconds = std::lround((date - days) * 86400.0);
  // Days since 30 December 1899 to a civil date (the proleptic Gregorian
  // calendar), counted from 1 March of year 0.
  const long z = static_cast<long>(days) + 693899;  // 30 December 1899 is day 693899
  // An era is 400 years, 146097 days. Day 693899 falls in era 4 with doe 109511, which gives yoe
  // 299, year 1899, doy 304 and mp 9, that is 30 December.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long year = yoe + era * 400;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long day = doy - (153 * mp + 2) / 5 + 1;
  const long month = mp < 10 ? mp + 3 : mp - 9;
  // Years are counted from March here, so January and February still carry the number of the year
  // before.
  if (month <= 2) ++year;
  char text[48];
  int n = std::snprintf(text, sizeof text, "%ld/%ld/%ld", month, day, year);
  // A date at midnight shows no time: 36526.0 gives "1/1/2000" and 36526.5 gives "1/1/2000
  // 12:00:00".
  if (seconds > 0)
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %ld:%02ld:%02ld", seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
  return text;
}

bool ToDouble(const VARIANT &v, double &out) {
  switch (v.vt) {
    case VT_I2: out = v.iVal; return true;
    case VT_I4: out = v.lVal; return true;
    case VT_R4: out = v.fltVal; return true;
    case VT_R8: out = v.dblVal; return true;
    // Currency is a whole number of ten-thousandths: 12500 is 1.25.
    case VT_CY: out = static_cast<double>(v.cyVal.int64) / 10000.0; return true;
    // True is -1 in automation, the value of VARIANT_TRUE.
    case VT_BOOL: out = v.boolVal ? -1.0 : 0.0; return true;
    case VT_DATE: out = v.date; return true;
    case VT_BSTR: {
      const std::string text = VariantNarrow(v.bstrVal);
      char *end = nullptr;
      out = std::strtod(text.c_str(), &end);
      // The whole text must be a number: "12" passes, while "12a" and an empty text fail.
      return end && end != text.c_str() && *end == 0;
    }
    default: return false;
  }
}

std::string NumberText(double x) {
  char text[40];
  // Fifteen digits hide the binary remainder: 0.1 prints as "0.1", where seventeen would show
  // 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.15g", x);
  return text;
}

}  // namespace

// Comparing raw memory works because a GUID's fields, 4 + 2 + 2 + 8 bytes, leave no padding.
bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// ---- BSTR ----
BSTR SysAllocStringLen(const OLECHAR *text, UINT length) {
  // The block is a 4-byte length in bytes, the characters and a terminator; the BSTR points just
  // past the length. For 3 characters that is 4 + 8 bytes, with 6 stored as the length.
  auto *block = static_cast<uint8_t *>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  const uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto *out = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
  // A null text leaves the characters unset for the caller to fill, as WideBstr does.
  if (text) std::memcpy(out, text, bytes);
  out[length] = 0;
  return out;
}

BSTR SysAllocString(const OLECHAR *text) {
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  // Steps back over the length to the address malloc returned, so only pointers from
  // SysAllocStringLen may come here.
  if (text) std::free(reinterpret_cast<uint8_t *>(text) - sizeof(uint32_t));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes = 0;
  // Reads the stored length instead of searching for a terminator, so zeros inside the text count.
  std::memcpy(&bytes, reinterpret_cast<uint8_t *>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

// ---- VARIANT ----
void VariantInit(VARIANTARG *v) {
  // Overwrites without releasing; a variant that holds a value needs VariantClear instead.
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG *v) {
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  // One test covers both types, since IDispatch derives from IUnknown and the two pointers share
  // the union's storage.
  if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) v->punkVal->Release();
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG *destination, const VARIANTARG *source) {
  // The copy gets its own string or reference before the destination is cleared. So a variant can
  // be copied onto itself, and a failed allocation leaves the destination as it was.
  VARIANT copy = *source;
  if (copy.vt == VT_BSTR && copy.bstrVal) {
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  }
  if ((copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) && copy.punkVal) copy.punkVal->AddRef();
  VariantClear(destination);
  *destination = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG *destination, const VARIANTARG *source, WORD, VARTYPE vt) {
  VARIANT result;
  VariantInit(&result);
  if (source->vt == vt) return VariantCopy(destination, source);
  double x = 0;
  switch (vt) {
    case VT_R8:
      if (!ToDouble(*source, x)) return DISP_E_TYPEMISMATCH;
      result.vt = VT_R8;
      result.dblVal = x;
      break;
    case VT_BSTR: {
      std::string text;
      if (source->vt == VT_DATE)
        text = DateText(source->date);
      else if (source->vt == VT_BOOL)
        text = source->boolVal ? "True" : "False";
      else if (ToDouble(*source, x))
        text = NumberText(x);
      else
        return DISP_E_TYPEMISMATCH;
      result.vt = VT_BSTR;
      result.bstrVal = WideBstr(text);
      if (!result.bstrVal) return E_OUTOFMEMORY;
      break;
    }
    default: return DISP_E_BADVARTYPE;
  }
  // Cleared only after the last read of the source, so converting a variant in place works and a
  // failed conversion keeps the old value.
  VariantClear(destination);
  *destination = result;
  return S_OK;
}

std::string OleTextToAnsi(const OLECHAR *text) { return VariantNarrow(text); }
// The caller frees the result with SysFreeString.
BSTR AnsiToOleText(const std::string &text) { return WideBstr(text); }
