// The form designer's services and their stand-in while none is installed.
#include "forms/designer_services.h"

#include "foundation/missing_service.h"

namespace {

class MissingFormDesignerServices final : public IFormDesignerServices {
 public:
  void PlaceNewControl(COrvikPanelObject &, const RECT &, POINT) override { FailMissingService(kErrorServiceMissing); }
};

IFormDesignerServices *installedDesignerServices = nullptr;

}  // namespace

IFormDesignerServices &FormDesignerServices() {
  static MissingFormDesignerServices missing;
  return installedDesignerServices ? *installedDesignerServices : missing;
}

IFormDesignerServices *SetFormDesignerServices(IFormDesignerServices *services) {
  IFormDesignerServices *previous = installedDesignerServices;
  installedDesignerServices = services;
  return previous;
}
