// The control aggregate's style and tab-order properties, its focus, and
// the parts by which collections, locks, positioning and rowsets reach the
// control.
#include <iterator>

#include "data/access/rowset_notify.h"
#include "forms/control_container.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/scale_units.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/hit_test.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"

namespace {

// Keeps a control's styles, cursor, tab position and focus in step with its window, and lets
// locks, positioning, reports and rowsets act on it. Setters store the new state in the control or
// the aggregate, then bring an existing window into line, by making it again or by changing it in
// place. Tab order is the control's index in its container's list, which Before and GetKey both
// look up when asked. Lock and Unlock are a pair and must see the same form and script object.
// RenderRect converts between twips and the container's unit through the helpers above it.
constexpr int kErrorNotAControlOfTheForm = 126;
constexpr int32_t kBorderStyleNone = 3;
constexpr int32_t kBorderStyleClientEdge = 7;
constexpr int32_t kBorderStyleModalFrame = 8;
constexpr uint32_t kMemberMadeByConstructor = 0x80;

// With `set` zero this is a plain read and `value` is ignored. The answer is 0 or 1, not the bit
// itself, so TabStop can compare two answers directly.
int32_t StyleBit(COrvikPanelObject &control, uint32_t bit, int32_t value, int set) {
  if (set) control.SetStyle(value ? control.Style() | bit : control.Style() & ~bit);
  return (control.Style() & bit) != 0;
}

IFormServices *FormOf(COrvikPanelObject &control) {
  return control.Container() ? control.Container()->GetFormServices() : nullptr;
}

}  // namespace

int32_t COrvikPanelAg::TabStop(int32_t value, int set) {
  const int32_t before = StyleBit(m_control, kControlStyleTabStop, 0, 0);
  const int32_t after = StyleBit(m_control, kControlStyleTabStop, value, set);
  // The window keeps the style it was made with.
  if (set && after != before) m_control.RecreateWindow();
  return after;
}

int32_t COrvikPanelAg::Group(int32_t value, int set) {
  const int32_t after = StyleBit(m_control, kControlStyleGroup, value, set);
  // Unlike TabStop, a set here makes the window again even if the bit stays the same.
  if (set) m_control.RecreateWindow();
  return after;
}

int32_t COrvikPanelAg::Border(int32_t value, int set) {
  // Both sides are compared as truth values: setting 5 while the border is 1 is no change, so a
  // borderStyle chosen in the meantime, such as 7, is not reset to 0.
  if (set && (value != 0) != (m_border != 0)) {
    m_border = value != 0;
    BorderStyle(m_border ? 0 : kBorderStyleNone, 1);
  }
  return m_border;
}

int32_t COrvikPanelAg::BorderStyle(int32_t value, int set) {
  if (set) {
    m_borderStyle = value;
    // Both edge bits are cleared before one is set, so going from 7 to 8 leaves only the modal
    // frame, and any other value leaves neither. The remaining extended style bits are kept.
    uint32_t style = m_control.ExStyle() & ~(kControlExStyleClientEdge | kControlExStyleModalFrame);
    if (value == kBorderStyleClientEdge) style |= kControlExStyleClientEdge;
    if (value == kBorderStyleModalFrame) style |= kControlExStyleModalFrame;
    m_control.SetExStyle(style);
    if (HWND window = m_control.Window()) {
      // The frame is measured and drawn again: a change of the extended
      // style, then a size one pixel wider and back.
      SetWindowLongPtrA(window, GWL_EXSTYLE, static_cast<LONG_PTR>(style));
      RECT rect{};
      GetWindowRect(window, &rect);
      const int width = rect.right - rect.left;
      const int height = rect.bottom - rect.top;
      // SWP_NOMOVE and SWP_NOZORDER make the two calls below ignore their zero position and null
      // window. SWP_FRAMECHANGED has the client area worked out again, which the style change
      // alone does not do.
      constexpr UINT kFrameOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED;
      SetWindowPos(window, nullptr, 0, 0, width + 1, height, kFrameOnly);
      SetWindowPos(window, nullptr, 0, 0, width, height, kFrameOnly);
    }
  }
  return m_borderStyle;
}

int32_t COrvikPanelAg::OldStyle(int32_t value, int set) {
  if (set) m_control.SetFlag(kControlOldStyle, value != 0);
  return m_control.HasFlag(kControlOldStyle);
}

int32_t COrvikPanelAg::MousePointer(int32_t value, int set) {
  if (!set) return m_mousePointer;
  // The value is kept as given and reads back unchanged, even when no cursor belongs to it.
  m_mousePointer = value;
  static const LPCSTR kPointerCursors[] = {nullptr,      IDC_ARROW,    IDC_CROSS,  IDC_IBEAM,   IDC_ICON, IDC_SIZE,
                                           IDC_SIZENESW, IDC_SIZENS,   IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT};
  // The value is the index into the table. Entry 0 is a placeholder, so 1 to 11 give a cursor,
  // while 0, 12 and negative values give null. These system cursors are shared and must not be
  // destroyed.
  const bool known = value > 0 && value < static_cast<int32_t>(std::size(kPointerCursors));
  HCURSOR cursor = known ? LoadCursorA(nullptr, kPointerCursors[value]) : nullptr;
  m_control.SetCursor(cursor);
  if (!cursor) {
    ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  } else if (HWND window = m_control.Window()) {
    // Shown at once when the pointer is over the control.
    POINT at{};
    GetCursorPos(&at);
    if (WindowFromPoint(at) == window) ::SetCursor(cursor);
  }
  return m_mousePointer;
}

