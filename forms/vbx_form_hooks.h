// What a form window asks of the VBX controls it holds: the VBX host told
// of a batch of control windows, the hosted controls torn down with the
// form's windows, the host's event reports, record-move notices for the
// special data control, and the host's say in a control's visibility.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

class COrvikPanelObject;
class IControlContainer;

// VBXBeginForm when the container holds VBX controls, VBXEndForm when the
// batch ends (also by an exception).
class VbxFormBatch {
 public:
  VbxFormBatch(IControlContainer &container, HWND form);
  ~VbxFormBatch();
  VbxFormBatch(const VbxFormBatch &) = delete;
  VbxFormBatch &operator=(const VbxFormBatch &) = delete;

 private:
  HWND m_form = nullptr;
};

// True for a VBX control: its hosted control went (unless it is parked),
// and the form window has nothing more to destroy for it.
bool TearDownVbxControl(COrvikPanelObject *control);
// A report of the host (message 864) handed to the control's script object.
LRESULT DispatchVbxEventReport(LPARAM report);
// A record move of one of the form's work areas begins (false) or ended.
void TellVbxRecordMove(bool ended);
// Whether a running form shows the control: the host decides for a VBX
// control, the visible property for any other.
bool IsShownWhileRunning(COrvikPanelObject &control);
