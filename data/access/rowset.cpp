// The rowset's cursor, moves, edit cycle, bookmarks and count, and its
// script class. A failing engine result goes through one error routine,
// which raises it; a close finishes closing before it raises.
#include "data/access/rowset.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <vector>

#include "data/access/data_driver.h"
#include "data/access/data_property_ids.h"
#include "data/access/field_object.h"
#include "data/access/object_array.h"
#include "data/engine/bookmark_value.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_calls.h"
#include "data/engine/engine_charset.h"
#include "data/engine/field_name_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_references.h"
#include "data/engine/record_filter.h"
#include "data/engine/work_area_context.h"
#include "foundation/dates.h"
#include "foundation/interface_ids.h"
#include "foundation/kept_raise.h"
#include "foundation/memory_block.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/times.h"
#include "foundation/var.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/class_map.h"
#include "objects/event_firing.h"
#include "objects/events.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kGotoReadError = 31;
constexpr int kRowsetTooManyArgumentsError = 59;
constexpr int kRowsetWrongTypeError = 163;
constexpr int kForeignBookmarkError = 184;
constexpr int kRowsetNotLiveError = 213;
constexpr int kReadOnlyFieldError = 286;
constexpr int kRowsetClosedError = 220;
constexpr int kNoRecordNumbersError = 236;
constexpr uint16_t kLastRuntimeErrorCode = 4096;
// The first write is followed by up to 100 repeats with no wait between them, so a row that stays
// locked costs 101 tries before its error is raised.
constexpr int kLocalLockRetries = 100;
// In hex this is 0x2B33, so its high byte is not the 0x28 that marks the other lock results (10240
// to 10495), and the retry loop in WritePendingRow has to test for it by itself.
constexpr uint16_t kEngineLockConflict = 11059;
constexpr int kNoRowError = 65;
constexpr int32_t kRowsetYearBase = 1900;


// Events of the rowset.
constexpr int kCanAbandon = 58, kCanDelete = 59, kCanGetRow = 66, kCanAppend = 60, kCanEdit = 61, kCanNavigate = 62, kCanOpen = 63,
              kCanClose = 64, kCanSave = 65, kOnAbandon = 67, kOnDelete = 68, kOnAppend = 69, kOnEdit = 70,
              kOnNavigate = 71, kOnClose = 72, kOnOpen = 73, kOnSave = 74;

// The index in this table is the rowset's number, which bookmarks carry. A null slot is a free
// number. The pointers are borrowed: each rowset enters itself when built and clears its slot when
// destroyed.
std::vector<CXenoRowSet *> &RowsetTable() {
  static std::vector<CXenoRowSet *> table;
  return table;
}

// A number past the table or a slot already freed gives 0, so a stale rowset number never leads to
// a dead object.
ENGHandle CursorOfRowset(uint16_t number) {
  const auto &table = RowsetTable();
  return number < table.size() && table[number] ? table[number]->EngineCursor() : 0;
}

// The lowest free slot is used first: with 0, 1 and 2 taken and 1 freed, the next rowset becomes 1
// again. A number is therefore unique only among living rowsets, and an old bookmark can carry the
// number of a newer one.
uint16_t TakeRowsetNumber(CXenoRowSet *rowset) {
  auto &table = RowsetTable();
  for (size_t n = 0; n < table.size(); ++n)
    if (!table[n]) {
      table[n] = rowset;
      return static_cast<uint16_t>(n);
    }
  table.push_back(rowset);
  return static_cast<uint16_t>(table.size() - 1);
}

// Only a result of logical type that is false counts as a refusal. No result at all, or a value of
// another type such as the number 0, lets the action go on.
bool RowsetIsLogicalFalse(const TaskResult &result) { return result && (*result)->tag == TAG_LOGICAL && !(*result)->w0.n; }

// No argument means one row forward. The number is narrowed to a signed 16-bit distance, and a
// negative one moves backwards.
int32_t ReadCount(const CMethodArguments &arguments) {
  if (arguments.Count() > 1) RaiseErrorText(kRowsetTooManyArgumentsError, "1");
  if (arguments.Count() == 0) return 1;
  if (!(CVar::Flags(arguments[0]) & TF_NUMERIC)) RaiseError(kRowsetWrongTypeError);
  return static_cast<int16_t>(ValueToInt32(arguments[0]));
}

bool rowsetError65Suppressed = false;

}  // namespace

void InstallRowsetCursorLookup() { SetRowsetCursorLookup(CursorOfRowset); }

// The switch is shared by all rowsets and is read in FieldValue. The previous setting is returned
// so that a caller can put it back afterwards, which keeps nested uses from switching the error on
// again too early.
bool SuppressRowsetError65(bool suppress) {
  const bool previous = rowsetError65Suppressed;
  rowsetError65Suppressed = suppress;
  return previous;
}

// The number is taken here and kept until the destructor, through any number of opens and closes.
// The filter cell gets a null tag at once, because OpenOnCursor tests its tag and the destructor
// releases it even if no filter was ever set.
CXenoRowSet::CXenoRowSet(ISupports *owner) : m_parent(owner), m_number(TakeRowsetNumber(this)) {
  CVar::Init(m_filterFunction);
  CVar::SetTag(m_filterFunction, TAG_NULL);
}

// This is separate from the constructor because the array needs the script face, which exists only
// after the rowset has been handed to it. It must run before the first open, since BuildFields
// fills the array without checking for one.
void CXenoRowSet::CreateFieldsArray(ISupports *face) {
  m_fields = NewTypedObjectArray(face, InternCString("fields"), kFieldArray);
}

ISupports *CXenoRowSet::Face() { return m_wrapper; }

// The close comes first, while the field objects and the number still exist, because it may write
// a modified row and tell others about it. Nothing may leave a destructor as an exception, so both
// groups of calls catch everything.
CXenoRowSet::~CXenoRowSet() {
  // A row written at the close may fail: the error waits for the instruction
  // that let the rowset go to finish.
  CKeepRaises keep;
  try {
    Unlink(true);
    CloseRowset(true);
  } catch (...) {
    // Reported by the close; the rowset goes all the same.
  }
  try {
    NotifyDestruction();
    DropNotifiees();
  } catch (...) {
    // A notifiee's failure to let go ends only its own notice.
  }
  // Detach comes before Release because a script may still hold a reference: the field object then
  // outlives the rowset and must not point back to it.
  for (ISupports *face : m_fieldFaces) {
    FieldObjectOf(face)->Detach();
    face->Release();
  }
  if (m_fields) m_fields->Release();
  CVar::Release(m_filterFunction);
  // Clearing the slot comes last and frees the number for the next rowset. Until then
  // CursorOfRowset still finds this object.
  RowsetTable()[m_number] = nullptr;
}

