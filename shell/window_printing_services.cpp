// The document windows' printing services over the window layer's Print
// dialog and the report layer's printer device and print state.
#include "shell/window_printing_services.h"

#include <string>
#include <vector>

#include "platform/mfc/print_dialog.h"
#include "reports/print_driver.h"
#include "reports/print_state.h"
#include "reports/printer_registry.h"

bool CShellWindowPrinting::RunPrintDialog(CPrintDialog &dialog, HWND owner) {
  dialog.m_pd.hwndOwner = owner;
  return dialog.DoModal() == IDOK;
}

std::unique_ptr<IPrintAbortBox> CShellWindowPrinting::CreateAbortBox(HWND) { return nullptr; }

bool CShellWindowPrinting::CurrentPrintDevice(PrintDevice &device) {
  const CPrintDriver *printer = DeviceReference(kPrinterDevice);
  const char *name = printer ? printer->GetOutputName() : nullptr;
  if (!name || !IsPrinterName(name)) return false;
  device.device = name;
  device.driver = GetPrinterDriverName(name);
  const std::vector<std::string> ports = GetPrinterPorts(name);
  device.port = ports.empty() ? "" : ports.front();
  return true;
}

bool CShellWindowPrinting::PortraitOrientation() { return PrintOrientationText() != "LANDSCAPE"; }

void InstallWindowPrinting() {
  static CShellWindowPrinting printing;
  SetWindowPrinting(&printing);
}
