// The printer registry over the print spooler, the registry's default
// printer and the program-wide port and printer-name lists.
#include "reports/printer_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/registry.h"
#include "platform/win32/kernel/version.h"
#include "platform/win32/winspool/printers.h"

namespace {

struct InstalledPrinter {
  std::string name, driver;
  std::vector<std::string> ports;
};

bool RegistryIsWindowsNT() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// A spooler text list split at its commas, blanks around each entry dropped.
std::vector<std::string> SplitPorts(const char *text) {
  std::vector<std::string> ports;
  const std::string all = text ? text : "";
  for (size_t start = 0; start <= all.size();) {
    size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    std::string port = all.substr(start, comma - start);
    const size_t first = port.find_first_not_of(' '), last = port.find_last_not_of(' ');
    if (first != std::string::npos) ports.push_back(port.substr(first, last - first + 1));
    start = comma + 1;
  }
  return ports;
}

// The spooler's records of a level: sized by a first call, filled by a
// second, which must succeed; empty otherwise.
std::vector<BYTE> EnumeratedPrinters(DWORD level, DWORD &count) {
  DWORD needed = 0;
  count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (!needed || !EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), needed, &needed, &count)) {
    count = 0;
    buffer.clear();
  }
  return buffer;
}

// Every installed printer with its driver and ports.
std::vector<InstalledPrinter> SpoolerPrinters() {
  DWORD count = 0;
  const std::vector<BYTE> buffer = EnumeratedPrinters(2, count);
  const auto *info = reinterpret_cast<const PRINTER_INFO_2A *>(buffer.data());
  std::vector<InstalledPrinter> printers;
  for (DWORD i = 0; i < count; ++i)
    printers.push_back({info[i].pPrinterName ? info[i].pPrinterName : "",
                        info[i].pDriverName ? info[i].pDriverName : "", SplitPorts(info[i].pPortName)});
  return printers;
}

