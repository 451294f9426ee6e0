// What the script constructors of the form controls share: the container
// and name their arguments give, and the script object that takes the new
// control over.
#pragma once

#include <cstdint>

class CAutoDispatch;
class CMethodArguments;
class COrvikPanelObject;
class IControlContainer;
class ISupports;
struct CDispatchMap;
struct ClassDescriptor;

struct ControlPlace {
  IControlContainer *container = nullptr;
  int16_t nameId = -1;
};

// The form of the first argument and the name of the second (`classWord`,
// lower-cased, makes the default names): 58 "1" without arguments, 59 "2"
// with more than two, 293 when the first names no form.
ControlPlace ReadControlArguments(const char *classWord, const CMethodArguments &arguments);

// The control's script object over its class; the script object holds the
// control from here on (the creator's reference goes) and is entered into
// the form under the control's name. With a reference for the caller.
ISupports *MakeControlScriptObject(COrvikPanelObject &control, CAutoDispatch *&link, const ClassDescriptor &descriptor,
                                   CDispatchMap *&classMap);
