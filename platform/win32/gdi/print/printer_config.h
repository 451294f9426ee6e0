// The installed printers. They are the keys of the profile's "devices"
// section (value: driver, then the port), the default one the "device" entry
// of "windows" (device, driver, port), as the spooler questions of the
// system read them; each printer's own settings are in the profile section
// named "DEVICE,PORT", as printer settings always were:
//   Resolution=300        dots per inch (the pages' raster)
//   Papers=1,5,9          the DMPAPER codes it takes, the first the default
//   Bins=Upper tray,...   its paper sources (DMBIN_ONLYONE, 1, onwards)
//   Color=1  Duplex=1     what it can do
// A printer may list several ports after its driver; it writes to the first.
// The driver names what the printer writes: "PDF" a PDF file, "PostScript" a
// PostScript file, "Record" an EMF and a PNG per page (for tests). The port
// is the output file, or "lp:QUEUE" for a CUPS queue that receives the PDF.
// A profile without a "devices" section still has a printer, the default:
// the PDF file printer "PDF Printer", which writes print.pdf in the settings
// directory (each job replaces the file whole). An empty "devices" section
// installs no printer at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi_types.h"

enum class PrinterKind { Pdf, PostScript, Record, Unknown };

struct PaperSize {
  short code;  // DMPAPER_
  const char *name;
  int width;  // 0.1 mm, portrait
  int height;
};

struct PrinterEntry {
  std::string name;  // as the profile spells it
  std::string driver;
  std::string port;  // the first of its ports, where its output goes
  std::vector<std::string> ports;  // every port the profile lists for it
  PrinterKind kind = PrinterKind::Unknown;
  int dpi = 300;
  std::vector<short> papers;
  std::vector<std::string> bins;
  bool color = false;
  bool duplex = false;
  bool isDefault = false;
};

// The name of the PDF file printer a profile without printers has.
constexpr const char *kBuiltInPdfPrinterName = "PDF Printer";

// Every installed printer, in the profile's order.
std::vector<PrinterEntry> InstalledPrinters();
// The installed printer of a name (without regard to case).
std::optional<PrinterEntry> FindPrinter(LPCSTR name);
// The default printer's device, driver and port, when one is set (the
// built-in PDF file printer of a profile without a "devices" section).
std::optional<PrinterEntry> DefaultPrinter();

// The table of paper sizes the printers know; null for another code.
const PaperSize *PaperOf(short code);