// Each interface is a separate base with its own address inside the object, so the cast must name
// exactly the interface asked for before the pointer becomes void. A new interface needs its own
// case here. An unknown id gives null, and no reference is added.
void *CXenoRowSet::GetInterface(int id) {
  switch (id) {
    case IID_IRowSetProps: return static_cast<IRowSetProps *>(this);
    case IID_IRowSetActivate: return static_cast<IRowSetActivate *>(this);
    case IID_IRowSetState: return static_cast<IRowSetState *>(this);
    case IID_IRowSetLocate: return static_cast<IRowSetLocate *>(this);
    case IID_INotifyEventChanged: return static_cast<INotifyEventChanged *>(this);
    case IID_IRowSetNotify: return static_cast<IRowSetNotify *>(this);
    case IID_IName: return static_cast<IName *>(this);
    case IID_IRowSetLink: return static_cast<IRowSetLink *>(this);
    case IID_IRowSetLock: return static_cast<IRowSetLock *>(this);
    case IID_ILockInfo: return static_cast<ILockInfo *>(this);
    case IID_IBlob: return static_cast<IBlob *>(this);
    case IID_IRowSetIndex: return static_cast<IRowSetIndex *>(this);
    case IID_IRowSetCacheUpdates: return static_cast<IRowSetCacheUpdates *>(this);
    case IID_IPrimaryKey: return static_cast<IPrimaryKey *>(this);
    case IID_IEnumStrings: return static_cast<IEnumStrings *>(this);
    case IID_IKey: return static_cast<IKey *>(this);
    default: return nullptr;
  }
}

// Zero is success. A result up to 4096 is raised as a runtime error and a larger one, such as
// 11059, as an engine error. While CloseRowset suppresses errors this returns normally even on
// failure, so callers still need a failing return after it.
void CXenoRowSet::RowsetError(uint16_t result) {
  if (!result || m_errorsSuppressed) return;
  if (result <= kLastRuntimeErrorCode) RaiseError(result);
  RaiseEngineError(result, true);
}

// ---- Events and checks ----
bool CXenoRowSet::FireCan(Check check) {
  // The array is indexed by the Check value, so its order has to follow that enum. The two form
  // checks have no entry and must return before the lookup.
  static constexpr int kEvents[] = {kCanOpen, kCanClose, kCanAppend, kCanEdit, kCanAbandon, kCanDelete, kCanNavigate,
                                    kCanSave};
  // Beginning a form has no can-event of its own.
  if (check == kBeginLocate || check == kBeginFilter) return true;
  return !RowsetIsLogicalFalse(FireEvent(kEvents[check], Face()));
}

// The script's own handler runs first, then the notifiees, then the detail rowsets, so the later
// ones see whatever the handler changed.
void CXenoRowSet::FireOn(int event) {
  FireEvent(event, Face());
  // The notifiees' code for the event: 12 open, 13 close, 14 append, 15
  // edit, 16 abandon, 17 delete, 18 navigate, 19 save.
  static constexpr struct {
    int event;
    int32_t code;
  } kNoticeOfEvent[] = {{kOnOpen, 12},    {kOnClose, 13},    {kOnAppend, 14},   {kOnEdit, 15},
                        {kOnAbandon, 16}, {kOnDelete, 17},   {kOnNavigate, 18}, {kOnSave, 19}};
  for (const auto &notice : kNoticeOfEvent)
    if (notice.event == event) NotifyNotifiees(notice.code);
  TellDetails(event);
}

// Every action that leaves or changes the current row passes through here first. Each party may
// refuse, and the first refusal ends the check with nothing written. When it answers true for
// anything but an open or an abandon, the pending row has been saved, so the caller may overwrite
// the record buffer.
bool CXenoRowSet::CanCheck(Check check) {
  if (!NotifyNotifiees(check)) return false;
  if (m_cursor) ApplyPendingLink();
  // A pending form is abandoned by whatever comes next.
  if (FormPending()) {
    // The buffer holds search values at this point, so the real row is read again before any
    // handler or detail looks at it.
    LeaveForm();
    ReadCurrentRow();
  }
  if (check != kSave || m_modified)
    if (!FireCan(check)) return false;
  if (!TellDetails(check)) return false;
  // An open has no row yet and an abandon is about to drop its changes, so neither may reach the
  // write below.
  if (check == kOpen || check == kAbandon) return true;
  // Leaving a modified row saves it implicitly, so canSave is asked as well: moving off an edited
  // row fires canNavigate and then canSave, and either can stop the move.
  if (check != kSave && m_modified && !FireCan(kSave)) return false;
  return WritePendingRow(false);
}

// ---- Reading rows ----
void CXenoRowSet::SetStatusFrom(uint16_t result) {
  // A high byte of 0x28 is a lock result: the cursor does stand on a row, so the status says so
  // although no data came. That is why m_rowRead is kept apart and is set only by a result of 0.
  if (result == 0 || (result >> 8) == 0x28)
    m_status = m_autoEdit ? kRowEditable : kRowOnRow;
  else if (result == kEngBeginOfCursor)
    m_status = kRowBeforeFirst;
  else if (result == kEngEndOfCursor)
    m_status = kRowAfterLast;
  else if (result == kEngRecordGone)
    m_status = kRowDeleted;
  else
    m_status = kRowFetchFailed;
}

// One step either way uses the plain next or prior fetch, and any other distance the relative one.
// Blobs of the old row are freed before its buffer is overwritten. The answer is whether the
// cursor stands on a row, so a move onto a locked row counts as made.
bool CXenoRowSet::MoveBy(int32_t distance) {
  FreeAllBlobs();
  uint8_t *record = m_record.data();
  uint16_t result;
  if (distance == 1)
    result = EngineFetchNextRecord(m_cursor, 0, record, &m_recordProperties);
  else if (distance == -1)
    result = EngineFetchPriorRecord(m_cursor, 0, record, &m_recordProperties);
  else
    result = EngineFetchRecordAtRelativeDistance(m_cursor, distance, 0, record, &m_recordProperties);
  // After a failed or locked fetch this stays false, so the next EnsureCurrentRow tries to read
  // the row again.
  m_rowRead = result == 0;
  SetStatusFrom(result);
  // A script's filter callback that failed left its error for after the fetch.
  if (result == kEngCallbackFailed) RaisePendingRuntimeError();
  return m_status == kRowOnRow || m_status == kRowEditable;
}

// Clearing the flag forces a new fetch at the cursor's position. A row being appended is still not
// fetched over, so callers that drop one must reset the status first, as DiscardEdit does.
void CXenoRowSet::ReadCurrentRow() {
  m_rowRead = false;
  EnsureCurrentRow();
}

// Rows are read only when needed, and this is the single place that does it. A waiting master link
// is applied first, because it decides which rows the cursor can stand on.
void CXenoRowSet::EnsureCurrentRow() {
  if (!m_cursor) RaiseError(kRowsetClosedError);
  if (m_linkPending) ApplyPendingLink();
  // An appended row and the blank row exist only in the buffer, and a fetch here would overwrite
  // them.
  if (m_rowRead || m_status == kRowAppending || ShowsBlankRow()) return;
  FreeAllBlobs();
  const uint16_t result = EngineFetchCurrentRecord(m_cursor, 0, m_record.data(), &m_recordProperties);
  m_rowRead = result == 0;
  SetStatusFrom(result);
}

const uint8_t *CXenoRowSet::CurrentRecord() {
  EnsureCurrentRow();
  return m_record.data();
}

// ---- Writing ----
void CXenoRowSet::DiscardEdit() {
  // The status goes back to a plain row, or to an editable one under autoEdit, without any fetch.
  // The buffer still holds the edited values, so a caller that drops them must read the row again.
  SetStatusFrom(0);
  DiscardPendingEdits();
}

