// The form designer's services and their stand-in while none is installed.
#include "forms/designer_services.h"

#include "foundation/missing_service.h"

namespace {

class MissingControlPlacementServices final : public IControlPlacementServices {
 public:
  void PlaceNewControl(COrvikPanelObject &, const RECT &, POINT) override { FailMissingService(kErrorServiceMissing); }
};

IControlPlacementServices *installedDesignerServices = nullptr;

}  // namespace

IControlPlacementServices &ControlPlacementServices() {
  static MissingControlPlacementServices missing;
  return installedDesignerServices ? *installedDesignerServices : missing;
}

IControlPlacementServices *SetControlPlacementServices(IControlPlacementServices *services) {
  IControlPlacementServices *previous = installedDesignerServices;
  // Only the pointer is stored and nothing is deleted here, so ownership stays outside.
  installedDesignerServices = services;
  return previous;
}
