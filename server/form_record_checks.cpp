// What must pass before a form leaves its record or closes: its CanClose
// event, its current control's Valid event and the open transaction of a
// session that ends with it, and the record locks of the work areas its
// controls show before a table-linked value changes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "data/access/field_object.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "data/access/rowset_interfaces.h"
#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/prompts.h"
#include "foundation/var.h"
#include "objects/event_firing.h"
#include "script/vm/conversions.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

constexpr int kRecordChangedMessageId = 20581;
constexpr int32_t kRowsetClosedState = 0;
// The table driver's cursor state while a new record is being appended.
constexpr int kAppendingCursorState = 3;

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
  // The lock goes with the edit: saving or abandoning the row gives it back,
  // so that other users can edit the row again (a script's own lockRow stays).
  return lock->Lock(kRecordLock | kLockGoesWithEdit, true, false) == 0;
}

// A form's own session that ends with it takes an open transaction along:
// the transaction is ended first, as the user answers; true when the user
// cancelled and the form must stay. Such a session closes as soon as
// another becomes current, so only a current one can still hold a
// transaction; a persistent session or session 0 keeps its transaction.
bool EndOwnSessionTransaction(int32_t session) {
  if (session <= 0 || !SessionExists(session) || GetSessionContext(session).keepValue != 0) return false;
  if (CurrentSession() != session || !IsTransactionActive()) return false;
  return !ResolveOpenTransaction();
}

// A table driver whose current record is not locked yet: a shared table
// without a table lock, whose cursor holds no lock of the record.
bool RecordNeedsLock(const CMerlaDriver &driver) { return driver.IsUnlocked() && !driver.HoldsRecordLock(); }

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
  return !EndOwnSessionTransaction(m_session);
}

bool CDefWind::LockLinkedRecord(COrvikPanelObject &control, bool report, bool resultWhenChanged) {
  if (IFieldProps *field = control.BoundField()) return !report || LockBoundRow(field);
  const int32_t ownArea = control.GetLinkWorkArea();
  CMerlaDriver *own = ownArea >= 0 ? GetAreaDriver(static_cast<uint16_t>(ownArea)) : nullptr;
  // An exclusive table, or one this session locked whole, needs no record
  // lock; a record being appended is this cursor's alone.
  if (!own || !own->IsUnlocked() || own->GetCursorState() == kAppendingCursorState) return true;
  if (RecordNeedsLock(*own) && !report && own->IsModified() && !control.ValidateOnLeave()) return false;
  std::vector<uint16_t> areas;
  CollectControlAreas(areas);
  std::vector<uint16_t> changed;
  for (uint16_t area : areas) {
    CMerlaDriver *driver = GetAreaDriver(area);
    if (!driver || !driver->IsUnlocked()) continue;
    // A record whose lock is held already (an edit not yet written holds
    // it): locking it again would read it back over those changes. Without
    // the report the lock is given back, the record written first.
    if (!RecordNeedsLock(*driver)) {
      if (!report && driver->Unlock() != 0) return false;
      continue;
    }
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