// An appended row is inserted and any other modified row is written over the one at the cursor. An
// unmodified row writes nothing and counts as success, which also ends an untouched append. With
// `force` the edit is dropped even when the write failed, and the answer is then false with no
// error raised.
bool CXenoRowSet::WritePendingRow(bool force) {
  // A form holds search values, never a row to write.
  if (FormPending()) {
    LeaveForm();
    ReadCurrentRow();
    return true;
  }
  uint16_t result = 0;
  if (m_modified) {
    if (m_status == kRowAppending) {
      result = EngineInsertRecord(m_cursor, 0, m_record.data());
    } else {
      // Only standard tables repeat a write that met a lock. For other databases the first result
      // stands.
      result = EngineModifyRecord(m_cursor, m_record.data(), 0);
      for (int retry = 0; m_local && retry < kLocalLockRetries && ((result >> 8) == 0x28 || result == kEngineLockConflict);
           ++retry)
        result = EngineModifyRecord(m_cursor, m_record.data(), 0);
    }
  }
  if (result == 0 || force) {
    DiscardEdit();
    return result == 0;
  }
  // Another user's lock on the row: said as a refused record lock is, and
  // like every engine failure of a rowset it reaches a script's try as a
  // DbException holding the engine's error stack.
  if ((result >> 8) == 0x28 && !m_errorsSuppressed) {
    PrepareLockError(kRecordLock);
    RaisePendingEngineError(result);
  }
  // If errors are suppressed this returns, and the edit stays pending in the buffer with the
  // answer false.
  RowsetError(result);
  return false;
}

// ---- Properties ----
int32_t CXenoRowSet::EndOfSet() {
  // A closed rowset counts as being at its end, so a script's loop until endOfSet stops at once. A
  // deleted row or a failed fetch does not count as the end.
  if (!m_cursor) return 1;
  EnsureCurrentRow();
  if (ShowsBlankRow()) return 0;
  return m_status == kRowBeforeFirst || m_status == kRowAfterLast;
}

// The stamp is in milliseconds, so dividing by a day's worth leaves the day number and drops the
// time. A closed rowset, a table without the property or a date that cannot be decoded gives a
// blank date instead of an error.
void CXenoRowSet::LastUpdate(CVar &cell, int) {
  double stamp = 0;
  uint16_t length = 0, month = 0, day = 0;
  int16_t year = 0;
  CVar::Release(cell);
  // The engine's timestamp counts its years from 1900.
  if (m_cursor && EngineGetProperty(m_cursor, kPropCursorLastUpdate, &stamp, sizeof stamp, &length) == 0 &&
      EngineDecodeDate(static_cast<int32_t>(stamp / kMsPerDay), &month, &day, &year) == 0)
    CVar::SetDate(cell, DayNumberFromParts(year + kRowsetYearBase, month, day, false));
  else
    CVar::SetBlank(cell, TAG_BLANK_DATE, 0);
}

// The property accessors here share one form: with `set` nonzero the value is stored, and in both
// cases the current value is returned.
int32_t CXenoRowSet::NotifyControls(int32_t value, int set) {
  if (set) m_notifyControls = value != 0;
  return m_notifyControls;
}

// The cursor's numbering kind decides which number is valid: 0 uses the record number and 1 the
// sequence number. Other kinds, a row being appended and a position off the rows answer 0.
int32_t CXenoRowSet::RowNo() {
  if (!m_cursor) return 0;
  EnsureCurrentRow();
  if (m_status != kRowOnRow && m_status != kRowEditable) return 0;
  if (m_properties.numbering == 0) return static_cast<int32_t>(m_recordProperties.recordNumber);
  if (m_properties.numbering == 1) return static_cast<int32_t>(m_recordProperties.sequenceNumber);
  return 0;
}

// Setting it to false also clears the flag of each field, so the edited values stay in the buffer
// but will not be written. Setting it to true leaves the field flags alone.
int32_t CXenoRowSet::Modified(int32_t value, int set) {
  if (set) {
    m_modified = value != 0;
    if (!m_modified) std::fill(m_changed.begin(), m_changed.end(), 0);
  }
  return m_modified;
}

// The answers are 0 closed, 1 reading, 2 editing, 3 appending, 4 filter form and 5 locate form.
// RestoreState switches on the same numbers. The forms and the append are tested first, because
// autoEdit or a held lock would otherwise turn them into 2.
int32_t CXenoRowSet::State() {
  if (!m_cursor) return 0;
  if (m_status == kRowLocateForm) return 5;
  if (m_status == kRowFilterForm) return 4;
  if (m_status == kRowAppending) return 3;
  // A row locked by lockRow() is taken to be edited, as with autoEdit.
  return m_status == kRowEditable || (m_heldLock & kRecordLock) || m_autoEdit ? 2 : 1;
}

// An edit already under way keeps its status. If autoEdit is switched off in the middle of one,
// the row stays editable until the edit is saved or dropped, when SetStatusFrom takes up the new
// setting.
int32_t CXenoRowSet::AutoEdit(int32_t value, int set) {
  if (set) {
    m_autoEdit = value != 0;
    if (!m_modified) {
      if (m_autoEdit && m_status == kRowOnRow) m_status = kRowEditable;
      if (!m_autoEdit && m_status == kRowEditable) m_status = kRowOnRow;
    }
  }
  return m_autoEdit;
}

// ---- Navigation ----
int32_t CXenoRowSet::MoveFirst(int32_t) {
  // The engine's beginning lies before the first row, so one step forward is needed to land on it.
  // On an empty set that step finds no row and the answer is 0. MoveLast does the same from the
  // other end.
  RowsetError(EngineMoveCursorBeginning(m_cursor));
  return MoveBy(1);
}

int32_t CXenoRowSet::MoveLast(int32_t) {
  RowsetError(EngineMoveCursorEnd(m_cursor));
  return MoveBy(-1);
}

int32_t CXenoRowSet::MoveNext(int32_t distance) { return MoveBy(distance); }

// All of first, last and next run through here, so the pending row is saved and the handlers asked
// before the cursor moves. onNavigate fires even when the move runs off the set: next() on the
// last row leaves the rowset after its last row, fires the event and answers false.
bool CXenoRowSet::Navigate(int32_t (CXenoRowSet::*move)(int32_t), int32_t argument) {
  RequireOutsideCallback();
  if (m_cursor) ApplyPendingLink();
  if (!m_cursor || !CanCheck(kNavigate)) return false;
  const bool moved = (this->*move)(argument);
  FireOn(kOnNavigate);
  return moved;
}

int32_t CXenoRowSet::First(const CMethodArguments &arguments) {
  return arguments.CheckCount(0, 0) && Navigate(&CXenoRowSet::MoveFirst, 0);
}

int32_t CXenoRowSet::Last(const CMethodArguments &arguments) {
  return arguments.CheckCount(0, 0) && Navigate(&CXenoRowSet::MoveLast, 0);
}

// The arguments are read before Navigate, so a wrong one raises before any handler runs or a
// pending row is saved.
int32_t CXenoRowSet::Next(const CMethodArguments &arguments) {
  const int32_t distance = ReadCount(arguments);
  return Navigate(&CXenoRowSet::MoveNext, distance);
}

