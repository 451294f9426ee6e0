// A control for tests of forms: its value is its link's, read and stored
// through the control base as entry fields do, and it may get a script
// object that fires the events every control fires.
#pragma once

#include "forms/panel_object.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"

// A control whose value is its link's: it reads and stores through the
// control base, as entry fields do.
class CLinkedControl : public COrvikPanelObject {
 public:
  CLinkedControl(IControlContainer *container, int32_t kind, const char *name)
      : COrvikPanelObject(container, kind, name ? InternNameCopy(name) : int16_t{-1}) {}
  void Value(CVar &value, int set) override {
    if (set) {
      StoreValue(value);
      return;
    }
    CVar::Assign(GetValueCell(), value);
  }
  // A control that cannot show its new link refuses it.
  void OnDataLinkChanged() override {
    if (failNextLink) {
      failNextLink = false;
      RaiseErrorText(188, "refused");
    }
  }
  bool failNextLink = false;
  // The script object's link to the control: it clears it when it lets go,
  // so it lives as long as the control does.
  CAutoDispatch *faceLink = nullptr;
};

// The control's script object over the class; the control then belongs to
// it, as to the script object its own class makes.
inline ISupports *MakeTestControlFace(CLinkedControl &control, const ClassDescriptor &descriptor,
                                      CDispatchMap *&classMap) {
  ISupports *face = WrapperOf(&control, control.faceLink, descriptor, classMap);
  control.SetScriptFace(face);
  control.Release();
  return face;
}

// A script object for the control, without members but with the events a
// control fires (onBlur, onServerUnload, Valid, When, onChange,
// onServerLoad).
inline ISupports *MakeControlFace(CLinkedControl &control) {
  static PropertyDescriptor *const noProperties[] = {nullptr};
  static MethodDescriptor noMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
  static const int32_t controlEvents[] = {3, 22, 23, 24, 34, 41, kEndOfEvents};
  static const ClassDescriptor plainClass = {"Object", noProperties, noMethods, controlEvents};
  static CDispatchMap *plainClassMap = nullptr;
  return MakeTestControlFace(control, plainClass, plainClassMap);
}
