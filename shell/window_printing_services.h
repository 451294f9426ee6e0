// The printing services the document windows' base asks for (shell/frames/
// frame_services.h), installed at start-up: the window layer's Print dialog
// owned by the window that prints, the run time's printer device as its
// printer registry names it, and the run time's page orientation.
#pragma once

#include "shell/frames/frame_services.h"

class CShellWindowPrinting : public IWindowPrinting {
 public:
  bool RunPrintDialog(CPrintDialog &dialog, HWND owner) override;
  // The run time's printing-abort box belongs to the report layer's print
  // drivers; until they exist a window prints without one.
  std::unique_ptr<IPrintAbortBox> CreateAbortBox(HWND owner) override;
  // The printer device's printer, driver and port, the device made first
  // like every printer output's (run-time error 266 without a printer).
  bool CurrentPrintDevice(PrintDevice &device) override;
  // Every orientation text but "LANDSCAPE" prints upright.
  bool PortraitOrientation() override;
};

void InstallWindowPrinting();
