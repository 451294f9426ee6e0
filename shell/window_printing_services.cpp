// The document windows' printing services over the window layer's Print
// dialog and the report layer's printer device and print state.
#include "shell/window_printing_services.h"

#include <string>
#include <vector>

#include "platform/mfc/print_dialog.h"
#include "reports/device_references.h"
#include "reports/print_state.h"
#include "reports/printer_registry.h"

bool CShellWindowPrinting::RunPrintDialog(CPrintDialog &dialog, HWND owner) {
  dialog.m_pd.hwndOwner = owner;
  return dialog.DoModal() == IDOK;
}

std::unique_ptr<IPrintAbortBox> CShellWindowPrinting::CreateAbortBox(HWND) { return nullptr; }

bool CShellWindowPrinting::CurrentPrintDevice(PrintDevice &device) {
  IPrintDriver *printer = DeviceReference(kPrinterDevice);
  if (!printer) return false;
  char name[260];
  printer->GetDeviceName(name, sizeof name);
  if (!IsPrinterName(name)) return false;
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
