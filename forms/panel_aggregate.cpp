// The control aggregate's properties and methods, and default control names.
#include "forms/panel_aggregate.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "forms/control_container.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/child_objects.h"
#include "objects/method_arguments.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/name_lookup.h"

namespace {

// Answers a control's shared script properties and methods by reading and writing the control that
// the aggregate refers to, and finds default names for new controls. Property methods store the
// value first when `set` is non-zero, then return what the control now holds, so one call serves
// both directions. Names are the involved part: a control goes by the member of its container's
// object that holds it, so renaming also moves that member. Name and MakeUniqueControlName first
// have a running container's children linked to their members again, which reaches
// RelinkControlToMember once InstallControlRelinker has registered it.
constexpr int kErrorMissingArgument = 58;
constexpr int kErrorTooManyArguments = 59;
constexpr int kErrorBadName = 105;
constexpr int kErrorNameInUse = 145;
constexpr int kErrorAggregateRange = 192;
constexpr int kErrorNotANumber = 163;
constexpr int32_t kLargestId = 32765;
constexpr int32_t kLastPage = 255;
constexpr size_t kLongestName = 33;

// Bytes above 127 count as letters whatever the locale says, and a digit passes except in first
// place: `button1` is accepted, `1button` is not. The parameter is unsigned because isalpha and
// isdigit are undefined for negative values.
bool IsControlNameCharacter(unsigned char c, bool first) {
  return std::isalpha(c) || c == '_' || c > 127 || (!first && std::isdigit(c));
}

// Null counts as length 0 and is refused like the empty name; 33 characters pass and 34 do not.
bool IsControlIdentifier(const char *name) {
  const size_t length = name ? std::strlen(name) : 0;
  if (length == 0 || length > kLongestName) return false;
  for (size_t i = 0; i < length; ++i)
    if (!IsControlNameCharacter(static_cast<unsigned char>(name[i]), i == 0)) return false;
  return true;
}

IBDispatch *ContainerBag(IControlContainer *container) {
  return container ? GetInterfaceAs<IBDispatch>(container->GetObjectOfView(), IID_IBDispatch) : nullptr;
}

// The lookup passes 0 rather than kFindCreate, so asking does not make the member. A released
// object counts as having no members.
bool IsContainerMember(IControlContainer *container, int16_t nameId) {
  IBDispatch *bag = ContainerBag(container);
  uint32_t handle = 0;
  return bag && !bag->IsReleased() && bag->FindMember(nameId, &handle, 0);
}

// A member that only the assignment being evaluated made: in
// `this.button1 = new Button(this)` the member button1 exists before the
// button is built, to receive it, and is no name in use.
bool IsMemberMadeForNewControl(IControlContainer *container, int16_t nameId) {
  IBDispatch *bag = ContainerBag(container);
  uint32_t handle = 0;
  return bag && !bag->IsReleased() && bag->FindMember(nameId, &handle, 0) &&
         IsMemberAwaitingAssignment(bag, handle);
}

// A control held by a member of its own container goes by that member's
// name; a control of another container that a member merely refers to keeps
// its own.
void RelinkControlToMember(ISupports *parent, ISupports *child, int16_t memberNameId) {
  auto *control = GetInterfaceAs<COrvikPanelObject>(child, IID_COrvikPanelObject);
  IControlContainer *container = control ? control->Container() : nullptr;
  if (container && container->GetObjectOfView() == parent) control->TakeMemberName(memberNameId);
}

// A form file assigns a control to its member before it names the control
// after that member: the member holding the control itself is no clash.
bool ContainerMemberHolds(IControlContainer *container, int16_t nameId, ISupports *face) {
  IBDispatch *bag = ContainerBag(container);
  uint32_t handle = 0;
  if (!face || !bag || bag->IsReleased() || !bag->FindMember(nameId, &handle, 0)) return false;
  ScopedCell held;
  bag->GetValue(handle, *held);
  // The tag is tested first because a member may hold something other than an object. The
  // comparison is by identity: it must be the same script object.
  return held->tag == TAG_OBJECT && CVar::GetObject(*held) == face;
}

// Integers and floats are taken as they are; a value with another tag raises the error, with no
// conversion from text.
long double MoveArgumentNumber(const CVar &value) {
  if (value.tag == TAG_INT) return value.w0.n;
  if (value.tag == TAG_FLOAT) return CVar::GetFloat(value);
  RaiseErrorText(kErrorNotANumber, "");
  return 0;
}

}  // namespace

