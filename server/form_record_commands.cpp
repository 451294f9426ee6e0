// The record commands of a form's toolbar and menus, which act on the
// current work area, and the form's page count.
#include <algorithm>

#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "forms/panel_object.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

constexpr int kAppendingRecord = 3;

}  // namespace

int32_t CFormAg::BeginAppend() {
  const uint16_t area = CurrentWorkArea();
  if (IsAreaInUse(area)) GetAreaTableDriver(area).BeginBufferedRecord(kAppendingRecord);
  return 1;
}

int32_t CFormAg::AbandonRecord() {
  const uint16_t area = CurrentWorkArea();
  if (IsAreaInUse(area)) AbandonAreaChanges(area);
  return 1;
}

int32_t CFormAg::SaveRecord() {
  const uint16_t area = CurrentWorkArea();
  COrvikPanelObject *current = m_owner.CurrentControl();
  if (IsAreaInUse(area) && (!current || current->ValidateOnLeave())) PostAreaChanges(area);
  return 1;
}

int32_t CFormAg::PageCount() {
  int32_t pages = 1;
  for (int32_t i = 0; i < m_owner.GetControlCount(); ++i) pages = std::max(pages, m_owner.GetControl(i)->PageNo());
  return pages;
}
