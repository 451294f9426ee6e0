// The installed answers of the floors above, and the plain ones.
#include "shell/frames/frame_services.h"

#include "platform/mfc/print_dialog.h"

namespace {

// The class library's own print dialog; no abort box and no print driver.
class PlainWindowPrinting : public IWindowPrinting {
 public:
  bool RunPrintDialog(CPrintDialog &dialog, HWND) override { return dialog.DoModal() == IDOK; }
  std::unique_ptr<IPrintAbortBox> CreateAbortBox(HWND) override { return nullptr; }
  bool CurrentPrintDevice(PrintDevice &) override { return false; }
  bool PortraitOrientation() override { return true; }
};

PlainWindowPrinting plainPrinting;
IWindowPrinting *installedPrinting = nullptr;
IChildActivation *installedActivation = nullptr;
DesignerActivationHook installedHook = nullptr;

}  // namespace

IChildActivation *ChildActivation() { return installedActivation; }
void SetChildActivation(IChildActivation *activation) { installedActivation = activation; }
void SetDesignerActivationHook(DesignerActivationHook hook) { installedHook = hook; }
DesignerActivationHook GetDesignerActivationHook() { return installedHook; }
IWindowPrinting &WindowPrinting() { return installedPrinting ? *installedPrinting : plainPrinting; }
void SetWindowPrinting(IWindowPrinting *printing) { installedPrinting = printing; }