// The target is either a bookmark block made by Bookmark or a number of the kind RowNo answers. A
// blank bookmark answers 0 without events. A wrong type raises before CanCheck, so it cannot cause
// a pending row to be saved.
int32_t CXenoRowSet::Goto(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 1)) return 0;
  const CVar &target = arguments[0];
  if (target.tag == TAG_BLANK_POINTER_PAIR) return 0;
  const bool isBookmark = target.tag == TAG_POINTER_PAIR;
  if (!isBookmark && !(CVar::Flags(target) & TF_NUMERIC)) RaiseError(kRowsetWrongTypeError);
  RequireOutsideCallback();
  if (!m_cursor || !CanCheck(kNavigate)) return 0;
  uint16_t result;
  if (isBookmark) {
    const auto *block = static_cast<const uint8_t *>(target.w0.block);
    uint16_t rowset = 0, length = 0;
    std::memcpy(&rowset, block + kBookmarkRowset, 2);
    std::memcpy(&length, block + kBookmarkLength, 2);
    // The rowset number and the length in the block's header must both match this rowset, because
    // the engine data behind them has no meaning for a cursor with another bookmark size.
    if (rowset != m_number || length != m_properties.bookmarkSize + kBookmarkLengthExtra) RaiseError(kForeignBookmarkError);
    result = EngineGoBookmark(m_cursor, block + kBookmarkData);
    // The engine knows its bookmarks: one of another table (a rowset number
    // used again) or of the records before a PACK is not this rowset's.
    if (result == kEngNoEqualKey) RaiseError(kForeignBookmarkError);
  } else {
    const auto number = static_cast<uint32_t>(ValueToInt32(target));
    // The numbering is the one RowNo uses, so a number read there can be given back here. A cursor
    // with neither kind raises.
    if (m_properties.numbering == 0)
      result = EngineOrdinal239(m_cursor, number);
    else if (m_properties.numbering == 1)
      result = EngineOrdinal222(m_cursor, number);
    else
      RaiseError(kNoRecordNumbersError);
  }
  if (result == 0) {
    ReadCurrentRow();
    // The position was found but its row could not be read, for instance because it is locked.
    // This raises before onNavigate can fire.
    if (!m_rowRead) RaiseError(kGotoReadError);
  } else {
    SetStatusFrom(result);
  }
  FireOn(kOnNavigate);
  return result == 0;
}

// ---- Bookmarks and count ----
void CXenoRowSet::Bookmark(CVar &result, const CMethodArguments &arguments) {
  // The result starts as a blank bookmark, so each early return below leaves a value that Goto
  // turns down quietly.
  CVar::SetBlankPointerPair(result);
  if (!arguments.CheckCount(0, 0) || !m_cursor || m_properties.bookmarkSize == 0) return;
  EnsureCurrentRow();
  const size_t size = m_properties.bookmarkSize + 50u;
  auto *block = static_cast<uint8_t *>(GetMemoryBlockRegistry()->Alloc(size, kBookmarkBlockKind));
  std::memset(block, 0, size);
  const int32_t marker = -1;
  const auto length = static_cast<uint16_t>(m_properties.bookmarkSize + kBookmarkLengthExtra);
  std::memcpy(block + kBookmarkMarker, &marker, 4);
  std::memcpy(block + kBookmarkRowset, &m_number, 2);
  std::memcpy(block + kBookmarkLength, &length, 2);
  // Until it is stored in the result the block belongs to this method, so a refusal by the engine
  // has to release it here.
  if (EngineGetBookmark(m_cursor, block + kBookmarkData) != 0) {
    GetMemoryBlockRegistry()->Release(block);
    return;
  }
  CVar::SetPointerPair(result, block, nullptr);
}

// The link is applied first, since a detail must count only the rows of its master. The engine's
// own count is used where it has one. Otherwise every row is stepped over with no buffer, which
// leaves m_record untouched, and the cursor then goes back to its bookmark.
int32_t CXenoRowSet::Count(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor) return 0;
  ApplyPendingLink();
  uint32_t count = 0;
  if (EngineGetRecordCount883(m_cursor, &count) == 0) return static_cast<int32_t>(count);
  // The engine cannot count: walk the rows and come back.
  std::vector<uint8_t> bookmark(m_properties.bookmarkSize);
  // Without a bookmark there would be no way back from the walk, so the count is given up as 0
  // before the cursor moves.
  if (EngineGetBookmark(m_cursor, bookmark.data()) != 0) return 0;
  count = 0;
  RowsetError(EngineMoveCursorBeginning(m_cursor));
  while (EngineFetchNextRecord(m_cursor, 0, nullptr, nullptr) == 0) ++count;
  if (EngineGoBookmark(m_cursor, bookmark.data()) == 0)
    ReadCurrentRow();
  else
    MoveFirst(0);
  return static_cast<int32_t>(count);
}

int32_t CXenoRowSet::CompareBookmarkValues(const CVar &first, const CVar &second) {
  if (first.tag != TAG_POINTER_PAIR || second.tag != TAG_POINTER_PAIR) RaiseError(kRowsetWrongTypeError);
  const auto *a = static_cast<const uint8_t *>(first.w0.block);
  const auto *b = static_cast<const uint8_t *>(second.w0.block);
  uint16_t rowsetA = 0, rowsetB = 0, lengthA = 0, lengthB = 0;
  std::memcpy(&rowsetA, a + kBookmarkRowset, 2);
  std::memcpy(&rowsetB, b + kBookmarkRowset, 2);
  std::memcpy(&lengthA, a + kBookmarkLength, 2);
  std::memcpy(&lengthB, b + kBookmarkLength, 2);
  if (rowsetA != rowsetB || lengthA != lengthB) RaiseError(kForeignBookmarkError);
  int16_t order = 0;
  // 5 lies outside the engine's order values and means that no comparison was possible, because
  // the rowset is closed or the engine refused.
  if (!m_cursor || EngineCompareBookmarks(m_cursor, a + kBookmarkData, b + kBookmarkData, &order) != 0) return 5;
  // The engine's 2 (not comparable in order) counts as the same row.
  return order == 2 ? 0 : order;
}

bool CXenoRowSet::CompareBookmarkRecords(const CRowSetState &first, const CRowSetState &second) {
  if (first.rowset != second.rowset || first.bookmark.size() != second.bookmark.size())
    RaiseError(kForeignBookmarkError);
  // A pair that cannot be compared is reported as different, while bookmarks of different rowsets
  // or sizes raise.
  int16_t order = 0;
  if (!m_cursor || first.bookmark.empty() ||
      EngineCompareBookmarks(m_cursor, first.bookmark.data(), second.bookmark.data(), &order) != 0)
    return false;
  return order == 0 || order == 2;
}

// ---- Saved state ----
namespace {
// CMethodArguments is built from a va_list, so an empty one needs a variadic function. The named
// parameter is there for va_start, and the count passed on is fixed at 0.
CMethodArguments NoArguments(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(0, list);
  va_end(list);
  return arguments;
}
}  // namespace

// Only the position and the state number are kept, not edited values. The bookmark stays empty for
// a closed rowset, a cursor without bookmarks or an engine failure, and RestoreState takes an
// empty one as a failure.
std::unique_ptr<CRowSetState> CXenoRowSet::SaveState() {
  auto saved = std::make_unique<CRowSetState>();
  saved->rowset = m_number;
  saved->state = State();
  if (m_cursor && m_properties.bookmarkSize) {
    EnsureCurrentRow();
    saved->bookmark.resize(m_properties.bookmarkSize);
    if (EngineGetBookmark(m_cursor, saved->bookmark.data()) != 0) saved->bookmark.clear();
  }
  return saved;
}

