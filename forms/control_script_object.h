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

// The form of the first argument and the name of the second (`classWord`
// makes the default names): 58 "1" without arguments, 59 "2" with more than
// two, 293 when the first names no form. After an error that let the run go
// on the container is null: no control is made.
ControlPlace ReadControlArguments(const char *classWord, const CMethodArguments &arguments);

// The new control's script object takes the control over (the creator's
// reference goes) and is entered into the form under the control's name,
// so the control stays on its form when the script drops its own
// reference. Answers the script object, with a reference for the caller.
ISupports *AdoptControlScriptObject(COrvikPanelObject &control, ISupports *face);
// The same for a script object made over the class.
ISupports *MakeControlScriptObject(COrvikPanelObject &control, CAutoDispatch *&link, const ClassDescriptor &descriptor,
                                   CDispatchMap *&classMap);
