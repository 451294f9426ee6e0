// What the form controls ask of the form designer, which installs it when
// it starts: placing a control made from its palette on the designed form.
// While no designer is installed a call fails with the run-time error of a
// missing service: placing is not available.
#pragma once

#include "platform/win32/gdi/gdi_types.h"

class COrvikPanelObject;

class IControlPlacementServices {
 public:
  virtual ~IControlPlacementServices() = default;
  // Puts a freshly made control on its designed form at the rectangle
  // drawn, or at the point dropped at when the rectangle is empty.
  virtual void PlaceNewControl(COrvikPanelObject &control, const RECT &rect, POINT point) = 0;
};

// The installed one, else one that fails with the missing-service error.
IControlPlacementServices &ControlPlacementServices();
// Installs until replaced (null: none); returns the one installed before.
IControlPlacementServices *SetControlPlacementServices(IControlPlacementServices *services);