// The installed printer of a name, compared as the spooler opens printers.
bool FindSpoolerPrinter(const char *name, InstalledPrinter &found) {
  HANDLE handle = nullptr;
  if (!name || !*name || !OpenPrinterA(name, &handle, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterA(handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  const bool read = needed && GetPrinterA(handle, 2, buffer.data(), needed, &needed);
  ClosePrinter(handle);
  if (!read) return false;
  const auto *info = reinterpret_cast<const PRINTER_INFO_2A *>(buffer.data());
  found = {info->pPrinterName ? info->pPrinterName : "", info->pDriverName ? info->pDriverName : "",
           SplitPorts(info->pPortName)};
  return true;
}

// Whether a port matches the one asked for: both in upper case; a port
// asked for without ":" also matches one that has it.
bool PortMatches(const std::string &candidate, const std::string &askedUpper) {
  std::string upper = AnsiUpper(candidate);
  if ((askedUpper.empty() || askedUpper.back() != ':') && !upper.empty() && upper.back() == ':') upper.pop_back();
  return upper == askedUpper;
}

std::string Cut(const std::string &text, size_t size) { return size ? text.substr(0, size - 1) : std::string(); }

// What the lists were built from: the settings directory and the state of
// its profile, so that a program that moves to other settings (the tests
// do) or whose profile is edited meanwhile never answers from old lists.
std::string ConfigurationStamp() {
  const std::string directory = SettingsDirectory();
  struct stat status {};
  if (stat((directory + "/win.ini").c_str(), &status) != 0) return directory;
  return directory + "|" + std::to_string(status.st_ino) + "|" + std::to_string(status.st_size) + "|" +
         std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

// The program-wide lists, built on first use and rebuilt by the refresh
// operations.
struct RegistryLists {
  std::vector<std::string> ports;  // upper case, each once
  std::vector<std::string> printerNames;  // upper case
  std::string portsFor, namesFor;
  bool portsBuilt = false, namesBuilt = false;
};

RegistryLists &Lists() {
  static RegistryLists lists;
  return lists;
}

void BuildPortList() {
  RegistryLists &lists = Lists();
  lists.ports.clear();
  for (const InstalledPrinter &printer : SpoolerPrinters())
    for (const std::string &port : printer.ports) {
      std::string upper = AnsiUpper(port);
      if (std::find(lists.ports.begin(), lists.ports.end(), upper) == lists.ports.end()) lists.ports.push_back(upper);
    }
  lists.portsFor = ConfigurationStamp();
  lists.portsBuilt = true;
}

void BuildPrinterNameList() {
  RegistryLists &lists = Lists();
  lists.printerNames.clear();
  DWORD count = 0;
  if (RegistryIsWindowsNT()) {
    const std::vector<BYTE> buffer = EnumeratedPrinters(4, count);
    const auto *info = reinterpret_cast<const PRINTER_INFO_4A *>(buffer.data());
    for (DWORD i = 0; i < count; ++i) lists.printerNames.push_back(AnsiUpper(info[i].pPrinterName));
  } else {
    const std::vector<BYTE> buffer = EnumeratedPrinters(5, count);
    const auto *info = reinterpret_cast<const PRINTER_INFO_5A *>(buffer.data());
    for (DWORD i = 0; i < count; ++i) lists.printerNames.push_back(AnsiUpper(info[i].pPrinterName));
  }
  lists.namesFor = ConfigurationStamp();
  lists.namesBuilt = true;
}

// The registry's "Default" printer: under HKEY_LOCAL_MACHINE on Windows NT,
// HKEY_CURRENT_CONFIG on the others; at most 260 bytes.
std::string RegistryDefaultPrinter() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(RegistryIsWindowsNT() ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_CONFIG,
                    "System\\CurrentControlSet\\Control\\Print\\Printers", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return {};
  char value[260] = "";
  DWORD size = sizeof value, type = 0;
  const bool read = RegQueryValueExA(key, "Default", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  value[sizeof value - 1] = '\0';
  return read ? std::string(value) : std::string();
}

}  // namespace

std::string GetDefaultPrinterName() {
  std::string name = RegistryDefaultPrinter();
  if (name.empty()) {
    char device[MAX_PATH] = "", driver[MAX_PATH] = "", port[MAX_PATH] = "";
    if (GetDefaultPrinterEntry(device, driver, port, MAX_PATH)) name = device;
  }
  return name;
}

bool GetDefaultPrinter(std::string &name, std::string &driver, std::string &port) {
  const std::string found = GetDefaultPrinterName();
  if (found.empty()) return false;
  const std::string foundDriver = GetPrinterDriverName(found.c_str());
  if (foundDriver.empty()) return false;
  const std::vector<std::string> ports = GetPrinterPorts(found.c_str());
  if (ports.empty()) return false;
  name = found;
  driver = foundDriver;
  port = ports.front();
  return true;
}

std::string GetPrinterDriverName(const char *device) {
  InstalledPrinter printer;
  return FindSpoolerPrinter(device, printer) ? printer.driver : std::string();
}

std::vector<std::string> GetPrinterPorts(const char *device) {
  InstalledPrinter printer;
  return FindSpoolerPrinter(device, printer) ? printer.ports : std::vector<std::string>();
}

bool IsPrinterName(const char *name) {
  if (!name || !*name) return false;
  RegistryLists &lists = Lists();
  if (!lists.namesBuilt || lists.namesFor != ConfigurationStamp()) BuildPrinterNameList();
  const std::string upper = AnsiUpper(name);
  return std::find(lists.printerNames.begin(), lists.printerNames.end(), upper) != lists.printerNames.end();
}

bool IsPrinterPort(const char *name) {
  if (!name || !*name) return false;
  RegistryLists &lists = Lists();
  if (!lists.portsBuilt || lists.portsFor != ConfigurationStamp()) BuildPortList();
  const std::string upper = AnsiUpper(name);
  return std::any_of(lists.ports.begin(), lists.ports.end(),
                     [&](const std::string &port) { return PortMatches(port, upper); });
}

bool IsInstalledPrinterName(const char *name) { return IsPrinterName(name) || IsPrinterPort(name); }

bool FindPrinterByPort(const char *port, std::string &driver, std::string &printer) {
  if (!port || !*port) return false;
  const std::string upper = AnsiUpper(port);
  for (const InstalledPrinter &candidate : SpoolerPrinters())
    for (const std::string &own : candidate.ports)
      if (PortMatches(own, upper)) {
        driver = candidate.driver;
        printer = candidate.name;
        return true;
      }
  return false;
}

bool FindPrinterByDriver(std::string &driver, std::string &printer, size_t printerSize) {
  const std::string wantedDriver = AnsiUpper(driver);
  const std::vector<InstalledPrinter> printers = SpoolerPrinters();
  // The driver's printer, named exactly when a name was given.
  for (const InstalledPrinter &candidate : printers)
    if (AnsiUpper(candidate.driver) == wantedDriver && (printer.empty() || candidate.name == printer)) {
      driver = candidate.driver;
      printer = Cut(candidate.name, printerSize);
      return true;
    }
  // A printer's own name given as the driver: the two were given swapped.
  InstalledPrinter named;
  if (FindSpoolerPrinter(driver.c_str(), named) && !named.driver.empty()) {
    printer = Cut(driver, printerSize);
    driver = named.driver;
    return true;
  }
  // The driver's printer with the name given in another case.
  const std::string wantedPrinter = AnsiUpper(printer);
  for (const InstalledPrinter &candidate : printers)
    if (AnsiUpper(candidate.driver) == wantedDriver &&
        (wantedPrinter.empty() || AnsiUpper(candidate.name) == wantedPrinter)) {
      printer = Cut(candidate.name, printerSize);
      return true;
    }
  printer = Cut(printer, printerSize);
  return false;
}

bool SplitPrinterTextAndFind(const char *text, std::string &driver, size_t driverSize, std::string &printer,
                             size_t printerSize) {
  const std::string all = text ? text : "";
  const size_t separator = all.find_first_of(" ,");
  driver = Cut(all.substr(0, separator), driverSize);
  printer = separator == std::string::npos ? std::string() : Cut(all.substr(separator + 1), printerSize);
  return FindPrinterByDriver(driver, printer, printerSize);
}

void RefreshPortList() { BuildPortList(); }

void RefreshPrinterNameList() { BuildPrinterNameList(); }

void RefreshPrinterRegistry() {
  RefreshPortList();
  RefreshPrinterNameList();
}
