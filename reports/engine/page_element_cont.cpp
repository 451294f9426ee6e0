// A report container's element list and its answers to its controls.
#include "reports/engine/page_element_cont.h"

#include <algorithm>

#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "reports/engine/report_object.h"
#include "reports/engine/stream_source.h"

CPageElementCont::~CPageElementCont() = default;

ISupports *FindReport(ISupports *owner) {
  // Containers lead to their owners, bands to their group or stream
  // source, those to the report; anything else ends the climb.
  while (owner && !owner->GetInterface(IID_IReport)) {
    if (auto *container = GetInterfaceAs<IPageElementCont>(owner, IID_IPageElementCont))
      owner = container->GetParent();
    else if (auto *source = GetInterfaceAs<IStreamSource>(owner, IID_IStreamSource))
      owner = source->GetParent();
    else if (auto *group = GetInterfaceAs<IReportGroup>(owner, IID_IReportGroup))
      owner = group->GetParent();
    else
      owner = nullptr;
  }
  return owner;
}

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
    COrvikPanelObject *element = m_elements.back();
    m_elements.pop_back();
    element->DetachFromContainer();
    element->DestroyControl();
  }
}
