// Which names are installed printers or printer ports, the question the
// output commands ask before taking a name as a file, and each printer's
// driver and ports, which the printer object's setup takes. The printers and their
// ports are those of the section "devices" of the Windows profile (win.ini):
// one key per printer, its value the driver name followed by its ports after
// a comma.
#pragma once

#include <string>
#include <vector>

// Whether the name, without regard to case, is an installed printer.
bool IsPrinterName(const char *name);
// Whether the name, without regard to case, is one of the ports a printer
// lists; a name that does not end with ":" also matches a port that does.
bool IsPrinterPort(const char *name);
// Whether the print registry knows the name as a printer or a port.
bool IsInstalledPrinterName(const char *name);
// The driver an installed printer names (its value before the first
// comma), empty for a name that is no printer.
std::string GetPrinterDriverName(const char *device);
// An installed printer's ports, in the order its value lists them after the
// driver, one for each text between commas.
std::vector<std::string> GetPrinterPorts(const char *device);
