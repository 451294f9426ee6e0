// The form window's side of its VBX controls.
#include "forms/vbx_form_hooks.h"

#include "forms/control_container.h"
#include "forms/vbx_control.h"
#include "objects/vb_dispatch.h"
#include "platform/vbx/vbx_host.h"

namespace {
constexpr UINT kVbxRecordMoveEnded = 1027;
constexpr UINT kVbxRecordMoveBegins = 1028;
}  // namespace

// The scan stops at the first VBX control, so a form with several still gets one VBXBeginForm.
// Without any, m_form stays null and the destructor skips VBXEndForm.
VbxFormBatch::VbxFormBatch(IControlContainer &container, HWND form) {
  for (int32_t i = 0; i < container.GetControlCount(); ++i) {
    COrvikPanelObject *control = container.GetControl(i);
    if (!control || control->Kind() != kControlVbx) continue;
    m_form = form;
    VBXBeginForm(form);
    return;
  }
}

VbxFormBatch::~VbxFormBatch() {
  if (m_form) VBXEndForm(m_form);
}

// The Kind() test is what makes the static_cast valid; null and other kinds answer false
// untouched.
bool TearDownVbxControl(COrvikPanelObject *control) {
  if (!control || control->Kind() != kControlVbx) return false;
  static_cast<COrvikVBControl *>(control)->DestroyVbx();
  return true;
}

// The message parameter carries the report's address; a zero one fires nothing, and the answer is
// 0 either way.
LRESULT DispatchVbxEventReport(LPARAM report) {
  if (report) FireVBXEvent(*reinterpret_cast<const VBXEVENTREPORT *>(report));
  return 0;
}

void TellVbxRecordMove(bool ended) { VbxHostDataMessage(ended ? kVbxRecordMoveEnded : kVbxRecordMoveBegins); }

bool IsShownWhileRunning(COrvikPanelObject &control) {
  if (control.Kind() == kControlVbx) return static_cast<COrvikVBControl &>(control).IsVbxVisible();
  return control.HasFlag(kControlVisible);
}
