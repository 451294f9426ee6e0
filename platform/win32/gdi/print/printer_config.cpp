// Reading the installed printers from the profile (see printer_config.h).
#include "platform/win32/gdi/print/printer_config.h"

#include <cstdlib>

#include "platform/win32/gdi/print/devmode.h"
#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/profile.h"

namespace {

// DMPAPER codes with their sizes in 0.1 mm.
constexpr PaperSize kPapers[] = {
    {1, "Letter", 2159, 2794},         {3, "Tabloid", 2794, 4318},      {5, "Legal", 2159, 3556},
    {7, "Executive", 1842, 2667},      {8, "A3", 2970, 4200},           {9, "A4", 2100, 2970},
    {11, "A5", 1480, 2100},            {13, "B5 (JIS)", 1820, 2570},    {20, "Envelope #10", 1048, 2413},
    {27, "Envelope DL", 1100, 2200},
};

std::string Read(const std::string &section, const char *key, const char *fallback = "") {
  char value[1024];
  GetPrivateProfileStringA(section.c_str(), key, fallback, value, sizeof value, nullptr);
  return value;
}

// The comma-separated parts of a profile value, blanks trimmed and blank
// parts left out. Split by hand: a string stream's set-up cost more than
// all the rest of reading a printer's entry, read many times at start-up.
std::vector<std::string> SplitList(const std::string &text) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const size_t first = text.find_first_not_of(' ', start);
    if (first < end) {
      const size_t last = text.find_last_not_of(' ', end - 1);
      parts.push_back(text.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  return parts;
}

PrinterKind KindOf(const std::string &driver) {
  const std::string upper = AnsiUpper(driver);
  if (upper == "PDF") return PrinterKind::Pdf;
  if (upper == "POSTSCRIPT" || upper == "PSCRIPT") return PrinterKind::PostScript;
  if (upper == "RECORD") return PrinterKind::Record;
  return PrinterKind::Unknown;
}

PrinterEntry EntryOf(const std::string &name, const std::string &value) {
  PrinterEntry entry;
  entry.name = name;
  const std::vector<std::string> parts = SplitList(value);
  if (!parts.empty()) entry.driver = parts[0];
  if (parts.size() > 1) entry.port = parts[1];
  if (parts.size() > 1) entry.ports.assign(parts.begin() + 1, parts.end());
  entry.kind = KindOf(entry.driver);
  const std::string section = name + "," + entry.port;
  // A printer without settings of its own (the built-in one of every fresh
  // profile, whose entry each spooler call makes again) takes every
  // default, known from one read of its section instead of one per setting.
  char probe[16];
  const bool hasSettings = GetPrivateProfileSectionA(section.c_str(), probe, sizeof probe, nullptr) != 0;
  auto setting = [&](const char *key, const char *fallback) {
    return hasSettings ? Read(section, key, fallback) : std::string(fallback);
  };
  entry.dpi = std::atoi(setting("Resolution", "300").c_str());
  if (entry.dpi < 72 || entry.dpi > 1200) entry.dpi = 300;
  for (const std::string &code : SplitList(setting("Papers", "1,5,9")))
    if (PaperOf(static_cast<short>(std::atoi(code.c_str())))) entry.papers.push_back(static_cast<short>(std::atoi(code.c_str())));
  if (entry.papers.empty()) entry.papers.push_back(DMPAPER_LETTER);
  entry.bins = SplitList(setting("Bins", "Automatically select"));
  entry.color = setting("Color", "0") == "1";
  entry.duplex = setting("Duplex", "0") == "1";
  return entry;
}

// The keys of "devices": the installed printers' names.
std::vector<std::string> DeviceKeys() {
  char keys[8192];
  const DWORD length = GetPrivateProfileStringA("devices", nullptr, "", keys, sizeof keys, nullptr);
  std::vector<std::string> names;
  for (DWORD i = 0; i < length && keys[i];) {
    names.emplace_back(keys + i);
    i += static_cast<DWORD>(names.back().size()) + 1;
  }
  return names;
}

// Whether the profile has a "devices" section, even an empty one: a profile
// that lists no printers there has none on purpose.
bool HasDevicesSection() {
  char names[8192];
  const DWORD length = GetPrivateProfileStringA(nullptr, nullptr, "", names, sizeof names, nullptr);
  for (DWORD i = 0; i < length && names[i];) {
    const std::string name(names + i);
    if (AnsiUpper(name) == "DEVICES") return true;
    i += static_cast<DWORD>(name.size()) + 1;
  }
  return false;
}

// The PDF file printer of a profile without a "devices" section. Its file lies in the
// settings directory, named the Windows way as every port is; a directory
// the drive map cannot name leaves it without a port (its jobs then fail
// at StartDoc rather than write somewhere unexpected).
PrinterEntry BuiltInPdfPrinter() {
  const std::optional<std::string> file = LinuxPathToWindowsName(SettingsDirectory() + "/print.pdf");
  return EntryOf(kBuiltInPdfPrinterName, std::string("PDF") + (file ? "," + *file : std::string()));
}

// The printers the profile lists: the keys of "devices", and whether it
// lists them on purpose (a "devices" section, even an empty one).
struct ProfileDevices {
  std::vector<std::string> keys;
  bool listed = false;
};

ProfileDevices ReadProfileDevices() {
  ProfileDevices devices;
  devices.keys = DeviceKeys();
  devices.listed = !devices.keys.empty() || HasDevicesSection();
  return devices;
}

// The default printer of the "windows" entry, or the built-in PDF file
// printer when none is set and the profile lists no printers (`builtIn`).
// The device list is read only when the entry does not name the printer.
struct ChosenPrinter {
  std::optional<PrinterEntry> entry;
  bool builtIn = false;
};

ChosenPrinter DefaultPrinterOf(const std::optional<ProfileDevices> &known) {
  const std::vector<std::string> parts = SplitList(Read("windows", "device"));
  if (parts.size() < 2 || parts[0].empty()) {
    if (known ? known->listed : ReadProfileDevices().listed) return {};
    PrinterEntry pdf = BuiltInPdfPrinter();
    pdf.isDefault = true;
    return {std::move(pdf), true};
  }
  PrinterEntry entry = EntryOf(parts[0], parts[1] + (parts.size() > 2 ? "," + parts[2] : std::string()));
  entry.isDefault = true;
  return {std::move(entry), false};
}

// The built-in PDF file printer of a profile that lists none; the default
// printer already read is taken when it is that printer, so its settings
// are read once.
PrinterEntry UnlistedPdfPrinter(const ChosenPrinter &chosen) {
  if (chosen.builtIn) return *chosen.entry;
  PrinterEntry pdf = BuiltInPdfPrinter();
  pdf.isDefault = chosen.entry && chosen.entry->name == pdf.name;
  return pdf;
}

}  // namespace

const PaperSize *PaperOf(short code) {
  for (const PaperSize &paper : kPapers)
    if (paper.code == code) return &paper;
  return nullptr;
}

// Each of these is asked several times by one spooler call and the printer
// object's set-up: the profile's printer list is read once per question and
// only the printers a question needs have their settings read.
std::vector<PrinterEntry> InstalledPrinters() {
  const ProfileDevices devices = ReadProfileDevices();
  const ChosenPrinter chosen = DefaultPrinterOf(devices);
  if (devices.keys.empty()) {
    if (devices.listed) return {};
    return {UnlistedPdfPrinter(chosen)};
  }
  std::vector<PrinterEntry> printers;
  for (const std::string &key : devices.keys) {
    PrinterEntry entry = EntryOf(key, Read("devices", key.c_str()));
    entry.isDefault = chosen.entry && AnsiUpper(chosen.entry->name) == AnsiUpper(key);
    printers.push_back(std::move(entry));
  }
  return printers;
}

std::optional<PrinterEntry> FindPrinter(LPCSTR name) {
  if (!name || !*name) return std::nullopt;
  const std::string wanted = AnsiUpper(name);
  const ProfileDevices devices = ReadProfileDevices();
  if (devices.keys.empty()) {
    if (devices.listed || wanted != AnsiUpper(kBuiltInPdfPrinterName)) return std::nullopt;
    return UnlistedPdfPrinter(DefaultPrinterOf(devices));
  }
  for (const std::string &key : devices.keys) {
    if (AnsiUpper(key) != wanted) continue;
    PrinterEntry entry = EntryOf(key, Read("devices", key.c_str()));
    const ChosenPrinter chosen = DefaultPrinterOf(devices);
    entry.isDefault = chosen.entry && AnsiUpper(chosen.entry->name) == wanted;
    return entry;
  }
  return std::nullopt;
}

std::optional<PrinterEntry> DefaultPrinter() { return DefaultPrinterOf(std::nullopt).entry; }
