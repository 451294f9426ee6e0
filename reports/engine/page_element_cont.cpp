// A report container's element list and its answers to its controls.
#include "reports/engine/page_element_cont.h"

#include <algorithm>

#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "reports/engine/report_object.h"

// Keeps a container's list of element pointers, which it does not own, and answers its controls
// from that list and from the report. Measures, the top object and the run state go through
// Report(), each with a fallback for a null report: default units, no top object, running. The
// destructor closes no elements, so a derived class calls CloseElements from its own, while its
// overrides still answer.
CPageElementCont::~CPageElementCont() = default;

// Each cast picks a different base of the object, and void * drops the type, so the caller must
// cast back to the very type its id names.
void *CPageElementCont::ContainerInterface(int id) {
  switch (id) {
    case IID_CRepContainerCore: return static_cast<IRepContainerCore *>(this);
    case IID_IPageElementCont:
    case IID_IPageElementContSecond: return static_cast<IPageElementCont *>(this);
    case IID_IControlContainer: return static_cast<IControlContainer *>(this);
    default: return nullptr;
  }
}

COrvikPanelObject *CPageElementCont::GetControl(int32_t index) {
  return index >= 0 && index < GetControlCount() ? m_elements[static_cast<size_t>(index)] : nullptr;
}

void CPageElementCont::AddControl(COrvikPanelObject *control) {
  if (control && GetControlCount() < kPageElementLimit) m_elements.push_back(control);
}

void CPageElementCont::RemoveEntryAt(int32_t index) {
  if (index >= 0 && index < GetControlCount()) m_elements.erase(m_elements.begin() + index);
}

int32_t CPageElementCont::FindControlIndex(COrvikPanelObject *control) {
  if (!control) return -1;
  auto found = std::find(m_elements.begin(), m_elements.end(), control);
  return found == m_elements.end() ? -1 : static_cast<int32_t>(found - m_elements.begin());
}

int CPageElementCont::HasControlNamed(const char *name) {
  // A name never interned is no member's, and stays out of the name table.
  const int16_t id = LookupName(name);
  auto *owner = GetInterfaceAs<IBDispatch>(GetParent(), IID_IBDispatch);
  uint32_t handle = 0;
  return id > 0 && owner && owner->FindMember(id, &handle, 0);
}

ISupports *CPageElementCont::GetTopObject() {
  CReport *report = Report();
  return report ? report->ScriptObject() : nullptr;
}

ReportUnits CPageElementCont::Units() {
  CReport *report = Report();
  return report ? report->Units() : ReportUnits{};
}

int CPageElementCont::IsContainerRunning() {
  CReport *report = Report();
  return !report || report->IsRunMode();
}

void CPageElementCont::CloseElements() {
  while (!m_elements.empty()) {
    // The pointer leaves the list before the element is touched, so an element that looks itself
    // up while closing is no longer found.
    COrvikPanelObject *element = m_elements.back();
    m_elements.pop_back();
    element->DetachFromContainer();
    element->DestroyControl();
  }
}
