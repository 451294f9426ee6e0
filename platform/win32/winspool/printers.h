// The print spooler's questions about installed printers: the default
// printer, the printers there are, opening one, its settings and driver, its
// default device mode and what it can do. The printers are those of the
// profile (gdi/print/printer_config.h says where each is described); their
// DCs and jobs are the drawing layer's (gdi/print/print.h).
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/gdi/print/devmode.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/types.h"

struct HWND__;

#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_COLORDEVICE 32

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_LEVEL 124L

struct PRINTER_INFO_2A {
  LPSTR pServerName;
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  DEVMODEA *pDevMode;
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  void *pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

struct PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;
  DWORD Attributes;
};

struct PRINTER_INFO_5A {
  LPSTR pPrinterName;
  LPSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

struct DRIVER_INFO_2A {
  DWORD cVersion;
  LPSTR pName;
  LPSTR pEnvironment;
  LPSTR pDriverPath;
  LPSTR pDataFile;
  LPSTR pConfigFile;
};

// The default printer's device, driver and port from the profile; FALSE when
// none is set or its entry lacks a driver. Each buffer takes at most `size`
// bytes with the NUL.
BOOL GetDefaultPrinterEntry(LPSTR device, LPSTR driver, LPSTR port, DWORD size);

// ---- EnumPrintersA ----
// Levels 4 and 5 (2 as well): the records, then their strings, in `buffer`;
// with too small a buffer FALSE, ERROR_INSUFFICIENT_BUFFER and the size
// needed. PRINTER_ENUM_DEFAULT lists the default printer only.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD returned);
// ---- OpenPrinterA ----
// Only installed printers open; others fail with ERROR_INVALID_PRINTER_NAME.
BOOL OpenPrinterA(LPCSTR printerName, HANDLE *printer, void *defaults);
// ---- ClosePrinter ----
BOOL ClosePrinter(HANDLE printer);
// ---- GetPrinterA ----
// Level 2, its device mode included, as EnumPrintersA lays records out.
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// ---- GetPrinterDriverA ----
// Level 2: the driver's name (the printer's language) and no files.
BOOL GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// ---- DocumentPropertiesA ----
// With mode 0: the size of the printer's device mode. DM_IN_BUFFER merges
// the fields `input` sets that the printer can take; DM_OUT_BUFFER fills
// `output`; answers 1 (IDOK). An unknown handle: -1.
LONG DocumentPropertiesA(HWND__ *window, HANDLE printer, LPSTR deviceName, DEVMODEA *output, DEVMODEA *input,
                         DWORD mode);
// ---- DeviceCapabilitiesA ----
// -1 for a device that is not an installed printer; else the number of
// entries of the capability (bin names 24 bytes, paper names 64, paper sizes
// as POINTs in 0.1 mm, papers and bins as WORDs, resolutions as LONG pairs),
// written to `output` when given, or its value for the single-valued ones.
int DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, LPSTR output, const DEVMODEA *devMode);
