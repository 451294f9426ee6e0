// The constructor arguments and the script objects of form controls.
#include "forms/control_script_object.h"

#include "forms/control_args.h"
#include "forms/panel_object.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/method_arguments.h"

namespace {
constexpr int kErrorControlNoParent = 58;
}  // namespace

// The place starts with a null container and name -1, so each early return already answers "no
// control"; only the last step fills both fields.
ControlPlace ReadControlArguments(const char *classWord, const CMethodArguments &arguments) {
  ControlPlace place;
  if (arguments.Count() < 1) {
    // The raise can come back when the run goes on after the error, so the empty place is still
    // answered.
    RaiseErrorText(kErrorControlNoParent, "1");
    return place;
  }
  place.container = GetFormFromArgument(arguments[0]);
  if (!place.container) return place;
  place.nameId =
      ControlNameFromArgs(classWord, arguments.Count(), *place.container, arguments.Has(1) ? &arguments[1] : nullptr);
  // A negative id means the naming failed. Clearing the container folds that into the one test a
  // caller makes.
  if (place.nameId < 0) place.container = nullptr;
  return place;
}

ISupports *AdoptControlScriptObject(COrvikPanelObject &control, ISupports *face) {
  control.SetScriptFace(face);
  // The face is set first: from here the control lives by its script object's reference, and the
  // steps below still use it.
  control.Release();
  control.RegisterInForm();
  // A control made while its form is open shows at once.
  if (control.CanUpdateWindow()) control.CreateControlWindow();
  return face;
}

ISupports *MakeControlScriptObject(COrvikPanelObject &control, CAutoDispatch *&link, const ClassDescriptor &descriptor,
                                   CDispatchMap *&classMap) {
  return AdoptControlScriptObject(control, WrapperOf(&control, link, descriptor, classMap));
}
