// What a printer DC or IC knows of its printer (the configuration entry and
// the device mode it was made with, and the page geometry they give) and the
// state of its print job.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "platform/win32/gdi/print/devmode.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/gdi/print/print_spool.h"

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
};

// The printer of a name with a device mode's orientation and paper applied;
// null (ERROR_INVALID_PRINTER_NAME) for a name that is no installed printer.
std::shared_ptr<PrinterDevice> OpenPrinterDevice(LPCSTR name, const DEVMODEA *mode);
// The printer's answer to GetDeviceCaps.
int PrinterDeviceCaps(const PrinterDevice &printer, int index);
// The default device mode of a printer (what DocumentProperties hands out).
DEVMODEA DefaultDevMode(const PrinterEntry &entry);