// Each cast gives the address of that interface's own part of the object. Through the void pointer
// a caller can't adjust it later, so a new case must cast to exactly the interface its id names.
// The call adds no reference.
void *COrvikPanelAg::GetInterface(int id) {
  switch (id) {
    case IID_IControlAggregateProps: return static_cast<IControlAggregateProps *>(this);
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_ILockObjectOverload: return static_cast<ILockObjectOverload *>(this);
    case IID_IWndPosition: return static_cast<IWndPosition *>(this);
    case IID_IClose: return static_cast<IClose *>(this);
    case IID_IRender: return static_cast<IRender *>(this);
    default: return nullptr;
  }
}

int32_t COrvikPanelAg::AddRef() { return m_control.AddRef(); }

int32_t COrvikPanelAg::Release() { return m_control.Release(); }

ISupports *COrvikPanelAg::Parent() {
  return m_control.Container() ? m_control.Container()->GetObjectOfView() : nullptr;
}

ISupports *COrvikPanelAg::Form() { return m_control.Container() ? m_control.Container()->GetTopObject() : nullptr; }

int32_t COrvikPanelAg::ID(int32_t value, int set) {
  if (set) {
    const int32_t before = m_control.WindowId();
    // Out-of-range ids are clamped, not refused: 40000 becomes 32765 and -40000 becomes -32765.
    // The id is then read back for the comparison, so a set that ends at the same id leaves the
    // window alone.
    m_control.SetWindowId(value > kLargestId ? kLargestId : value < -kLargestId ? -kLargestId : value);
    if (m_control.WindowId() != before) m_control.RecreateWindow();
  }
  return m_control.WindowId();
}

// The pointer leads into the control's own string and holds only until that text changes. A null
// value is stored as an empty text.
const char *COrvikPanelAg::StatusMessage(const char *value, int set) {
  if (set) m_control.StatusText() = value ? value : "";
  return m_control.StatusText().c_str();
}

// The flag is the lasting state and is what a read returns; the window, if there is one, merely
// follows it.
int32_t COrvikPanelAg::Enabled(int32_t value, int set) {
  if (set) {
    m_control.SetFlag(kControlEnabled, value != 0);
    if (HWND hwnd = m_control.Window()) EnableWindow(hwnd, value != 0);
  }
  return m_control.HasFlag(kControlEnabled);
}

int32_t COrvikPanelAg::Visible(int32_t value, int set) {
  if (set) {
    m_control.SetFlag(kControlVisible, value != 0);
    // ShouldShow decides about the window, not the value just set, so the property can read 1
    // while the window stays hidden. SW_SHOWNA shows it without activating it.
    if (HWND hwnd = m_control.Window()) ShowWindow(hwnd, m_control.ShouldShow() ? SW_SHOWNA : SW_HIDE);
  }
  return m_control.HasFlag(kControlVisible);
}

int32_t COrvikPanelAg::PageNo(int32_t value, int set) {
  if (set) {
    // Both ends are allowed: 0 and 255 pass, -1 and 256 raise the error.
    if (value < 0 || value > kLastPage) RaiseError(kErrorAggregateRange);
    m_control.SetPageNo(value);
    // Changing the page may bring the control onto the current page or take it off, so the window
    // is shown or hidden at once. Being on the current page is not enough: the visible flag must
    // be set too.
    if (HWND window = m_control.Window(); window && m_control.CanUpdateWindow())
      ShowWindow(window, m_control.IsOnCurrentPage() && m_control.HasFlag(kControlVisible) ? SW_SHOW : SW_HIDE);
  }
  return m_control.PageNo();
}

int32_t COrvikPanelAg::CUATab(int32_t value, int set) {
  if (set) m_cuaTab = value;
  return m_cuaTab;
}

int32_t COrvikPanelAg::SpinOnly(int32_t value, int set) {
  if (set) m_spinOnly = value;
  return m_spinOnly;
}

