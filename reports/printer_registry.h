// The installed printers as the system asks about them: the default printer,
// a printer's driver and ports, which names are printers or printer ports,
// and which printer belongs to a driver or a port. The answers come from the
// print spooler (platform/win32/winspool), which reports every printer of the
// configuration, the PDF file printer of a configuration without printers
// included, with its driver and all its ports on every Windows family; the
// profile is the spooler's source. The lists of ports and printer names
// are built on first use and rebuilt when the main frame hears that the
// settings changed (WM_WININICHANGE); as nothing tells the program when its
// profile is edited by hand, they are also rebuilt when they find the
// profile or the settings directory changed since they were built.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The default printer's name: the registry's "Default" printer, else the
// configuration's default device; empty when there is none.
std::string GetDefaultPrinterName();
// The default printer with its driver and first port; false unless all
// three were found.
bool GetDefaultPrinter(std::string &name, std::string &driver, std::string &port);
// Whether the name, in upper case, is an installed printer.
bool IsPrinterName(const char *name);
// Whether the name, without regard to case, is one of the ports a printer
// lists; a name that does not end with ":" also matches a port that does.
bool IsPrinterPort(const char *name);
// Whether the name is a printer or a port.
bool IsInstalledPrinterName(const char *name);
// The driver an installed printer names; empty for a name that is no
// printer.
std::string GetPrinterDriverName(const char *device);
// An installed printer's ports in their order, one entry for each.
std::vector<std::string> GetPrinterPorts(const char *device);
// The printer a port belongs to, with its driver, compared in upper case; a
// port given without ":" also matches one that has it.
bool FindPrinterByPort(const char *port, std::string &driver, std::string &printer);
// The printer of a driver (ignoring case): the one named `printer` when
// that is not empty. A printer's name given as the driver is taken as the
// two given swapped. `printer` is cut to size - 1 characters.
bool FindPrinterByDriver(std::string &driver, std::string &printer, size_t printerSize);
// Splits "DRIVER PRINTER" (a blank or a comma between) into the two names,
// each cut to its size - 1, and finds that printer by its driver.
bool SplitPrinterTextAndFind(const char *text, std::string &driver, size_t driverSize, std::string &printer,
                             size_t printerSize);
// Rebuild the program-wide lists of ports and printer names.
void RefreshPortList();
void RefreshPrinterNameList();
// Both: what the main frame does when the settings changed.
void RefreshPrinterRegistry();
