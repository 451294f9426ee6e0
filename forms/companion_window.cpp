// A companion's window on a designed form: its bitmap at its place, which
// the object it stands for keeps in the form's units.
#include "forms/companion.h"

#include "forms/control_container.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_procedure.h"

namespace {

constexpr char kCompanionWindowClass[] = "KoralCompanion";

// The static makes the registration run once; Windows refuses a second class of the same name. The
// class has the default procedure, and the icon's own painting is in HandleWindowMessage.
void RegisterCompanionWindowClass() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kCompanionWindowClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  (void)registered;
}

// The object's member of that name, or 0 when it has none.
uint32_t CompanionMemberHandle(IBDispatch *object, const char *name) {
  // A name without a positive id cannot be a member. The flags of 0 look the member up without
  // creating it.
  const int16_t id = LookupName(name);
  uint32_t handle = 0;
  return object && id > 0 && object->FindMember(id, &handle, 0) ? handle : 0;
}

// Any other type counts as 0, which ReadIconPosition takes as "no place given".
long double CompanionNumberOf(const CVar &cell) {
  if (cell.tag == TAG_INT) return cell.w0.n;
  if (cell.tag == TAG_FLOAT) return CVar::GetFloat(cell);
  return 0;
}

long double ReadCompanionCoordinate(IBDispatch *object, const char *name) {
  const uint32_t handle = CompanionMemberHandle(object, name);
  if (!handle) return 0;
  ScopedCell value;
  object->GetValue(handle, *value);
  return CompanionNumberOf(*value);
}

// An object without the member is left as it is. The value is stored as a float even where an int
// stood before.
void WriteCompanionCoordinate(IBDispatch *object, const char *name, long double value) {
  const uint32_t handle = CompanionMemberHandle(object, name);
  if (!handle) return;
  ScopedCell cell;
  CVar::SetFloat(*cell, value);
  object->PutValue(handle, *cell);
}

}  // namespace

// Registers first, since a window can be created only from a class that is already registered.
const char *COrvikCompanion::WindowClassName() {
  RegisterCompanionWindowClass();
  return kCompanionWindowClass;
}

// The place is read before the base class makes the window, so that the window appears where the
// object says. On a running form neither happens.
void COrvikCompanion::CreateControlWindow() {
  if (!Container() || Container()->IsContainerRunning()) return;
  ReadIconPosition();
  COrvikPanelObject::CreateControlWindow();
}

LRESULT COrvikCompanion::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return COrvikPanelObject::HandleWindowMessage(message, wParam, lParam);
  PaintIcon();
  return 0;
}

// BeginPaint and EndPaint run even without a bitmap: they validate the window, and without them
// Windows would keep sending WM_PAINT.
void COrvikCompanion::PaintIcon() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(Window(), &paint);
  if (dc && m_iconBitmap) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, m_iconBitmap);
    BitBlt(dc, 0, 0, m_iconSize.cx, m_iconSize.cy, memory, 0, 0, SRCCOPY);
    // The icon's bitmap must leave the memory context before that is deleted, as a bitmap can be
    // selected into one context at a time.
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  EndPaint(Window(), &paint);
}

// The right and bottom passed in are ignored: with a 28 by 28 icon {100, 40, 300, 200} becomes
// {100, 40, 128, 68}. The position is written last because it is taken from the rectangle the base
// class has just set.
void COrvikCompanion::NormalizeRect(RECT rect) {
  rect.right = rect.left + m_iconSize.cx;
  rect.bottom = rect.top + m_iconSize.cy;
  COrvikPanelObject::NormalizeRect(rect);
  WriteIconPosition();
}

// Each axis is read on its own, and a 0 or a missing member keeps the present place on that axis.
// At 10 pixels per unit, left 5 and top 0 move the icon to x = 50 and leave y alone.
void COrvikCompanion::ReadIconPosition() {
  IControlContainer *container = Container();
  auto *object = GetInterfaceAs<IBDispatch>(m_object, IID_IBDispatch);
  if (!container || !object) return;
  RECT place = PixelRect();
  if (const long double left = ReadCompanionCoordinate(object, "left"); left != 0) {
    place.left = container->UnitsToPixelsX(left);
    place.right = place.left + m_iconSize.cx;
  }
  if (const long double top = ReadCompanionCoordinate(object, "top"); top != 0) {
    place.top = container->UnitsToPixelsY(top);
    place.bottom = place.top + m_iconSize.cy;
  }
  SetRect(place.left, place.top, place.right, place.bottom);
  RecomputeUnits();
}

// Stores the corner but not the size, which comes from the icon: 60 pixels at 10 per unit are
// written as 6.0.
void COrvikCompanion::WriteIconPosition() {
  IControlContainer *container = Container();
  auto *object = GetInterfaceAs<IBDispatch>(m_object, IID_IBDispatch);
  if (!container || !object) return;
  const RECT &place = PixelRect();
  WriteCompanionCoordinate(object, "left", container->PixelsToUnitsX(place.left));
  WriteCompanionCoordinate(object, "top", container->PixelsToUnitsY(place.top));
}
