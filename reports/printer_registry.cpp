// The printer and port lists, read from the profile's "devices" section on
// each question, so that a printer installed meanwhile is known at once.
#include "reports/printer_registry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/profile.h"

namespace {

constexpr const char *kDevices = "devices";

// The keys of "devices", read through a 1024-byte buffer.
std::vector<std::string> DeviceKeys() {
  char buffer[1024];
  DWORD length = GetPrivateProfileStringA(kDevices, nullptr, "", buffer, sizeof buffer, nullptr);
  std::vector<std::string> keys;
  for (DWORD i = 0; i < length && buffer[i];) {
    std::string key(buffer + i);
    i += DWORD(key.size()) + 1;
    keys.push_back(key);
  }
  return keys;
}

// The value of the printer's key, without regard to the name's case; empty
// for a name that is no printer.
std::string DeviceValue(const char *name) {
  if (!name || !*name) return {};
  std::string upper = AnsiUpper(name);
  for (const std::string &key : DeviceKeys()) {
    if (AnsiUpper(key) != upper) continue;
    char value[MAX_PATH];
    GetPrivateProfileStringA(kDevices, key.c_str(), "", value, sizeof value, nullptr);
    return value;
  }
  return {};
}

}  // namespace

std::string GetPrinterDriverName(const char *device) {
  std::string value = DeviceValue(device);
  return value.substr(0, value.find(','));
}

std::vector<std::string> GetPrinterPorts(const char *device) {
  std::string value = DeviceValue(device);
  std::vector<std::string> ports;
  for (size_t comma = value.find(','); comma != std::string::npos;) {
    size_t next = value.find(',', comma + 1);
    std::string port = value.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    if (!port.empty()) ports.push_back(port);
    comma = next;
  }
  return ports;
}

namespace {

// Every printer's ports, in upper case, each once.
std::vector<std::string> PortList() {
  std::vector<std::string> ports;
  for (const std::string &key : DeviceKeys())
    for (const std::string &port : GetPrinterPorts(key.c_str())) {
      std::string upper = AnsiUpper(port);
      if (std::find(ports.begin(), ports.end(), upper) == ports.end()) ports.push_back(upper);
    }
  return ports;
}

}  // namespace

bool IsPrinterName(const char *name) {
  if (!name || !*name) return false;
  std::string upper = AnsiUpper(name);
  for (const std::string &key : DeviceKeys())
    if (AnsiUpper(key) == upper) return true;
  return false;
}

bool IsPrinterPort(const char *name) {
  if (!name || !*name) return false;
  std::string upper = AnsiUpper(name);
  bool colon = upper.back() == ':';
  for (std::string port : PortList()) {
    if (!colon && !port.empty() && port.back() == ':') port.pop_back();
    if (port == upper) return true;
  }
  return false;
}

bool IsInstalledPrinterName(const char *name) { return IsPrinterName(name) || IsPrinterPort(name); }
