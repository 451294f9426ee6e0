// The VBX support that the VBX wrapper shares with the VBX controls: the
// table of wrappers by control number, through which a reported event finds
// its control's script object, and the texts of picture properties (a
// picture's kind, and "FILE" references that name a picture file).
#pragma once

#include "platform/vbx/vbx_binding.h"
#include "platform/vbx/vbx_host.h"

#include <cstdint>

class CVBDispatch;

// What the object model installs into the binding when the program starts:
// the host's file name from the resource library, the console line and the
// run-time error of a failed load, error 16 for a missing entry point.
VbxBindingHooks ObjectModelVbxHooks();

// A new entry of the table (empty); its number is the control's.
int32_t AddVbxControlEntry();
void SetVbxWrapper(int32_t number, CVBDispatch *wrapper);
// The wrapper of control `number`, or null.
CVBDispatch *GetVbxWrapper(int32_t number);
// Empties the entries that hold the wrapper (it is going).
void ForgetVbxWrapper(CVBDispatch *wrapper);

// "(None)", "(Bitmap)", "(Metafile)" or "(Icon)" by the picture's kind; no
// picture reads as "(None)".
const char *VbxPictureKindText(HPIC picture);
// "FILE", blanks and a file name: the picture read from that file; any other
// text, or a file that cannot be read, gives no picture (0).
HPIC VbxPictureFromText(const char *text);
