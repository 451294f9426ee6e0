// The control base: its place in its container, its geometry in the
// container's unit, and its end.
#include "forms/panel_object.h"

#include "forms/control_container.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"

namespace {

// Ties a control to its container and keeps two forms of its geometry: the pixel rectangle, which
// decides, and cached values in the container's unit. Every geometry accessor starts with
// SyncUnits; a set then converts and checks the pixels, stores unit value and rectangle, moves the
// window and makes the control the most recent. The name id links the control to a member of the
// view's property bag, which registration enters and renaming or destruction may take away.
// Interface queries that the control doesn't answer itself go to its aggregate, the form window or
// the container's top object.
constexpr int kErrorControlLengthRange = 192;
constexpr int32_t kEveryPage = 0;
constexpr int32_t kNoPage = 255;
constexpr int32_t kLargestPixels = 32767;

// Holds no reference; the destructor clears it when the control it points to goes.
COrvikPanelObject *mostRecentControl = nullptr;

}  // namespace

COrvikPanelObject *COrvikPanelObject::MostRecent() { return mostRecentControl; }

COrvikPanelObject::COrvikPanelObject(IControlContainer *container, int32_t kind, int16_t nameId)
    : m_container(container), m_kind(kind), m_nameId(nameId), m_aggregate(std::make_unique<COrvikPanelAg>(*this)) {
  CVar::SetTag(m_linkCell, TAG_RAW);
  CVar::SetTag(m_valueCell, TAG_RAW);
  if (m_container) m_container->AddControl(this);
  // In a running container a new control takes this place only when it is vacant; a designed one
  // replaces the previous control.
  if (!mostRecentControl || !Running()) mostRecentControl = this;
}

COrvikPanelObject::~COrvikPanelObject() {
  // Set before the steps below, so that a reference taken and dropped during cleanup doesn't start
  // a second destruction.
  m_refCount = kCountDuringCleanup;
  COrvikPanelObject::DestroyControlWindow();
  UnwatchFont();
  if (mostRecentControl == this) mostRecentControl = nullptr;
  // The rowset forgets the control before the field goes.
  UnbindField();
  CVar::Release(m_linkCell);
  CVar::Release(m_valueCell);
  CVar::Release(m_resolvedField);
  if (!m_container) return;
  // Unlike TakeMemberName, this doesn't ask who entered the member: one under the current name
  // goes whenever it holds this control's script object.
  if (m_nameId > 0) {
    ISupports *view = m_container->GetObjectOfView();
    auto *bag = GetInterfaceAs<IBDispatch>(view, IID_IBDispatch);
    auto *members = GetInterfaceAs<IBDispatchBag>(view, IID_IBDispatchBag);
    uint32_t handle = 0;
    // Only the member that holds this control's object goes.
    if (bag && members && !bag->IsReleased() && ScriptFace() && bag->FindMember(m_nameId, &handle, 0)) {
      ScopedCell held;
      bag->GetValue(handle, *held);
      if (held->tag == TAG_OBJECT && CVar::GetObject(*held) == ScriptFace()) members->DeleteMember(handle);
    }
  }
  if (const int32_t index = m_container->FindControlIndex(this); index >= 0) m_container->RemoveEntryAt(index);
}

void *COrvikPanelObject::GetInterface(int id) {
  switch (id) {
    case IID_IControlProps2:
    case IID_COrvikPanelObject: return static_cast<COrvikPanelObject *>(this);
    // The cast matters: this base lies at another address within the object, and the void pointer
    // returned can't be adjusted later.
    case IID_IControlRegister: return static_cast<IControlRegister *>(this);
    case IID_IControlAggregateProps:
    case IID_IKey:
    case IID_ILockObjectOverload:
    case IID_IWndPosition:
    case IID_IClose:
    case IID_IRender: return m_aggregate->GetInterface(id);
    case IID_IContext:
    case IID_IGetFormObj:
    case IID_IMDIMenu:
    case IID_CDefFormWind: {
      IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
      return form ? form->FormWindowObject()->GetInterface(id) : nullptr;
    }
    case IID_IRunMode:
    case IID_IDesignSurface: {
      ISupports *top = m_container ? m_container->GetTopObject() : nullptr;
      return top ? top->GetInterface(id) : nullptr;
    }
    default: return nullptr;
  }
}