// Pending edits are abandoned before the bookmark is tried, so they are gone even when this
// answers false.
bool CXenoRowSet::RestoreState(const CRowSetState &saved) {
  const CMethodArguments none = NoArguments(0);
  if (!m_cursor || !Abandon(none)) return false;
  if (saved.rowset != m_number || saved.bookmark.size() != m_properties.bookmarkSize || saved.bookmark.empty() ||
      EngineGoBookmark(m_cursor, saved.bookmark.data()) != 0)
    return false;
  ReadCurrentRow();
  // The saved mode is entered again through the normal methods, so their can-events fire and may
  // refuse. State 3 starts a fresh new row and not the one that was being filled in.
  switch (saved.state) {
    case 1: return true;
    case 2: return BeginEdit(none);
    case 3: return BeginAppend(none);
    case 4: return BeginFilter(none);
    case 5: return BeginLocate(none);
    default: return false;
  }
}

// ---- The edit cycle ----
int32_t CXenoRowSet::BeginEdit(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor || !CanCheck(kEdit)) return 0;
  if (!m_live) RaiseError(kRowsetNotLiveError);
  // No lock is taken here. A conflict with another user shows up only when the row is written.
  m_status = kRowEditable;
  FireOn(kOnEdit);
  return 1;
}

int32_t CXenoRowSet::BeginAppend(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor || !CanCheck(kAppend)) return 0;
  if (!m_live) RaiseError(kRowsetNotLiveError);
  RowsetError(EngineInitialiseRecordBuffer(m_cursor, m_record.data()));
  // A detail's new row starts with the master's link values, unmodified.
  if (Linked() && !RowsetOf(m_master)->EndOfSet() && !PutMasterValues(m_record.data(), true))
    RaiseError(kRowsetWrongTypeError);
  // With the flag off, WritePendingRow inserts nothing, so a new row that the user leaves
  // untouched disappears without a trace. The link values do not count as a change because they
  // were put straight into the buffer.
  m_modified = false;
  std::fill(m_changed.begin(), m_changed.end(), 0);
  m_status = kRowAppending;
  FireOn(kOnAppend);
  return 1;
}

int32_t CXenoRowSet::Save(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor) return 0;
  // A form holds search values, not a row: saving leaves it, writing nothing.
  if (FormPending()) {
    LeaveForm();
    ReadCurrentRow();
    return 0;
  }
  // Unlike CanCheck, an explicit save asks canSave even for an unmodified row. onSave, however,
  // fires only when something was written.
  if (!NotifyNotifiees(kSave) || !FireCan(kSave)) return 0;
  // This is remembered now because a successful write ends the edit and with it the modified
  // state.
  const bool wasModified = m_modified;
  if (!WritePendingRow(false)) return 0;
  if (wasModified) {
    if (m_local) ReadCurrentRow();
    FireOn(kOnSave);
  }
  return 1;
}

// Answers whether the edit was abandoned.
int32_t CXenoRowSet::Abandon(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor || !CanCheck(kAbandon)) return 0;
  // This must be worked out before DiscardEdit resets the status. An edit that changed nothing
  // needs no new fetch.
  const bool pending = m_status == kRowAppending || m_modified;
  DiscardEdit();
  if (pending) ReadCurrentRow();
  FireOn(kOnAbandon);
  return 1;
}

// Answers whether the row went: deleted, or an unsaved new row dropped.
int32_t CXenoRowSet::Delete(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0) || !m_cursor) return 0;
  // A new row with no values has nothing in the table to delete. CanCheck ends the append without
  // an insert and the row at the cursor is read back, with no onDelete. A new row with values is
  // first saved by CanCheck below and then deleted like any other.
  if (m_status == kRowAppending && !m_modified) {
    if (!CanCheck(kDelete)) return 0;
    ReadCurrentRow();
    return 1;
  }
  if (!CanCheck(kDelete)) return 0;
  EnsureCurrentRow();
  const uint16_t result = EngineDeleteRecord(m_cursor, m_record.data());
  RowsetError(result);
  m_status = kRowDeleted;
  // The step lands on the row after the deleted one, or past the end if it was the last, so
  // onDelete already sees the new position.
  MoveBy(1);
  FireOn(kOnDelete);
  return 1;
}

// ---- Field values ----
void CXenoRowSet::FieldValue(uint16_t number, CVar &cell) {
  if (!m_cursor) RaiseError(kRowsetClosedError);
  EnsureCurrentRow();
  // Past either end of the set there is no row to read: never a value left
  // in the buffer from the row before.
  const bool noRow = OffTheRows();
  // With the error suppressed, or in blank-row mode, the caller gets a blank value instead.
  if (noRow && !rowsetError65Suppressed && !ShowsBlankRow()) RaiseError(kNoRowError);
  const CVar &reference = m_fieldRefs[number];
  CVar value;
  if (noRow) {
    // Blank, of the field's own kind, so that what is computed from it (a
    // total, a sum) still sees the kind it expects.
    BlankFieldValueOf(reference, value);
    CVar::Assign(value, cell);
    CVar::Release(value);
    return;
  }
  // A BLOB field's value is its whole text.
  if (IsBlobFieldTag(reference.tag)) {
    const std::string text = AtPhantomRecord() ? std::string() : ReadBlobText(number);
    CVar::SetString(cell, text.data(), static_cast<int32_t>(text.size()));
    return;
  }
  FieldValueOf(*this, reference, value);
  CVar::Assign(value, cell);
  CVar::Release(value);
}

// The value goes only into the record buffer. The table is written later, by save or by the next
// action that passes CanCheck.
void CXenoRowSet::StoreField(uint16_t number, const CVar &value) {
  if (!m_cursor) RaiseError(kRowsetClosedError);
  // A value the row can never be saved with is refused at once; a form
  // takes search values into any field.
  if (!FormPending() && (ReadFieldRef(m_fieldRefs[number]).flags & kFieldReadOnly))
    RaiseErrorText(kReadOnlyFieldError, m_descriptors[number].name);
  EnsureCurrentRow();
  // A value taken there would be written, or fail to be, only when the
  // rowset next saves, far from this assignment.
  if (OffTheRows()) RaiseError(kNoRowError);
  // A value that does not fit raises here, before the flags are set, so a failed assignment does
  // not mark the row for writing.
  RowsetError(StoreFieldValue(RecordBuffer(), m_fieldRefs[number], value, false));
  m_modified = true;
  m_changed[number] = 1;
}

void CXenoRowSet::ToTableChars(const char *source, char *destination, int32_t count) {
  m_charset.ToTable(source, destination, count, false);
}

void CXenoRowSet::FromTableChars(const char *source, char *destination, int32_t count) {
  m_charset.ToProgram(source, destination, count, false);
}

// A number past the last field gives null, and so does each number while the rowset is closed. The
// pointer is good only until the next close.
const EngineFieldDescriptor *CXenoRowSet::FieldDescriptor(uint16_t number) {
  return number < m_descriptors.size() ? &m_descriptors[number] : nullptr;
}


