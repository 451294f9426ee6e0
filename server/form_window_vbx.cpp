// The form window's one message for its VBX controls: the host's report of
// a control's event, which runs the control's script handler.
#include "forms/vbx_form_hooks.h"
#include "server/form_window.h"

LRESULT CDefWind::OnVbxEventReport(WPARAM, LPARAM lParam) { return DispatchVbxEventReport(lParam); }