void COrvikPanelObject::BecomeMostRecent() {
  mostRecentControl = this;
  if (IFormServices *form = m_container ? m_container->GetFormServices() : nullptr) form->SetFirstControl(this);
}

// A control without a container counts as running, so this does nothing for it. The geometry
// setters skip this test and call BecomeMostRecent directly.
void COrvikPanelObject::MarkAsMostRecent() {
  if (!Running()) BecomeMostRecent();
}

void COrvikPanelObject::DestroyControl() {
  if (ISupports *face = ScriptFace()) {
    if (auto *bag = GetInterfaceAs<IBDispatch>(face, IID_IBDispatch)) {
      bag->Close();
      return;
    }
  }
  // Also reached when the script object has no IBDispatch. Either way the control may be gone
  // afterwards, so no member is touched again.
  Release();
}

int32_t COrvikPanelObject::ReleaseByScript() {
  auto *bag = GetInterfaceAs<IBDispatch>(ScriptFace(), IID_IBDispatch);
  if (!bag) return 0;
  bag->Close();
  return 1;
}

void COrvikPanelObject::RegisterInForm() {
  if (m_nameId < 1 || !m_container || !ScriptFace()) return;
  auto *bag = GetInterfaceAs<IBDispatch>(m_container->GetObjectOfView(), IID_IBDispatch);
  uint32_t handle = 0;
  if (!bag || !bag->FindMember(m_nameId, &handle, kFindCreate)) return;
  ScopedCell face;
  CVar::SetObject(*face, ScriptFace());
  bag->PutValue(handle, *face);
  // Noted only once the member holds the script object; TakeMemberName relies on it to tell this
  // entry from one a script made.
  m_registeredNameId = m_nameId;
}

void COrvikPanelObject::TakeMemberName(int16_t memberNameId) {
  if (memberNameId == m_nameId) return;
  ISupports *view = m_container ? m_container->GetObjectOfView() : nullptr;
  auto *bag = GetInterfaceAs<IBDispatch>(view, IID_IBDispatch);
  auto *members = GetInterfaceAs<IBDispatchBag>(view, IID_IBDispatchBag);
  uint32_t handle = 0;
  if (m_registeredNameId > 0 && m_registeredNameId == m_nameId && bag && members && !bag->IsReleased() &&
      bag->FindMember(m_nameId, &handle, 0)) {
    ScopedCell held;
    bag->GetValue(handle, *held);
    if (held->tag == TAG_OBJECT && CVar::GetObject(*held) == ScriptFace()) members->DeleteMember(handle);
  }
  // Cleared even when nothing was deleted. Entered under 7 and renamed to 9, the control may take
  // member 7 away; a later rename to 12 leaves member 9 alone unless RegisterInForm ran in
  // between.
  m_registeredNameId = -1;
  m_nameId = memberNameId;
}

int32_t COrvikPanelObject::CheckedPixels(int32_t pixels) {
  if (pixels <= kLargestPixels && pixels >= -kLargestPixels) return pixels;
  if (Running()) RaiseError(kErrorControlLengthRange);
  // In design, 40000 becomes 32767 and -40000 becomes -32767. The setter still stores the unit
  // value as given, so the next SyncUnits finds it out of step and takes the units from the
  // clamped rectangle.
  return pixels > 0 ? kLargestPixels : -kLargestPixels;
}

bool COrvikPanelObject::Running() { return !m_container || m_container->IsContainerRunning(); }