// ---- Opening and closing ----
bool CXenoRowSet::OpenOnCursor(ENGHandle cursor, const SessionDatabase &database, bool noInitialFetch) {
  // A rowset still open on its cursor (its close was refused) is never
  // given another over it: that one would be lost, and its table held open.
  if (m_cursor || !FireCan(kOpen)) {
    // The cursor belongs to the rowset from the moment of the call, so a refused open has to close
    // it here.
    EngineCloseHandle(&cursor);
    return false;
  }
  // The handle is stored before anything that can raise, so a failure further down still leaves it
  // for CloseRowset to close.
  m_cursor = cursor;
  m_local = database.standard;
  m_database = database.handle;
  // m_cacheUpdates is the setting and m_cachingUpdates says that this cursor really has a cache to
  // end at the close. The call is given the handle's address, so it comes before the handle is
  // used for anything else.
  if (m_cacheUpdates) {
    RowsetError(EngineOrdinal1162(&m_cursor));
    m_cachingUpdates = true;
  }
  // These properties are set before the cursor's properties are read, because the record size and
  // field layout used below have to be those of the chosen translation mode.
  EngineSetProperty(m_cursor, kPropCursorExactCompare, 0);
  EngineSetProperty(m_cursor, kPropCursorDeletedVisible, 0);
  EngineSetProperty(m_cursor, kPropCursorTranslationMode, 2);
  RowsetError(EngineGetCursorProperties(m_cursor, &m_properties));
  // Both conditions are needed: a cursor opened for writing can still stand on an answer that is
  // not live. BeginEdit and BeginAppend raise when this is false.
  m_live = m_properties.openMode == 0 && m_properties.answerNotLive == 0;
  m_driverType = m_properties.driverType;
  m_koral = strcasecmp(m_driverType.c_str(), "KORAL") == 0;
  if (m_koral) {
    EngineSetProperty(m_cursor, kPropCursorTranslationMode, 0);
    // The mode has just changed, so the sizes read before may no longer hold and are read again.
    RowsetError(EngineGetCursorProperties(m_cursor, &m_properties));
    // A live answer names its table's driver but keeps logical records.
    m_koral = m_properties.translationMode == 0;
  }
  // Only a table's own cursor hands its texts over as stored: answers and
  // server rows come in the program's set already.
  const char *languageDriver = m_properties.languageDriver;
  RowsetError(m_charset.Open(m_koral || IsParadoxTable()
                                 ? std::string(languageDriver, strnlen(languageDriver, sizeof m_properties.languageDriver))
                                 : std::string()));
  m_charset.SetConversion(GetRuntimeSettings().charsetConversion);
  m_record.assign(m_properties.recordSize + 1u, 0);
  m_descriptors.assign(m_properties.fields, EngineFieldDescriptor{});
  if (m_properties.fields) RowsetError(GetFieldDescriptorsWithCharset(m_cursor, m_descriptors.data()));
  // The references, change flags and blob states are parallel to the descriptors, and all four are
  // indexed by the field number.
  m_fieldRefs.assign(m_descriptors.size(), CVar{});
  m_changed.assign(m_descriptors.size(), 0);
  m_blobStates.assign(m_descriptors.size(), 0);
  for (size_t n = 0; n < m_descriptors.size(); ++n) {
    BuildFieldReference(m_fieldRefs[n], m_descriptors[n], m_koral, static_cast<int16_t>(kRowsetFieldSlot),
                        static_cast<uint16_t>(n), !m_live);
  }
  m_tableName = m_properties.tableName;
  if (m_properties.validityChecks) ReadValidityChecks();
  BuildFields();
  m_status = kRowBeforeFirst;
  // A canGetRow handler set while the rowset was closed filters it too.
  if (HasEventHandler(Face(), kCanGetRow)) InstallRowFilter();
  // A filter function positions the cursor itself. With noInitialFetch the rowset stays before its
  // first row and the caller has to move it.
  if (!noInitialFetch && m_filterFunction.tag == TAG_CODEBLOCK) {
    ApplyFilterFunction();
  } else if (!noInitialFetch) {
    RowsetError(EngineMoveCursorBeginning(m_cursor));
    // An empty set shows a blank record; no owner here runs in a designer,
    // so the set stays at its end rather than in blank-row mode.
    if (!MoveBy(1)) EngineInitialiseRecordBuffer(m_cursor, m_record.data());
  }
  // The event comes last, so a handler finds the fields built and, unless the fetch was left out,
  // the first row read.
  FireOn(kOnOpen);
  return true;
}

void CXenoRowSet::BuildFields() {
  // The field objects of the last open stay when the structure is the same.
  bool same = m_fieldFaces.size() == m_descriptors.size();
  // One field that differs is enough to rebuild them all. Keeping the objects matters to scripts,
  // which may hold references to them across a close and a reopen.
  for (size_t n = 0; same && n < m_descriptors.size(); ++n) {
    same = FieldObjectOf(m_fieldFaces[n])->SameAs(m_descriptors[n]);
  }
  if (same) return;
  DropNotifiees();
  // The array holds a reference of its own on each field object, and on
  // each calculated field a script added; those go with the old structure.
  auto *array = GetInterfaceAs<IInternalIndex>(m_fields, IID_IInternalIndex);
  // The added fields must be collected before RemoveAll, since afterwards nothing here would know
  // them.
  std::vector<ISupports *> added;
  for (int32_t n = 0;; ++n) {
    ISupports *element = nullptr;
    array->ItemAt(n, &element);
    if (!element) break;
    if (std::find(m_fieldFaces.begin(), m_fieldFaces.end(), element) == m_fieldFaces.end()) added.push_back(element);
  }
  dynamic_cast<CObjectArray &>(*array).RemoveAll();
  for (ISupports *field : added) field->Release();
  for (ISupports *face : m_fieldFaces) {
    FieldObjectOf(face)->Detach();
    // Two releases are needed: one for the reference in m_fieldFaces and one for the array's,
    // which was taken with AddRef when the field was added below.
    face->Release();
    face->Release();
  }
  m_fieldFaces.clear();
  for (const EngineFieldDescriptor &descriptor : m_descriptors) {
    // The list's size before the push is the field number, so the first field is 0 and the faces
    // stay in step with the descriptors.
    auto *field = new CFieldProps(this, static_cast<uint16_t>(m_fieldFaces.size()), descriptor);
    ISupports *face = HandOverToFace(*field, field->ScriptObject());
    m_fieldFaces.push_back(face);
    face->AddRef();
    array->AddNamed(descriptor.name, face, 0);
  }
}