ISupports *COrvikPanelAg::Before(ISupports *value, int set) {
  IControlContainer *container = m_control.Container();
  if (set) {
    auto *other = GetInterfaceAs<COrvikPanelObject>(value, IID_COrvikPanelObject);
    // -1 stands for "not in the list", also when there is no container, so one test below covers a
    // missing container, a value that is no control and a control the container does not list.
    const int32_t from = container ? container->FindControlIndex(&m_control) : -1;
    const int32_t to = container && other ? container->FindControlIndex(other) : -1;
    if (from < 0 || to < 0) {
      RaiseError(kErrorNotAControlOfTheForm);
      return nullptr;
    }
    container->MoveControlOrder(from, to);
  }
  // The index is looked up again because the move above may have changed it.
  const int32_t index = container ? container->FindControlIndex(&m_control) : -1;
  if (index < 0) return nullptr;
  // The order is a ring: in a list A, B, C the control C has index 2, GetControl(3) gives null,
  // and the answer is A. A control alone in its list gets itself.
  COrvikPanelObject *next = container->GetControl(index + 1);
  if (!next) next = container->GetControl(0);
  return next ? next->ScriptFace() : nullptr;
}

int32_t COrvikPanelAg::Focus() {
  if (HWND hwnd = m_control.Window()) {
    SetFocus(hwnd);
    return 1;
  }
  // Without a window the wish is left with the form. The answer is 1 either way, even when there
  // is no form to remember it.
  if (IFormServices *form = FormOf(m_control)) form->SetPendingFocus(&m_control);
  return 1;
}

int32_t COrvikPanelAg::MarkFormMember() {
  IControlContainer *container = m_control.Container();
  ISupports *view = container ? container->GetObjectOfView() : nullptr;
  auto *bag = GetInterfaceAs<IBDispatch>(view, IID_IBDispatch);
  auto *slots = GetInterfaceAs<IBDispatchBag>(view, IID_IBDispatchBag);
  uint32_t handle = 0;
  // The flag is added to those the member already has. A control without a name, or whose name is
  // no member, is passed over, and the method still returns 1.
  if (bag && slots && !bag->IsReleased() && m_control.NameId() > 0 && bag->FindMember(m_control.NameId(), &handle, 0))
    slots->SetSlotFlags(handle, slots->GetSlotFlags(handle) | kMemberMadeByConstructor);
  return 1;
}

int32_t COrvikPanelAg::GetKey(int32_t &key) {
  // The position is read from the list on each call, so the key follows a change of tab order and
  // must not be kept across one. Without a container it is -1.
  key = m_control.Container() ? m_control.Container()->FindControlIndex(&m_control) : -1;
  return key;
}

// Takes a reference on each of up to four objects: the form's window object, the form's script
// object, the control and the control's script object. Unlock must give back the same ones.
void COrvikPanelAg::Lock() {
  if (IFormServices *form = FormOf(m_control)) form->FormWindowObject()->AddRef();
  if (ISupports *formFace = Form()) formFace->AddRef();
  m_control.AddRef();
  if (ISupports *face = m_control.ScriptFace()) face->AddRef();
}

// All pointers are fetched before the first release, because they are reached through the control.
void COrvikPanelAg::Unlock() {
  IFormServices *form = FormOf(m_control);
  ISupports *window = form ? form->FormWindowObject() : nullptr;
  ISupports *formFace = Form();
  ISupports *face = m_control.ScriptFace();
  // This may be the last reference to the control, and the aggregate lives inside it. From here on
  // only the local pointers may be used, not `m_control` or any other member.
  m_control.Release();
  if (face) face->Release();
  if (window) window->Release();
  if (formFace) formFace->Release();
}

void COrvikPanelAg::SetPositionFromCorners(long double top, long double left, long double bottom, long double right,
                                           int resize) {
  m_control.Left(left, 1);
  m_control.Top(top, 1);
  // Without `resize` the right and bottom corners are ignored and the size stays. With it, left 10
  // and right 19 give a width of 10.
  if (!resize) return;
  m_control.Width(right - left + 1, 1);
  m_control.Height(bottom - top + 1, 1);
}

int32_t COrvikPanelAg::Render(HDC dc, RECT &rect, int32_t first, int32_t second) {
  // A control without a painter counts as done and leaves the area unpainted.
  return m_renderCallback ? m_renderCallback(m_control, dc, rect, first, second) : 1;
}

