// The print spooler as far as a printer setup needs it: the default printer,
// opening an installed printer and its default device mode, the device
// capabilities and the device-mode reset of a printer DC. The installed
// printers are the keys of the profile's "devices" section (value: driver,
// then the ports after commas); the default printer is the profile's
// "device" entry of "windows" (device, driver, port). No printer driver is
// loaded: a printer's device mode holds this layer's defaults, it reports no
// bins or paper names, and no printer DC exists to reset.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"

struct HWND__;

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_TTOPTION 0x00004000L

#define DM_OUT_BUFFER 2

#define DC_BINNAMES 12
#define DC_PAPERNAMES 16

#define DMORIENT_PORTRAIT 1
#define DMPAPER_LETTER 1
#define DMBIN_AUTO 7
#define DMRES_HIGH (-4)
#define DMCOLOR_MONOCHROME 1
#define DMDUP_SIMPLEX 1
#define DMTT_DOWNLOAD 2

#define ERROR_INVALID_PRINTER_NAME 1801L

struct DEVMODEA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
};

struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};

// The default printer's device, driver and port from the profile; FALSE when
// none is set or its entry lacks a driver. Each buffer takes at most `size`
// bytes with the NUL.
BOOL GetDefaultPrinterEntry(LPSTR device, LPSTR driver, LPSTR port, DWORD size);

// ---- OpenPrinterA ----
// Only installed printers open; others fail with ERROR_INVALID_PRINTER_NAME.
BOOL OpenPrinterA(LPCSTR printerName, HANDLE *printer, void *defaults);
// ---- ClosePrinter ----
BOOL ClosePrinter(HANDLE printer);
// ---- DocumentPropertiesA ----
// With mode 0: the size of the printer's device mode. With DM_OUT_BUFFER:
// fills `output` with its default device mode and answers 1 (IDOK). An
// unknown handle: -1.
LONG DocumentPropertiesA(HWND__ *window, HANDLE printer, LPSTR deviceName, DEVMODEA *output, DEVMODEA *input,
                         DWORD mode);
// ---- DeviceCapabilitiesA ----
// -1 for a device that is not an installed printer; else the number of
// names of the capability, which is 0 without a printer driver.
int DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, LPSTR output, const DEVMODEA *devMode);
// ---- ResetDCA ----
// The drawing layer makes no printer DCs: null with ERROR_INVALID_HANDLE.
HDC ResetDCA(HDC dc, const DEVMODEA *devMode);
