// The form window's answer to its control windows' colour questions: each
// control is drawn in its own colour text on the form, a text without a
// background shows the form through, and a disabled control greys its text.
#include <string>

#include "forms/control_border.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/pane.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/color_names.h"
#include "server/form_brushes.h"
#include "server/form_window.h"

namespace {

// A select's box and list answer in window colours of their own: its colour
// text, window text on window when it has none, white behind a text whose
// colours are alike, and the answer is always a brush of the background.
LRESULT SelectControlColors(COrvikPanelObject &select, HDC dc) {
  const std::string colorText = select.Color(nullptr, 0);
  COLORREF text = 0, background = 0;
  ParseColorText(colorText.empty() ? "WindowText/Window" : colorText.c_str(), &text, &background);
  if (text == background) background = RGB(255, 255, 255);
  if (!select.Aggregate().Enabled(0, 0)) text = PickTextColor(background, GetSysColor(COLOR_BTNSHADOW));
  SetTextColor(dc, text);
  SetBkColor(dc, background);
  return reinterpret_cast<LRESULT>(GetCachedSolidBrush(background));
}

}  // namespace

LRESULT CDefWind::OnControlColorMessage(WPARAM wParam, LPARAM lParam) {
  auto dc = reinterpret_cast<HDC>(wParam);
  auto child = reinterpret_cast<HWND>(lParam);
  const COLORREF formColor = BackgroundColor();
  HBRUSH brush = GetCachedSolidBrush(formColor);
  COrvikPanelObject *control = COrvikPanelObject::FromWindow(child);
  // A pane's children, and the drop-down list of a select among them, take
  // their colours from the pane.
  COrvikPanelObject *listed = control ? control : COrvikPanelObject::FromWindow(::GetParent(child));
  if (auto *pane = listed && FindControlIndex(listed) < 0 ? dynamic_cast<CControlContainer *>(listed->Container())
                                                          : nullptr) {
    COLORREF background = 0;
    if (pane->ChildWindowColors(child, dc, background)) return reinterpret_cast<LRESULT>(GetCachedSolidBrush(background));
  }
  if (!control || FindControlIndex(control) < 0) return reinterpret_cast<LRESULT>(brush);

  if (control->Kind() == kControlSelect) return SelectControlColors(*control, dc);

  const std::string colorText = control->Color(nullptr, 0);
  COLORREF text = RGB(0, 0, 0), background = RGB(255, 255, 255);
  if (!colorText.empty()) {
    ParseColorText(colorText.c_str(), &text, &background);
    // One colour for both would hide the text: the form shows behind it.
    if (text == background) background = formColor;
  }
  if (!control->Aggregate().Enabled(0, 0)) text = PickTextColor(background, text);

  if (!colorText.empty()) {
    brush = GetCachedSolidBrush(background);
    SetBkColor(dc, background);
  } else {
    brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
  }
  SetTextColor(dc, text);
  // Patterned fills line up with the form's client area, not the control's.
  POINT origin{0, 0};
  MapWindowPoints(SurfaceWindow(), child, &origin, 1);
  SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
  // An image paints its own background.
  if (control->Kind() == kControlImage) return 0;
  return reinterpret_cast<LRESULT>(brush);
}
