// The form window as the container of its controls: the control list in tab
// order, names, pages and the first control's geometry.
#include <algorithm>

#include "data/access/object_array.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

// Holds a form's controls in one vector whose order is the tab order, and answers lookups by
// index, pointer and name id from it. The first, current and pending-focus pointers refer to
// entries of that vector, so RemoveEntryAt and DestroyControls reset them when an entry goes. The
// Elements collection is a snapshot: adding, moving or removing a control does not update it until
// RebuildElements drops it and builds another. An index out of range gives null here.
COrvikPanelObject *CDefWind::GetControl(int32_t index) {
  return index >= 0 && index < GetControlCount() ? m_controls[static_cast<size_t>(index)] : nullptr;
}

void CDefWind::AddControl(COrvikPanelObject *control) {
  // A new control of a name replaces the listed one; unnamed ones (a name id
  // below 1, as companions have) never do.
  if (control->NameId() > 0) {
    for (int32_t i = 0; i < GetControlCount(); ++i) {
      COrvikPanelObject *old = m_controls[static_cast<size_t>(i)];
      if (old->NameId() != control->NameId()) continue;
      // The list and the pointers into it let go of the old control before it is destroyed.
      RemoveEntryAt(i);
      old->DetachFromContainer();
      old->DestroyControl();
      break;
    }
  }
  m_controls.push_back(control);
  // Set when there was no first control yet; MoveControlOrder leaves it alone, so it can differ
  // from entry 0.
  if (!m_firstControl) m_firstControl = control;
}

// The target index counts in the finished list: moving 1 to 3 in a, b, c, d gives a, c, d, b. The
// last index is returned whether or not anything moved.
int32_t CDefWind::MoveControlOrder(int32_t from, int32_t to) {
  const int32_t last = GetControlCount() - 1;
  if (from < 0 || to < 0 || from == to || from > last || to > last) return last;
  COrvikPanelObject *moved = m_controls[static_cast<size_t>(from)];
  m_controls.erase(m_controls.begin() + from);
  m_controls.insert(m_controls.begin() + to, moved);
  return last;
}

void CDefWind::RemoveEntryAt(int32_t index) {
  if (index < 0 || index >= GetControlCount()) return;
  COrvikPanelObject *control = m_controls[static_cast<size_t>(index)];
  m_controls.erase(m_controls.begin() + index);
  if (m_firstControl == control) m_firstControl = m_controls.empty() ? nullptr : m_controls.front();
  if (m_currentControl == control) m_currentControl = nullptr;
  if (m_pendingFocus == control) m_pendingFocus = nullptr;
}

int32_t CDefWind::FindControlIndex(COrvikPanelObject *control) {
  if (!control) return -1;
  auto found = std::find(m_controls.begin(), m_controls.end(), control);
  return found == m_controls.end() ? -1 : static_cast<int32_t>(found - m_controls.begin());
}

int CDefWind::HasControlNamed(const char *name) {
  const int16_t id = LookupName(name);
  // Without this an unknown name, looked up as -1, would match the unnamed controls.
  if (id <= 0) return 0;
  return std::any_of(m_controls.begin(), m_controls.end(),
                     [id](COrvikPanelObject *control) { return control->NameId() == id; });
}

int32_t CDefWind::GetPageNo() { return m_aggregate->GetPageNo(); }

int32_t CDefWind::GetMetric() { return m_aggregate->GetMetric(); }

ISupports *CDefWind::First() {
  COrvikPanelObject *first = GetControl(0);
  return first ? first->ScriptFace() : nullptr;
}

// Stops at the first control with name id -1, even when its script object is null.
ISupports *CDefWind::NextObj() {
  for (COrvikPanelObject *control : m_controls)
    if (control->NameId() == -1) return control->ScriptFace();
  return nullptr;
}

long double CDefWind::FirstControlBottom() {
  return m_firstControl ? m_firstControl->Top(0, 0) + m_firstControl->Height(0, 0) : 0;
}

long double CDefWind::FirstControlRight() {
  return m_firstControl ? m_firstControl->Left(0, 0) + m_firstControl->Width(0, 0) : 0;
}

ISupports *CDefWind::RebuildElements() {
  DropElements();
  static const int16_t collectionName = InternNameCopy("Elements");
  auto *collection = new CObjectArray(ScriptObject(), collectionName, kObjectArray);
  int32_t count = 0;
  for (COrvikPanelObject *control : m_controls) {
    if (control->NameId() < 1 || !control->ScriptFace()) continue;
    collection->AddNamed(NameText(control->NameId()), control->ScriptFace(), 0);
    ++count;
  }
  // Skipped controls leave no gap: the size is the number of entries added, not the length of the
  // control list.
  collection->SetSize(count);
  // The collection's script object holds it from here on.
  m_elements = collection->ScriptObject();
  collection->Release();
  return m_elements;
}

// Empties the collection before letting go of it, so a script still holding it no longer reaches
// the controls through it.
void CDefWind::DropElements() {
  if (!m_elements) return;
  // Asked through the script object, which answers for the collection only
  // while it holds it.
  if (auto *collection = GetInterfaceAs<IObjectArray>(m_elements, IID_IObjectArray))
    static_cast<CObjectArray *>(collection)->RemoveAll();
  m_elements->Release();
  m_elements = nullptr;
}

void CDefWind::DestroyControls() {
  DropElements();
  while (!m_controls.empty()) {
    COrvikPanelObject *control = m_controls.back();
    // Taken off the list before it is destroyed, so the loop goes on from a list without it.
    m_controls.pop_back();
    control->DetachFromContainer();
    control->DestroyControl();
  }
  m_firstControl = nullptr;
  m_currentControl = nullptr;
  m_pendingFocus = nullptr;
}
