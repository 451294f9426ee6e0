// What the form window answers its list boxes: the owner-draw questions of
// a list go to the list box control it belongs to (a measure request with
// no id of its own to the form's last list box), and the arrow keys wrap at
// the ends of a list: up from the first item to the last, down from the
// last to the first.
#include "forms/list_box.h"
#include "forms/panel_object.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_window.h"

namespace {

// A measure request of a list made without an id of its own.
constexpr UINT kListBoxUnnumbered = 0xFFFF;

COrvikListBox *AsFormListBox(COrvikPanelObject *control) {
  return control && control->Kind() == kControlListBox ? dynamic_cast<COrvikListBox *>(control) : nullptr;
}

}  // namespace

LRESULT CDefWind::OnMeasureItemMessage(WPARAM, LPARAM lParam) {
  auto *measure = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
  if (!measure || measure->CtlType != ODT_LISTBOX) return Default();
  // The list asks while its window is being made, before the control knows
  // its handle: the id tells which list it is.
  COrvikListBox *list = nullptr;
  for (auto at = m_controls.rbegin(); at != m_controls.rend() && !list; ++at) {
    COrvikListBox *candidate = AsFormListBox(*at);
    if (candidate && (measure->CtlID == kListBoxUnnumbered ||
                      static_cast<UINT>(candidate->WindowId()) == measure->CtlID))
      list = candidate;
  }
  if (!list) return Default();
  list->MeasureItem(*measure);
  return TRUE;
}

LRESULT CDefWind::OnDrawItemMessage(WPARAM, LPARAM lParam) {
  auto *draw = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
  COrvikPanelObject *control = draw ? COrvikPanelObject::FromWindow(draw->hwndItem) : nullptr;
  COrvikListBox *list = FindControlIndex(control) >= 0 ? AsFormListBox(control) : nullptr;
  if (!list || draw->CtlType != ODT_LISTBOX) return Default();
  list->DrawItem(*draw);
  return TRUE;
}

LRESULT CDefWind::OnVKeyToItemMessage(WPARAM wParam, LPARAM lParam) {
  HWND list = reinterpret_cast<HWND>(lParam);
  const UINT key = LOWORD(wParam);
  const auto count = static_cast<int32_t>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  const auto current = static_cast<int32_t>(::SendMessageA(list, LB_GETCURSEL, 0, 0));
  if (count <= 0) return -1;
  int32_t wrapped;
  if (key == VK_UP && current == 0)
    wrapped = count - 1;
  else if (key == VK_DOWN && current == count - 1)
    wrapped = 0;
  else
    return -1;
  ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(wrapped), 0);
  return wrapped;
}