bool CXenoRowSet::CloseRowset(bool final) {
  if (!m_cursor) return true;
  // The engine stopped first (the run time's end): its cursors went with it.
  if (!IsEngineInitialised()) {
    // The handle is dropped without an engine call, no row is written and no event fires.
    m_cursor = 0;
    for (auto *filter : {&m_locateFilter, &m_formFilter, &m_rowFilter})
      if (*filter) (*filter)->Forget();
    m_locateFilter.reset();
    m_formFilter.reset();
    m_rowFilter.reset();
    ReleaseOpenData();
    return true;
  }
  // A normal close can be refused and saves the pending row through CanCheck. A final one asks
  // nobody and fires no onClose.
  if (!final && !CanCheck(kClose)) return false;
  Unlink(true);
  // Even a close for good writes a modified row; what fails is raised (and
  // so reported) once the cursor is closed.
  std::exception_ptr failure;
  // The exception is held back so that the cursor is still closed and its data released. It is
  // raised at the end, ahead of any error of the close itself.
  if (final && m_modified) {
    try {
      WritePendingRow(false);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // From here the rowset is closing: a lock that will not go is let go
  // with the cursor rather than stopping the close.
  m_errorsSuppressed = true;
  // Changes never applied go with the cache.
  if (m_cachingUpdates) EngineOrdinal1163(&m_cursor);
  m_cachingUpdates = false;
  // Locks have to go while the cursor is still open, and before ReleaseOpenData forgets which ones
  // were held.
  if (m_heldLock || !m_lockedRecords.empty()) Release(kRecordLock | kTableLock);
  // The filters were installed on this cursor, so they are removed before its handle closes.
  m_locateFilter.reset();
  m_locateKey.clear();
  m_formFilter.reset();
  m_rowFilter.reset();
  const uint16_t result = EngineCloseHandle(&m_cursor);
  m_cursor = 0;
  m_errorsSuppressed = false;
  ReleaseOpenData();
  if (failure) std::rethrow_exception(failure);
  if (result) RaiseEngineError(result, true);
  if (!final) FireOn(kOnClose);
  return true;
}

// A failure leaves as an exception, so a return is always true. The local constant hides the Check
// value of the same name: here it is one of the engine's codes for `how`.
bool CXenoRowSet::ApplyCachedUpdates(int32_t how) {
  constexpr int32_t kAbandon = 1;
  const uint16_t result = EngineOrdinal1164(m_cursor, static_cast<uint16_t>(how));
  if (result) RaiseEngineError(result, true);
  // Abandoned changes may take the row shown with them.
  if (how == kAbandon) RefreshAfterChange();
  return true;
}

// Everything tied to the open goes back to its starting value. The field objects, their array and
// the filter function stay for the next open. Lock records are only forgotten here, so real locks
// must be released before.
void CXenoRowSet::ReleaseOpenData() {
  m_blankRowMode = false;
  m_record.clear();
  m_descriptors.clear();
  for (CVar &cell : m_fieldRefs) CVar::Release(cell);
  m_fieldRefs.clear();
  m_changed.clear();
  m_filterText.clear();
  m_properties = {};
  m_recordProperties = {};
  m_tableName.clear();
  m_charset.Close();
  m_database = 0;
  m_checks.clear();
  if (m_dataDriver) m_dataDriver->Release();
  m_dataDriver = nullptr;
  m_heldLock = 0;
  m_lockedRecords.clear();
  m_savedLockField.clear();
  m_blobStates.clear();
  m_openBlobs = 0;
  ForgetIndexList();
  m_primaryKey.clear();
  m_indexName.clear();
  m_status = kRowBeforeFirst;
  m_modified = m_rowRead = m_live = m_local = m_koral = false;
  // autoEdit is on again after each close, so a script that switched it off has to do so once more
  // after reopening.
  m_autoEdit = 1;
}

// ---- The script classes ----
namespace {

// The accessor is a template argument, so each property gets its own plain function at compile
// time. These rows go through IRowSetProps; LocateRow and LinkRow below differ in the interface
// and the flags.
template <auto Op>
constexpr PropertyDescriptor RowsetRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IRowSetProps, Accessor<Op>);
}
constexpr uint32_t kRowsetReadOnly = kPropReadOnly | kPropNeverStreamed;
PropertyDescriptor liveRow = RowsetRow<&IRowSetProps::Live>(kPropIdRowsetLive, "live", kPropTypeLogical, kRowsetReadOnly);
PropertyDescriptor endOfSetRow =
    RowsetRow<&IRowSetProps::EndOfSet>(kPropIdRowsetEndOfSet, "endOfSet", kPropTypeLogical, kRowsetReadOnly);
PropertyDescriptor rowsetHandleRow =
    RowsetRow<&IRowSetProps::Handle>(kPropIdRowsetHandle, "handle", kPropTypeInteger, kRowsetReadOnly);
PropertyDescriptor ldNameRow =
    RowsetRow<&IRowSetProps::LdName>(kPropIdRowsetLdName, "ldName", kPropTypeText, kRowsetReadOnly);
PropertyDescriptor notifyRow =
    RowsetRow<&IRowSetProps::NotifyControls>(kPropIdRowsetNotifyControls, "notifyControls", kPropTypeLogical);
PropertyDescriptor rowNoRow = RowsetRow<&IRowSetProps::RowNo>(kPropIdRowsetRowNo, "rowNo", kPropTypeInteger, kRowsetReadOnly);
PropertyDescriptor modifiedRow =
    RowsetRow<&IRowSetProps::Modified>(kPropIdRowsetModified, "modified", kPropTypeLogical);
PropertyDescriptor stateRow = RowsetRow<&IRowSetProps::State>(kPropIdRowsetState, "state", kPropTypeInteger, kRowsetReadOnly);
PropertyDescriptor autoEditRow =
    RowsetRow<&IRowSetProps::AutoEdit>(kPropIdRowsetAutoEdit, "autoEdit", kPropTypeLogical);
PropertyDescriptor fieldsRow =
    RowsetRow<&IRowSetProps::Fields>(kPropIdRowsetFields, "fields", kPropTypeObject, kRowsetReadOnly);
PropertyDescriptor rowsetParentRow =
    RowsetRow<&IRowSetProps::Parent>(kPropIdRowsetParent, "parent", kPropTypeObject, kRowsetReadOnly);
PropertyDescriptor filterRow = RowsetRow<&IRowSetProps::Filter>(kPropIdRowsetFilter, "filter", kPropTypeText);
PropertyDescriptor lastUpdateRow =
    RowsetRow<&IRowSetProps::LastUpdate>(kPropIdRowsetLastUpdate, "LastUpdate", kPropTypeValue, kRowsetReadOnly);
template <auto Op>
constexpr PropertyDescriptor LocateRow(uint32_t id, const char *name, int32_t type) {
  return PlainPropertyRow(id, name, type, 0, IID_IRowSetLocate, Accessor<Op>);
}
PropertyDescriptor filterOptionsRow =
    LocateRow<&IRowSetLocate::FilterOptions>(kPropIdRowsetFilterOptions, "filterOptions", kPropTypeInteger);
PropertyDescriptor locateOptionsRow =
    LocateRow<&IRowSetLocate::LocateOptions>(kPropIdRowsetLocateOptions, "locateOptions", kPropTypeInteger);
template <auto Op>
constexpr PropertyDescriptor LinkRow(uint32_t id, const char *name, int32_t type) {
  return PlainPropertyRow(id, name, type, kPropNeverStreamed, IID_IRowSetLink, Accessor<Op>);
}
PropertyDescriptor masterRowsetRow =
    LinkRow<&IRowSetLink::MasterRowset>(kPropIdRowsetMasterRowset, "masterRowset", kPropTypeObject);
PropertyDescriptor masterFieldsRow =
    LinkRow<&IRowSetLink::MasterFields>(kPropIdRowsetMasterFields, "masterFields", kPropTypeText);
PropertyDescriptor linkOptionsRow =
    LinkRow<&IRowSetLink::LinkOptions>(kPropIdRowsetLinkOptions, "linkOptions", kPropTypeInteger);
PropertyDescriptor rowsetIndexNameRow = PlainPropertyRow(kPropIdRowsetIndexName, "indexName", kPropTypeText, 0,
                                                   IID_IRowSetIndex, Accessor<&IRowSetIndex::IndexName>);
// A property is visible to scripts only if its row is listed here, and the null at the end stops
// the search.
PropertyDescriptor *const rowsetProperties[] = {&ClassNameRow, &liveRow,    &endOfSetRow, &rowsetHandleRow,
                                                &ldNameRow,    &notifyRow,    &rowNoRow,   &modifiedRow, &stateRow,
                                                &autoEditRow,  &fieldsRow,  &rowsetParentRow,   &filterRow,
                                                &lastUpdateRow,
                                                &filterOptionsRow, &locateOptionsRow, &masterRowsetRow,
                                                &masterFieldsRow,  &linkOptionsRow,   &rowsetIndexNameRow, nullptr};

// This turns a member function into a free function, the form VarArgsMethod takes. CallLocate and
// CallLock do the same for their interfaces.
template <int32_t (IRowSetProps::*Op)(const CMethodArguments &)>
int32_t Call(IRowSetProps &rowset, const CMethodArguments &arguments) {
  return (rowset.*Op)(arguments);
}
constexpr int32_t rowsetLogicalResult[] = {kTypeLogical};
constexpr int32_t integerResult[] = {kTypeInt32};
constexpr int32_t valueResult[] = {kTypeValue};
constexpr NativeSignature rowsetLogicalVarArgs = {1 | kSignatureVarArgs, rowsetLogicalResult};
constexpr NativeSignature integerVarArgs = {1 | kSignatureVarArgs, integerResult};
constexpr NativeSignature valueVarArgs = {1 | kSignatureVarArgs, valueResult};
template <int32_t (IRowSetProps::*Op)(const CMethodArguments &)>
MethodDescriptor LogicalMethod(const char *name) {
  return {-1, name, IID_IRowSetProps, VarArgsMethod<IRowSetProps, int32_t, Call<Op>>(), &rowsetLogicalVarArgs};
}

template <int32_t (IRowSetLocate::*Op)(const CMethodArguments &)>
int32_t CallLocate(IRowSetLocate &rowset, const CMethodArguments &arguments) {
  return (rowset.*Op)(arguments);
}
template <int32_t (IRowSetLocate::*Op)(const CMethodArguments &)>
MethodDescriptor LocateMethod(const char *name) {
  return {-1, name, IID_IRowSetLocate, VarArgsMethod<IRowSetLocate, int32_t, CallLocate<Op>>(), &rowsetLogicalVarArgs};
}

template <int32_t (IRowSetLock::*Op)(const CMethodArguments &)>
int32_t CallLock(IRowSetLock &rowset, const CMethodArguments &arguments) {
  return (rowset.*Op)(arguments);
}
template <int32_t (IRowSetLock::*Op)(const CMethodArguments &)>
MethodDescriptor LockMethod(const char *name) {
  return {-1, name, IID_IRowSetLock, VarArgsMethod<IRowSetLock, int32_t, CallLock<Op>>(), &rowsetLogicalVarArgs};
}

// The interface id in a row must be the one that declares the method, because the call goes
// through that interface. bookmark and count have rows of their own since they return a value and
// an integer where the others return a logical. The empty row ends the list.
MethodDescriptor rowsetMethods[] = {
    LogicalMethod<&IRowSetProps::First>("first"),
    LogicalMethod<&IRowSetProps::Last>("last"),
    LogicalMethod<&IRowSetProps::Next>("next"),
    LogicalMethod<&IRowSetProps::Goto>("goto"),
    {-1, "bookmark", IID_IRowSetProps, VarArgsValueOperation<&IRowSetProps::Bookmark>(), &valueVarArgs},
    LogicalMethod<&IRowSetProps::Abandon>("abandon"),
    LogicalMethod<&IRowSetProps::BeginAppend>("beginAppend"),
    LogicalMethod<&IRowSetProps::BeginEdit>("beginEdit"),
    LogicalMethod<&IRowSetProps::Save>("save"),
    LogicalMethod<&IRowSetProps::RefreshControls>("refreshControls"),
    LogicalMethod<&IRowSetProps::Delete>("delete"),
    {-1, "count", IID_IRowSetProps, VarArgsMethod<IRowSetProps, int32_t, Call<&IRowSetProps::Count>>(),
     &integerVarArgs},
    LocateMethod<&IRowSetLocate::BeginLocate>("beginLocate"),
    LocateMethod<&IRowSetLocate::ApplyLocate>("applyLocate"),
    LocateMethod<&IRowSetLocate::LocateNext>("locateNext"),
    LocateMethod<&IRowSetLocate::BeginFilter>("beginFilter"),
    LocateMethod<&IRowSetLocate::ApplyFilter>("applyFilter"),
    LocateMethod<&IRowSetLocate::ClearFilter>("clearFilter"),
    LockMethod<&IRowSetLock::Refresh>("refresh"),
    LockMethod<&IRowSetLock::RefreshRow>("refreshRow"),
    LockMethod<&IRowSetLock::Unlock>("unlock"),
    LockMethod<&IRowSetLock::LockRow>("lockRow"),
    LockMethod<&IRowSetLock::LockSet>("lockSet"),
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t rowsetEvents[] = {kCanAbandon, kCanDelete,  kCanGetRow, kCanAppend, kCanEdit,   kCanNavigate, kCanOpen,
                                    kCanClose,   kCanSave,    kOnAbandon, kOnDelete,  kOnAppend,    kOnEdit,
                                    kOnNavigate, kOnClose,    kOnOpen,    kOnSave,    kEndOfEvents};
const ClassDescriptor rowsetClass = {"Rowset", rowsetProperties, rowsetMethods, rowsetEvents};
// One map serves all rowsets. It is null at first, so EventHandlerChanged checks it before use.
CDispatchMap *rowsetClassMap = nullptr;


}  // namespace

ISupports *CXenoRowSet::ScriptObject() { return WrapperOf(this, m_wrapper, rowsetClass, rowsetClassMap); }

void CXenoRowSet::EventHandlerChanged(uint32_t handle, int set) {
  // Events are numbered after the methods: with a methodCount of 20, index 22 is event entry 2.
  // Only a canGetRow handler on an open rowset matters here; one set while it is closed is picked
  // up by OpenOnCursor.
  const uint32_t index = handle & kHandleIndexMask;
  if (!m_cursor || !rowsetClassMap || index < static_cast<uint32_t>(rowsetClassMap->methodCount) ||
      rowsetClassMap->EventNumber(static_cast<int32_t>(index) - rowsetClassMap->methodCount) != kCanGetRow)
    return;
  // The old filter goes in both cases, so a replaced handler gets a fresh one and a cleared
  // handler leaves none behind.
  m_rowFilter.reset();
  if (set) InstallRowFilter();
}

// The order matters: the face is made from the finished rowset, and the fields array needs the
// face.
ISupports *NewRowset(ISupports *owner) {
  auto *rowset = new CXenoRowSet(owner);
  ISupports *face = HandOverToFace(*rowset, rowset->ScriptObject());
  rowset->CreateFieldsArray(face);
  return face;
}

// The downcast is valid only because CXenoRowSet is taken to be the one class that answers this
// interface id. Another class that did so would need its own way here. A null interface pointer
// stays null through the cast.
CXenoRowSet *RowsetOf(ISupports *face) {
  return static_cast<CXenoRowSet *>(GetInterfaceAs<IRowSetProps>(face, IID_IRowSetProps));
}
