// The document windows' printing services over the window layer's Print
// dialog and the report layer's printer device and print state.
#include "shell/window_printing_services.h"

#include "platform/mfc/print_dialog.h"
#include "reports/device_references.h"
#include "reports/print_state.h"
#include "reports/printer_print_driver.h"

bool CShellWindowPrinting::RunPrintDialog(CPrintDialog &dialog, HWND owner) {
  dialog.m_pd.hwndOwner = owner;
  return dialog.DoModal() == IDOK;
}

std::unique_ptr<IPrintAbortBox> CShellWindowPrinting::CreateAbortBox(HWND) { return nullptr; }

bool CShellWindowPrinting::CurrentPrintDevice(PrintDevice &device) {
  IPrintDriver *&printer = DeviceReference(kPrinterDevice);
  char driver[260], name[260], port[260];
  GetPrinterDriverAndDevice(printer, driver, sizeof driver, name, sizeof name);
  GetPrinterPort(printer, port, sizeof port);
  device = {name, driver, port};
  return true;
}

bool CShellWindowPrinting::PortraitOrientation() { return PrintOrientationText() != "LANDSCAPE"; }

void InstallWindowPrinting() {
  static CShellWindowPrinting printing;
  SetWindowPrinting(&printing);
}