bool COrvikPanelObject::IsOnCurrentPage() {
  const int32_t page = m_container ? m_container->GetPageNo() : 1;
  // A control on page 0 shows on page 3 but not on 255; one on page 255 shows there, as the
  // numbers match. Without a container the page counts as 1.
  return m_pageNo == page || (m_pageNo == kEveryPage && page != kNoPage) || page == kEveryPage;
}

void COrvikPanelObject::SyncUnits() {
  if (!m_container) return;
  IControlContainer &c = *m_container;
  // Compares pixels, not units, so a value that was set survives rounding: if 10.3 units give 82
  // pixels, 10.3 stays while the rectangle says 82.
  const bool inStep = c.UnitsToPixelsX(m_left) == m_rect.left && c.UnitsToPixelsY(m_top) == m_rect.top &&
                      c.UnitsToPixelsX(m_width) == m_rect.right - m_rect.left &&
                      c.UnitsToPixelsY(m_height) == m_rect.bottom - m_rect.top;
  if (inStep) return;
  m_left = c.PixelsToUnitsX(m_rect.left);
  m_top = c.PixelsToUnitsY(m_rect.top);
  m_width = c.PixelsToUnitsX(m_rect.right - m_rect.left);
  m_height = c.PixelsToUnitsY(m_rect.bottom - m_rect.top);
}

void COrvikPanelObject::UnitMeasures(long double &left, long double &top, long double &width, long double &height) {
  SyncUnits();
  left = m_left;
  top = m_top;
  width = m_width;
  height = m_height;
}

long double COrvikPanelObject::Left(long double value, int set) {
  SyncUnits();
  if (set && m_container) {
    // Checked before any member changes, so an error raised here leaves the old place whole.
    const int32_t left = CheckedPixels(m_container->UnitsToPixelsX(value));
    m_left = value;
    // Must come before left is overwritten, as it needs the old edge. From left 10 and right 110,
    // a move to 30 gives right 130, and the width stays 100.
    m_rect.right += left - m_rect.left;
    m_rect.left = left;
    MoveWindowToRect();
    BecomeMostRecent();
  }
  return m_left;
}

long double COrvikPanelObject::Top(long double value, int set) {
  SyncUnits();
  if (set && m_container) {
    const int32_t top = CheckedPixels(m_container->UnitsToPixelsY(value));
    m_top = value;
    // The bottom moves by the same distance, which keeps the height: top 20 and bottom 50 moved to
    // top 5 give bottom 35.
    m_rect.bottom += top - m_rect.top;
    m_rect.top = top;
    MoveWindowToRect();
    BecomeMostRecent();
  }
  return m_top;
}

long double COrvikPanelObject::Width(long double value, int set) {
  SyncUnits();
  if (set && m_container) {
    // A negative width never reaches the rectangle: a running form raises the error, a designed
    // one keeps and answers the old width.
    if (value < 0) {
      if (Running()) RaiseError(kErrorControlLengthRange);
      return m_width;
    }
    const int32_t pixels = CheckedPixels(m_container->UnitsToPixelsX(value));
    m_width = value;
    // The left edge stays fixed; only the right one moves.
    m_rect.right = m_rect.left + pixels;
    // Marks that a width was set explicitly; Height sets no such flag.
    SetFlag(kControlWidthSet, true);
    MoveWindowToRect();
    BecomeMostRecent();
  }
  return m_width;
}

long double COrvikPanelObject::Height(long double value, int set) {
  SyncUnits();
  if (set && m_container) {
    if (value < 0) {
      if (Running()) RaiseError(kErrorControlLengthRange);
      return m_height;
    }
    const int32_t pixels = CheckedPixels(m_container->UnitsToPixelsY(value));
    m_height = value;
    // Measured from the unchanged top, so the control grows or shrinks at its lower edge.
    m_rect.bottom = m_rect.top + pixels;
    MoveWindowToRect();
    BecomeMostRecent();
  }
  return m_height;
}