const char *COrvikPanelAg::Name(const char *value, int set) {
  // A running form's controls go by the members that hold them; a set
  // starts from that name too, so the member it leaves is the one given up.
  if (IControlContainer *container = m_control.Container(); container && container->IsContainerRunning())
    RelinkChildObjects(container->GetObjectOfView());
  if (set) {
    // The name is checked before it is interned, so a refused text does not enter the name table.
    if (!IsControlIdentifier(value)) RaiseErrorText(kErrorBadName, value ? value : "");
    const int16_t oldId = m_control.NameId();
    // The comparison ignores case, so going from `button1` to `Button1` skips the clash test and
    // the member work and only stores the id again.
    const bool sameName = oldId > 0 && strcasecmp(NameText(oldId), value) == 0;
    const int16_t newId = InternNameCopy(value);
    if (!sameName) {
      IControlContainer *container = m_control.Container();
      if (IsContainerMember(container, newId) && !ContainerMemberHolds(container, newId, m_control.ScriptFace()))
        RaiseErrorText(kErrorNameInUse, value);
      IBDispatch *bag = ContainerBag(container);
      auto *members = GetInterfaceAs<IBDispatchBag>(container ? container->GetObjectOfView() : nullptr,
                                                    IID_IBDispatchBag);
      uint32_t handle = 0;
      // kFindCreate makes the member if it is missing. A control without a script object has
      // nothing to put there, so it changes its name id and no members.
      if (bag && m_control.ScriptFace() && bag->FindMember(newId, &handle, kFindCreate)) {
        ScopedCell face;
        CVar::SetObject(*face, m_control.ScriptFace());
        // The new member is filled before the old one is deleted, so the object is not left
        // without a member for the control in between. `handle` is reused for the old member,
        // which is why the value must be put first.
        bag->PutValue(handle, *face);
        if (oldId > 0 && members && bag->FindMember(oldId, &handle, 0)) members->DeleteMember(handle);
      }
    }
    m_control.SetNameId(newId);
  }
  return m_control.NameId() > 0 ? NameText(m_control.NameId()) : "";
}

int32_t COrvikPanelAg::ReleaseControl() { return m_control.ReleaseByScript(); }

int32_t COrvikPanelAg::Move(const CMethodArguments &arguments) {
  if (arguments.Count() < 1) RaiseErrorText(kErrorMissingArgument, "1");
  if (arguments.Count() > 4) RaiseErrorText(kErrorTooManyArguments, "4");
  // Arguments are taken from last to first, each converted just before it is set: (10, 20, 30)
  // sets width 30, then top 20, then left 10.
  for (int32_t i = arguments.Count() - 1; i >= 0; --i) {
    const long double value = MoveArgumentNumber(arguments[i]);
    switch (i) {
      case 3: m_control.Height(value, 1); break;
      case 2: m_control.Width(value, 1); break;
      case 1: m_control.Top(value, 1); break;
      default: m_control.Left(value, 1); break;
    }
  }
  return 1;
}

// Two places are asked: the members of the container's object, by id, and its controls, by text. A
// name without a positive id can't match a member, but the controls are still asked.
bool IsControlNameTaken(const char *name, IControlContainer &container) {
  const int16_t id = LookupName(name);
  return (id > 0 && IsContainerMember(&container, id)) || container.HasControlNamed(name);
}

int16_t MakeUniqueControlName(const char *baseWord, IControlContainer &container, std::string &name) {
  // A control stored under a member of its own name has left its default
  // name free (`this.ok = new Button(this)` no longer holds button1).
  if (container.IsContainerRunning()) RelinkChildObjects(container.GetObjectOfView());
  // With `button1` a member and `button2` a control's name, the third round returns the id of
  // `button3` and leaves that text in `name`. The candidate is interned before the tests, since
  // members are looked up by id.
  for (int32_t n = 1;; ++n) {
    name = std::string(baseWord) + std::to_string(n);
    const int16_t id = InternCString(name);
    if ((!IsContainerMember(&container, id) || IsMemberMadeForNewControl(&container, id)) &&
        !container.HasControlNamed(name.c_str()))
      return id;
  }
}

// Until this has run, the RelinkChildObjects calls above do not reach RelinkControlToMember, and
// controls do not take their members' names through them.
void InstallControlRelinker() { AddChildRelinker(&RelinkControlToMember); }
