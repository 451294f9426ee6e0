// The builders' services and their stand-ins while none is installed.
#include "forms/builder_services.h"

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/missing_service.h"
#include "objects/wrapper_parts.h"

namespace {

class MissingControlFontDialog final : public IControlFontDialog {
 public:
  // No return statement follows, so this relies on FailMissingService leaving by the raised error.
  // The caller's font and size are not touched.
  bool RunFontDialog(LOGFONTA &, const char *, int &) override { FailMissingService(kErrorServiceMissing); }
};

class MissingPropertyBuilderServices final : public IPropertyBuilderServices {
 public:
  bool RunColorBuilder(const char *, std::string &, HWND) override { FailMissingService(kErrorServiceMissing); }
  bool RunFieldPicker(std::string &, ISupports *) override { FailMissingService(kErrorServiceMissing); }
  bool RunFieldObjectPicker(ISupports *, const std::vector<ISupports *> &, ISupports *, ISupports *&) override {
    FailMissingService(kErrorServiceMissing);
  }
  bool EditFormattedText(std::string &, ISupports *) override { FailMissingService(kErrorServiceMissing); }
};

IControlFontDialog *installedFontDialog = nullptr;
IPropertyBuilderServices *installedBuilderServices = nullptr;

}  // namespace

// The choice is made anew on each call, so installing or removing a dialog takes effect for the
// next caller; a reference held across SetControlFontDialog would still name the earlier one.
IControlFontDialog &ControlFontDialog() {
  static MissingControlFontDialog missing;
  return installedFontDialog ? *installedFontDialog : missing;
}

IPropertyBuilderServices &PropertyBuilderServices() {
  static MissingPropertyBuilderServices missing;
  return installedBuilderServices ? *installedBuilderServices : missing;
}

IControlFontDialog *SetControlFontDialog(IControlFontDialog *dialog) {
  IControlFontDialog *previous = installedFontDialog;
  installedFontDialog = dialog;
  return previous;
}

// The returned pointer lets a caller put the earlier services back; passing null brings the
// failing ones into use again.
IPropertyBuilderServices *SetPropertyBuilderServices(IPropertyBuilderServices *services) {
  IPropertyBuilderServices *previous = installedBuilderServices;
  installedBuilderServices = services;
  return previous;
}

void MarkBuilderChanges(ISupports *inspected, std::initializer_list<uint32_t> identifiers) {
  if (auto *properties = GetInterfaceAs<IProperties>(inspected, IID_IProperties))
    for (uint32_t identifier : identifiers) properties->SetChanged(identifier, 1);
  // Comes after the marks, so whoever is notified finds them already set. The two interfaces are
  // asked for separately: an object that offers only IProperties still gets its marks, just
  // without a notification.
  if (auto *bag = GetInterfaceAs<IBDispatch>(inspected, IID_IBDispatch)) bag->NotifyChanged();
}