namespace {

// Twips per unit of the scales that have a fixed size; characters and
// pixels go through the screen's pixels.
long double TwipsPerUnit(int32_t metric) {
  // 0 means the scale has no fixed size. Callers must test for it before dividing and take the way
  // through pixels instead.
  switch (metric) {
    case kScaleTwips: return 1;
    case kScalePoints: return 20;
    case kScaleInches: return 1440;
    case kScaleCentimetres: return 566.929L;
    case kScaleMillimetres: return 56.693L;
    default: return 0;
  }
}

long double TwipsToUnits(IControlContainer &container, long double twips, bool across) {
  const long double perUnit = TwipsPerUnit(container.GetMetric());
  if (perUnit != 0) return twips / perUnit;
  // An inch has 1440 twips, so 720 twips at 96 dots per inch are 48 pixels, which the container
  // then turns into its unit. The two directions may differ in resolution, hence `across`.
  const long double pixels = twips * (across ? GetScreenDpiX() : GetScreenDpiY()) / 1440;
  return across ? container.PixelsToUnitsX(pixels) : container.PixelsToUnitsY(pixels);
}

int32_t UnitsToTwips(IControlContainer &container, long double units, bool across) {
  const long double perUnit = TwipsPerUnit(container.GetMetric());
  // The cast drops the fraction: 1 centimetre is 566.929 twips and becomes 566.
  if (perUnit != 0) return static_cast<int32_t>(units * perUnit);
  const int32_t pixels = across ? container.UnitsToPixelsX(units) : container.UnitsToPixelsY(units);
  // Multiplying before dividing keeps the precision of whole numbers: 48 pixels at 96 dots per
  // inch give 69120 / 96 = 720 twips.
  return pixels * 1440 / (across ? GetScreenDpiX() : GetScreenDpiY());
}

// Whether the container lies on a report page: the page itself, or a
// control's container (a pane's) placed on it, at any depth.
bool MeasuresInReportTwips(IControlContainer &container) {
  // A pane answers 0 for IsReportContainer even on a page, so the walk climbs from a container to
  // the control owning it and on to that control's container. It ends with false at a container
  // that no control owns, such as a form.
  for (IControlContainer *at = &container; at;) {
    if (at->IsReportContainer()) return true;
    COrvikPanelObject *owner = at->GetOwningControl();
    at = owner ? owner->Container() : nullptr;
  }
  return false;
}

}  // namespace

void COrvikPanelAg::RenderRect(RECT &rect, int set) {
  IControlContainer *container = m_control.Container();
  // Without a container there is no unit to convert with, so the caller's rectangle stays as it
  // was.
  if (!container) return;
  // A report page's container keeps its elements' rectangles in twips
  // already, whatever the report's unit: taking them through the screen's
  // pixels again would place elements of a report measured in pixels or
  // characters fifteen times too far, off the page. A pane's children on
  // the page take the page's conversions through the pane.
  if (MeasuresInReportTwips(*container)) {
    if (!set) {
      rect = m_control.PixelRect();
      return;
    }
    // The container's pixels are twips here, so its ordinary conversions turn the rectangle
    // straight into the report's unit.
    m_control.Top(container->PixelsToUnitsY(rect.top), 1);
    m_control.Left(container->PixelsToUnitsX(rect.left), 1);
    m_control.Height(container->PixelsToUnitsY(rect.bottom - rect.top), 1);
    m_control.Width(container->PixelsToUnitsX(rect.right - rect.left), 1);
    return;
  }
  // Width and height come from the differences of the corners. In points, left 200 and right 1000
  // set left to 10 and width to 800 / 20 = 40.
  if (set) {
    m_control.Top(TwipsToUnits(*container, rect.top, false), 1);
    m_control.Left(TwipsToUnits(*container, rect.left, true), 1);
    m_control.Height(TwipsToUnits(*container, rect.bottom - rect.top, false), 1);
    m_control.Width(TwipsToUnits(*container, rect.right - rect.left, true), 1);
    return;
  }
  long double left = 0, top = 0, width = 0, height = 0;
  m_control.UnitMeasures(left, top, width, height);
  rect.left = UnitsToTwips(*container, left, true);
  rect.top = UnitsToTwips(*container, top, false);
  // Right is the converted left plus the converted width, so the width is rounded the same
  // wherever the control stands. Left 1 and width 2 centimetres give 566 + 1133 = 1699, where
  // converting 3 centimetres at once would give 1700.
  rect.right = rect.left + UnitsToTwips(*container, width, true);
  rect.bottom = rect.top + UnitsToTwips(*container, height, false);
}

int32_t COrvikPanelAg::Notify(int32_t code) {
  if (code == kRowsetNoticeFieldsGone) {
    ScopedCell unlinked;
    CVar::SetCString(*unlinked, "");
    m_control.DataLink(*unlinked, 1);
  } else if (code > kRowsetNoticeLastQuestion && code != kRowsetNoticeClosed) {
    // The row moved, was re-read or written: the window shows it too.
    m_control.ReadBoundField();
    m_control.ShowLinkedValueAgain();
  }
  // The answer is 1 for every code, including those that change nothing here.
  return 1;
}
