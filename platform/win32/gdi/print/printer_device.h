// What a printer DC or IC knows of its printer (the configuration entry and
// the device mode it was made with, and the page geometry they give) and the
// state of its print job.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "platform/win32/gdi/print/devmode.h"
#include "platform/win32/gdi/print/kept_pages.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/gdi/print/print_spool.h"

struct DeviceContext;

struct PrinterDevice {
  PrinterEntry entry;
  DEVMODEA mode{};
  PageGeometry geometry{};
  SIZE printable{};  // the raster: the sheet less the margins
  ABORTPROC abortProc = nullptr;
};

struct PrintJob {
  PrintJob() = default;
  PrintJob(const PrintJob &) = delete;
  PrintJob &operator=(const PrintJob &) = delete;
  // A job dropped at any point (AbortDoc, EndDoc, DeleteDC) takes its queue
  // file along; the spool's scratch goes with the spool.
  ~PrintJob() {
    if (!queueFile.empty()) unlink(queueFile.c_str());
  }
  std::unique_ptr<PrintSpool> spool;
  std::shared_ptr<Surface> page;  // while a page is open
  std::string title;
  std::string queue;  // a CUPS queue that receives the finished file
  std::string queueFile;  // the file it receives, in the temporary folder
  int pages = 0;
  // Taken from the device mode when the first page starts: the copies the
  // spool gets and whether they go whole documents (collated) or page by
  // page.
  bool copiesTaken = false;
  int copies = 1;
  bool collate = true;
  std::vector<uint8_t> pagePassthrough;  // sent while the open page lasts; each copy of it gets them
  KeptPages kept;                        // a collated job's pages, for its further copies
};

// The printer of a name with a device mode's orientation and paper applied;
// null (ERROR_INVALID_PRINTER_NAME) for a name that is no installed printer.
std::shared_ptr<PrinterDevice> OpenPrinterDevice(LPCSTR name, const DEVMODEA *mode);
// The printer's answer to GetDeviceCaps.
int PrinterDeviceCaps(const PrinterDevice &printer, int index);
// The font a printer DC draws with while the stock device font is selected
// (as it is on a fresh one): the printer's fixed-pitch face at 12 points,
// ten characters to the inch, its height in the printer's pixels. Not a
// device font of the printer's own: the face is one of the pinned set.
LOGFONTA PrinterDeviceFont(const PrinterDevice &printer);
// True when a DC is a printer's and has the stock device font selected.
bool UsesPrinterDeviceFont(const DeviceContext &dc);
// The default device mode of a printer (what DocumentProperties hands out).
DEVMODEA DefaultDevMode(const PrinterEntry &entry);
