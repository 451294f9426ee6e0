// Installed printers from the profile, their open handles and the default
// device mode this layer gives each of them.
#include "platform/win32/winspool/printers.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/profile.h"

namespace {

std::map<uintptr_t, std::string> openPrinters;  // handle to the printer's name as installed
uintptr_t lastHandle = 0;

// The installed printer's key as the profile spells it, empty when the name
// is no key of "devices" (compared without regard to case).
std::string InstalledName(LPCSTR name) {
  if (!name || !*name) return {};
  char keys[4096];
  DWORD length = GetPrivateProfileStringA("devices", nullptr, "", keys, sizeof keys, nullptr);
  const std::string wanted = AnsiUpper(name);
  for (DWORD i = 0; i < length && keys[i];) {
    std::string key(keys + i);
    i += DWORD(key.size()) + 1;
    if (AnsiUpper(key) == wanted) return key;
  }
  return {};
}

void CopyOut(LPSTR out, const std::string &text, DWORD size) {
  std::strncpy(out, text.c_str(), size - 1);
  out[size - 1] = '\0';
}

}  // namespace

BOOL GetDefaultPrinterEntry(LPSTR device, LPSTR driver, LPSTR port, DWORD size) {
  char entry[MAX_PATH];
  GetPrivateProfileStringA("windows", "device", "", entry, sizeof entry, nullptr);
  const std::string text = entry;
  const size_t first = text.find(',');
  if (first == 0 || first == std::string::npos) return FALSE;
  const size_t second = text.find(',', first + 1);
  CopyOut(device, text.substr(0, first), size);
  CopyOut(driver, text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1), size);
  CopyOut(port, second == std::string::npos ? std::string() : text.substr(second + 1), size);
  return TRUE;
}

BOOL OpenPrinterA(LPCSTR printerName, HANDLE *printer, void *) {
  std::string name = InstalledName(printerName);
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  openPrinters[++lastHandle] = name;
  *printer = reinterpret_cast<HANDLE>(lastHandle);
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  if (openPrinters.erase(reinterpret_cast<uintptr_t>(printer)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

LONG DocumentPropertiesA(HWND__ *, HANDLE printer, LPSTR, DEVMODEA *output, DEVMODEA *, DWORD mode) {
  auto found = openPrinters.find(reinterpret_cast<uintptr_t>(printer));
  if (found == openPrinters.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (mode == 0) return sizeof(DEVMODEA);
  if (!(mode & DM_OUT_BUFFER) || !output) return 1;
  DEVMODEA mode0{};
  std::strncpy(reinterpret_cast<char *>(mode0.dmDeviceName), found->second.c_str(), CCHDEVICENAME - 1);
  mode0.dmSpecVersion = 0x320;
  mode0.dmSize = sizeof(DEVMODEA);
  mode0.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                   DM_DUPLEX | DM_TTOPTION;
  mode0.dmOrientation = DMORIENT_PORTRAIT;
  mode0.dmPaperSize = DMPAPER_LETTER;
  mode0.dmCopies = 1;
  mode0.dmDefaultSource = DMBIN_AUTO;
  mode0.dmPrintQuality = DMRES_HIGH;
  mode0.dmColor = DMCOLOR_MONOCHROME;
  mode0.dmDuplex = DMDUP_SIMPLEX;
  mode0.dmTTOption = DMTT_DOWNLOAD;
  *output = mode0;
  return 1;
}

int DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD, LPSTR, const DEVMODEA *) {
  if (InstalledName(device).empty()) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  }
  return 0;
}

HDC ResetDCA(HDC, const DEVMODEA *) {
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}
