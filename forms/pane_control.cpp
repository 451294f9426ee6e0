// The pane: its child list, which takes units and the form from the pane's
// own container, and its part of a report page.
#include "forms/pane_control.h"

#include <algorithm>

#include "forms/control_border.h"
#include "forms/panel_aggregate.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/system_colors.h"

namespace {

// Makes the pane itself the container of its children, so the report core and the name and order
// lookups all work on the pane's own m_children. Units, the form's services and the top object are
// asked of the owner, with fixed answers when there is none. On a report page the aggregate calls
// this callback, which hands over to RenderPane; the cast down holds because the pane's
// constructor registers it on its own aggregate.
int32_t RenderPaneChildren(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t) {
  return static_cast<COrvikPane &>(control).RenderPane(dc, area, flags);
}

}  // namespace

// The core receives a reference to this same object while it is still being built: m_children does
// not exist yet at that point.
COrvikPane::COrvikPane(IControlContainer *owner, int16_t nameId)
    : COrvikPanelObject(owner, kControlPane, nameId),
      CRepContainerCore(*static_cast<IControlContainer *>(this)),
      m_owner(owner) {
  Color("BtnFace", 1);
  Aggregate().Border(1, 1);
  Aggregate().SetRenderCallback(&RenderPaneChildren);
}

COrvikPane::~COrvikPane() {
  // The pane's children go with it.
  while (!m_children.empty()) {
    COrvikPanelObject *child = m_children.front();
    // The entry goes before the child is detached and destroyed, so the loop ends whatever
    // DestroyControl does, and a search of the list during it no longer finds the child.
    m_children.erase(m_children.begin());
    child->DetachFromContainer();
    child->DestroyControl();
  }
}

void *COrvikPane::GetInterface(int id) {
  if (id == IID_CRepContainerCore) return static_cast<IRepContainerCore *>(this);
  if (id == IID_IControlContainer) return static_cast<IControlContainer *>(this);
  return COrvikPanelObject::GetInterface(id);
}

COrvikPanelObject *COrvikPane::GetControl(int32_t index) {
  return index >= 0 && index < GetControlCount() ? m_children[static_cast<size_t>(index)] : nullptr;
}

void COrvikPane::AddControl(COrvikPanelObject *control) {
  if (control) m_children.push_back(control);
}

// Erasing first makes `to` the final index in both directions: in A B C D, 0 to 2 gives B C A D,
// and 3 to 1 gives A D B C. Moving to the last index inserts at the end of the shortened list.
int32_t COrvikPane::MoveControlOrder(int32_t from, int32_t to) {
  const int32_t last = GetControlCount() - 1;
  if (from < 0 || to < 0 || from == to || from > last || to > last) return last;
  COrvikPanelObject *moved = m_children[static_cast<size_t>(from)];
  m_children.erase(m_children.begin() + from);
  m_children.insert(m_children.begin() + to, moved);
  return last;
}

// An index out of range is ignored, and the removed control is not destroyed.
void COrvikPane::RemoveEntryAt(int32_t index) {
  if (index >= 0 && index < GetControlCount()) m_children.erase(m_children.begin() + index);
}

int32_t COrvikPane::FindControlIndex(COrvikPanelObject *control) {
  auto found = std::find(m_children.begin(), m_children.end(), control);
  return control && found != m_children.end() ? static_cast<int32_t>(found - m_children.begin()) : -1;
}

int COrvikPane::HasControlNamed(const char *name) {
  // A name never interned is no child's, and stays out of the name table.
  const int16_t id = LookupName(name);
  return id > 0 && std::any_of(m_children.begin(), m_children.end(),
                               [id](COrvikPanelObject *child) { return child->NameId() == id; });
}

ISupports *COrvikPane::GetObjectOfView() { return ScriptFace(); }
int32_t COrvikPane::GetMetric() { return m_owner ? m_owner->GetMetric() : 0; }
int32_t COrvikPane::UnitsToPixelsX(long double value) { return m_owner ? m_owner->UnitsToPixelsX(value) : 0; }
int32_t COrvikPane::UnitsToPixelsY(long double value) { return m_owner ? m_owner->UnitsToPixelsY(value) : 0; }
long double COrvikPane::PixelsToUnitsX(long double pixels) { return m_owner ? m_owner->PixelsToUnitsX(pixels) : 0; }
long double COrvikPane::PixelsToUnitsY(long double pixels) { return m_owner ? m_owner->PixelsToUnitsY(pixels) : 0; }
ISupports *COrvikPane::GetTopObject() { return m_owner ? m_owner->GetTopObject() : nullptr; }
// Without an owner the pane counts as running.
int COrvikPane::IsContainerRunning() { return !m_owner || m_owner->IsContainerRunning(); }
IFormServices *COrvikPane::GetFormServices() { return m_owner ? m_owner->GetFormServices() : nullptr; }

// RenderChildren gets the copy `inside`, and `rect` is kept for the border, which is drawn last,
// over the children. A null device context leaves out the border but still answers 1.
int32_t COrvikPane::RenderPane(HDC dc, const RECT &area, int32_t flags) {
  RECT rect{};
  Aggregate().RenderRect(rect, 0);
  OffsetRect(&rect, area.left, area.top);
  RECT inside = rect;
  IReportElementRenderer *renderer = GetReportElementRenderer();
  if (!renderer || !RenderChildren(dc, inside, rect.bottom - rect.top, flags, renderer->CurrentHits())) return 0;
  if (dc) DrawBorderStyle(dc, rect, Aggregate().BorderStyle(0, 0), GetSysColor(COLOR_BTNSHADOW), nullptr, 0);
  return 1;
}
