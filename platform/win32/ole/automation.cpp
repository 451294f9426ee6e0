// Class-identifier texts, the registry's class entries and the creation of
// objects from in-process servers. Servers are found only through full
// paths that the registry names, so an object is never created from a
// library that happens to lie in the current directory.
#include "platform/win32/ole/automation.h"

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/registry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A registry key's default value.
bool ReadDefaultValue(const std::string &key, std::string &value) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  char buffer[520];
  // In: the room in the buffer; out: the bytes the value takes. A value longer than 520 bytes
  // makes the query fail, and so counts as absent.
  DWORD size = sizeof buffer;
  DWORD type = 0;
  const LONG status = RegQueryValueExA(opened, "", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  // Stored text may or may not end in a NUL, so the copy stops at the first NUL or after size
  // bytes, whichever comes first.
  value.assign(buffer, strnlen(buffer, size));
  return true;
}

// A library name that no search completes: a drive, a UNC root or a slash.
bool IsFullPath(const std::string &name) {
  // The slash after the colon is required: "C:\a.dll" passes, while "C:a.dll" depends on the
  // drive's current directory and does not.
  const bool drive = name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                     (name[2] == '\\' || name[2] == '/');
  return drive || name.rfind("\\\\", 0) == 0 || (!name.empty() && name[0] == '/');
}

}  // namespace

// ---- Class identifiers ----
HRESULT CLSIDFromString(LPCOLESTR text, CLSID *clsid) {
  const std::string narrow = OleTextToAnsi(text);
  unsigned a, b, c, d[8];
  char end = 0;
  // Each %x also accepts fewer digits than its width, so eleven conversions alone would let short
  // groups through; hence the length of 38 as well. A character after the closing brace would fill
  // end and make the count 12.
  if (narrow.size() != 38 ||
      std::sscanf(narrow.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%c", &a, &b, &c, &d[0], &d[1], &d[2],
                  &d[3], &d[4], &d[5], &d[6], &d[7], &end) != 11)
    return CO_E_CLASSSTRING;
  clsid->Data1 = a;
  clsid->Data2 = static_cast<uint16_t>(b);
  clsid->Data3 = static_cast<uint16_t>(c);
  for (int i = 0; i < 8; ++i) clsid->Data4[i] = static_cast<uint8_t>(d[i]);
  return S_OK;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR *text) {
  // Holds the 38 characters and the NUL. The text is plain ASCII, so the loop below widens it by a
  // cast, NUL included.
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", clsid.Data1, clsid.Data2,
                clsid.Data3, clsid.Data4[0], clsid.Data4[1], clsid.Data4[2], clsid.Data4[3], clsid.Data4[4],
                clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
  auto *out = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof narrow * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  for (size_t i = 0; i < sizeof narrow; ++i) out[i] = static_cast<OLECHAR>(narrow[i]);
  *text = out;
  return S_OK;
}

void *CoTaskMemAlloc(SIZE_T size) { return std::malloc(size); }
void CoTaskMemFree(void *block) { std::free(block); }

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID *clsid) {
  std::string text;
  if (!ReadDefaultValue(OleTextToAnsi(progId) + "\\CLSID", text)) return CO_E_CLASSSTRING;
  // CLSIDFromString takes wide text, so the registry's value is widened for the call; the BSTR is
  // freed whether or not the parse succeeds.
  BSTR wide = AnsiToOleText(text);
  const HRESULT result = CLSIDFromString(wide, clsid);
  SysFreeString(wide);
  return result;
}

// ---- Object creation ----
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *outer, DWORD context, REFIID riid, void **object) {
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // A mask test: 0x5 (in-process or local) goes on, 0x4 (local only) stops here.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  LPOLESTR clsidText = nullptr;
  if (FAILED(StringFromCLSID(rclsid, &clsidText))) return E_OUTOFMEMORY;
  const std::string key = "CLSID\\" + OleTextToAnsi(clsidText) + "\\InprocServer32";
  // The key holds its own copy of the text by now, so no later return has to free it.
  CoTaskMemFree(clsidText);
  std::string library;
  if (!ReadDefaultValue(key, library)) return REGDB_E_CLASSNOTREG;
  if (!IsFullPath(library)) return CO_E_DLLNOTFOUND;
  HMODULE module = LoadLibraryA(library.c_str());  // kept: objects of it may live until exit
  if (!module) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) return CO_E_ERRORINDLL;
  IClassFactory *factory = nullptr;
  HRESULT result = getClassObject(rclsid, IID_IClassFactory, reinterpret_cast<void **>(&factory));
  if (FAILED(result)) return result;
  // The new object comes back with its own reference, so the factory can be released at once, even
  // when creation fails.
  result = factory->CreateInstance(nullptr, riid, object);
  factory->Release();
  return result;
}

HRESULT OleRun(IUnknown *object) { return object ? S_OK : E_POINTER; }
