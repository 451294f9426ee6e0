// What the document windows' base needs of the floors above it, installed
// by them at start-up: the document templates' work when a window becomes
// active or inactive (bars, panes, context menus), the designer's activation
// hook, and the printing services (the print dialog, the abort box, the
// current print driver's device). Until one is installed its answer is
// plain: no template work, no hook, the class library's own print dialog, no
// abort box, and no print driver.
#pragma once

#include <memory>
#include <string>

#include "platform/mfc/geometry.h"
#include "platform/win32/user/user_types.h"

class CMDIChildWnd;
class CPrintDialog;
class CWnd;

class IChildActivation {
 public:
  virtual ~IChildActivation() = default;
  // Before the framework's menu update of a child becoming inactive.
  virtual void BeforeMenuUpdate(CMDIChildWnd *child, bool active) = 0;
  // After it: `active` says whether the child became the active one;
  // `replaced` whether another child takes over.
  virtual void AfterMenuUpdate(CMDIChildWnd *child, bool active, bool replaced) = 0;
  // The child's context menu at a screen point.
  virtual void ShowContextMenu(CMDIChildWnd *child, CPoint point) = 0;
};
IChildActivation *ChildActivation();
void SetChildActivation(IChildActivation *activation);

// After the framework's activation of a child: a window with a design
// surface updates the palettes and raises its companions; a tool window is
// told it is active.
using DesignerActivationHook = void (*)(CWnd *child, bool active);
void SetDesignerActivationHook(DesignerActivationHook hook);
DesignerActivationHook GetDesignerActivationHook();

// The box that shows the page being printed while a window prints.
class IPrintAbortBox {
 public:
  virtual ~IPrintAbortBox() = default;
  virtual void SetPageText(const std::string &text) = 0;
};

// The device of the run time's current print driver.
struct PrintDevice {
  std::string device, driver, port;
};

class IWindowPrinting {
 public:
  virtual ~IWindowPrinting() = default;
  // Runs the print dialog through the printer service; true when the user
  // chose to print (the dialog then holds the printer and the page range).
  virtual bool RunPrintDialog(CPrintDialog &dialog, HWND owner) = 0;
  virtual std::unique_ptr<IPrintAbortBox> CreateAbortBox(HWND owner) = 0;
  // False without a current print driver; the installed services make the
  // printer device first and raise its error when there is no printer.
  virtual bool CurrentPrintDevice(PrintDevice &device) = 0;
  // The run time's orientation setting is "PORTRAIT".
  virtual bool PortraitOrientation() = 0;
};
// The installed services, else the plain ones.
IWindowPrinting &WindowPrinting();
void SetWindowPrinting(IWindowPrinting *printing);
