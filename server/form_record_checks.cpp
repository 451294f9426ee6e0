// What must pass before a form leaves its record or closes: its CanClose
// event and its current control's Valid event, and the record locks of the
// work areas its controls show before a table-linked value changes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "data/access/field_object.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "data/access/rowset_interfaces.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/prompts.h"
#include "foundation/var.h"
#include "objects/event_firing.h"
#include "objects/method_arguments.h"
#include "script/vm/conversions.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

constexpr int kRecordChangedMessageId = 20581;
constexpr int32_t kRowsetClosedState = 0;

// Clears the form's inside-validation mark on every way out.
class InsideValidationMark {
 public:
  explicit InsideValidationMark(bool &mark) : m_mark(mark) { m_mark = true; }
  ~InsideValidationMark() { m_mark = false; }
  InsideValidationMark(const InsideValidationMark &) = delete;
  InsideValidationMark &operator=(const InsideValidationMark &) = delete;

 private:
  bool &m_mark;
};

// The rowset of a bound field: the field's parent is the rowset's field
// array, whose parent is the rowset.
ISupports *RowsetOfBoundField(IFieldProps *field) {
  ISupports *array = field->Parent(nullptr, 0);
  auto *fields = GetInterfaceAs<IObjectArray>(array, IID_IObjectArray);
  return fields ? fields->Parent(nullptr, 0) : nullptr;
}

// A rowset-bound control may change its value only in a rowset that edits
// or searches, and only once the rowset locked the row.
bool LockBoundRow(IFieldProps *field) {
  ISupports *rowset = RowsetOfBoundField(field);
  auto *props = GetInterfaceAs<IRowSetProps>(rowset, IID_IRowSetProps);
  auto *lock = GetInterfaceAs<IRowSetLock>(rowset, IID_IRowSetLock);
  if (!props || !lock || props->State() == kRowsetClosedState) return false;
  // lockRow takes no arguments: a mode would be refused as one too many.
  const CMethodArguments none(0, [](int32_t) -> const CVar * { return nullptr; });
  return lock->LockRow(none) != 0;
}

}  // namespace

bool CDefWind::SetReady(bool ready) {
  const bool before = m_ready;
  m_ready = ready;
  return before;
}

bool CDefWind::EchoesServedControls() { return m_aggregate->GetServerEcho(); }

void CDefWind::CollectControlAreas(std::vector<uint16_t> &areas) {
  for (COrvikPanelObject *control : m_controls) {
    const int32_t area = control->GetLinkWorkArea();
    if (area < 0) continue;
    if (std::find(areas.begin(), areas.end(), static_cast<uint16_t>(area)) == areas.end())
      areas.push_back(static_cast<uint16_t>(area));
  }
}

bool CDefWind::CanCloseForm() {
  InsideValidationMark mark(m_insideValidation);
  if (!m_runMode) return true;
  TaskResult answer = FireCanClose(ScriptObject());
  if (answer && (**answer).tag != TAG_CALL_MARKER && (**answer).tag != TAG_RAW && !ValueToLogical(**answer))
    return false;
  if (m_currentControl && !m_controls.empty() && m_currentControl->CanEnter()) {
    if (!m_currentControl->ValidateOnLeave()) return false;
    m_currentControl->SetFlag(kControlValueChanged, false);
  }
  return true;
}

bool CDefWind::LockLinkedRecord(COrvikPanelObject &control, bool report, bool resultWhenChanged) {
  if (IFieldProps *field = control.BoundField()) return !report || LockBoundRow(field);
  const int32_t ownArea = control.GetLinkWorkArea();
  CMerlaDriver *own = ownArea >= 0 ? GetAreaDriver(static_cast<uint16_t>(ownArea)) : nullptr;
  // An exclusive table, or one this session locked whole, needs no record
  // lock.
  if (!own || !own->IsUnlocked()) return true;
  std::vector<uint16_t> areas;
  CollectControlAreas(areas);
  std::vector<uint16_t> changed;
  for (uint16_t area : areas) {
    CMerlaDriver *driver = GetAreaDriver(area);
    // A record with changes not yet written holds its lock already: locking
    // it again would read it back over those changes.
    if (!driver || !driver->IsUnlocked() || driver->IsModified()) continue;
    // The whole buffer: the engine's record holds more than the file's.
    const std::vector<uint8_t> before(driver->RecordBuffer(), driver->RecordBuffer() + driver->RecordBufferSize());
    if (driver->LockRecordForEdit(false) != 0) return false;
    if (!driver->IsModified() && driver->RecordDiffers(before.data())) changed.push_back(area);
  }
  if (changed.empty()) return true;
  if (report) ShowErrorBox(LoadResourceText(kRecordChangedMessageId, 255), nullptr);
  // The controls show what another user wrote before this one edits it.
  for (uint16_t area : changed) RefreshAreaControls(area, 0);
  return !resultWhenChanged;
}
