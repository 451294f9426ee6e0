// The work-area API over the current session's context and the driver
// table.
#include "data/engine/work_areas.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/engine/engine_charset.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_list.h"
#include "data/engine/field_values.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/transaction_log.h"
#include "foundation/html_writer.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/compiler/identifiers.h"
#include "script/vm/value_stack.h"

namespace {

// Resolves a work-area number of the current session in two steps, area to slot through the
// session's context and slot to driver through the driver table, and builds opening, closing,
// posting, rights checks and reference formatting on that. The context is looked up at the time of
// the call, so after a session switch the same area number can mean another table, while a slot
// number does not depend on the session. Pointer lookups answer null for an empty area; reference
// lookups raise an error instead. Ordinary closes are bracketed by two window messages, sent while
// the right session is current.
constexpr int kBadAreaError = 157;
constexpr int kNoBlobError = 236;
constexpr int kAccessDeniedError = 248;
constexpr int kBinaryFieldError = 310;
constexpr int kOleFieldError = 311;
// BLOB kinds of a field reference.
constexpr uint8_t kTextMemoKind = 1;
constexpr uint8_t kBinaryKind = 2;
constexpr uint8_t kOleKind = 4;
constexpr int kNoFreeAreaError = 209;
constexpr uint16_t kLastFreeArea = 224;

}  // namespace

// The bounds check comes before the array is touched, so kNoWorkArea (0xFFFF) simply yields -1,
// the same answer as an area without a table.
int16_t GetAreaSlot(uint16_t area) { return area < kWorkAreaCount ? CurrentContext().areas[area] : -1; }

bool IsAreaInUse(uint16_t area) { return GetAreaSlot(area) >= 0; }

// Looks at the command areas only; a table held in an area from kCommandAreaCount up does not
// count, although GetAreaSlot would resolve it.
bool AnyAreaInUse() {
  for (uint16_t area = 0; area < kCommandAreaCount; ++area)
    if (IsAreaInUse(area)) return true;
  return false;
}

CMerlaDriver *GetSlotDriver(int16_t slot) { return DriverAt(slot); }

// The -1 of an empty or out-of-range area is passed straight on, so this relies on DriverAt
// answering null for it.
CMerlaDriver *GetAreaDriver(uint16_t area) { return GetSlotDriver(GetAreaSlot(area)); }

CMerlaDriver &GetAreaTableDriver(uint16_t area) {
  CMerlaDriver *driver = GetAreaDriver(area);
  if (!driver) RaiseAreaError(area);
  return *driver;
}

void RequireAreaInUse(uint16_t area) {
  if (!IsAreaInUse(area)) RaiseAreaError(area);
}

CMerlaDriver *GetCurrentTableDriver() { return GetAreaDriver(CurrentContext().selectedArea); }

// The reference is to the driver itself, seen as its field-value base, so it must not be kept past
// the release of the slot.
CXenoField &GetSlotField(int16_t slot) {
  CMerlaDriver *driver = GetSlotDriver(slot);
  if (!driver) RaiseError(kBadAreaError);
  return *driver;
}

CMerlaDriver &GetSlotBlob(int16_t slot) {
  CMerlaDriver *driver = GetSlotDriver(slot);
  if (!driver) RaiseError(kNoBlobError);
  return *driver;
}

namespace {

// A slot without a driver has no right at all, so a false from IsSlotReadOnly does not by itself
// mean that the slot can be written.
bool SlotHasRight(int16_t slot, int kind, bool level) {
  CMerlaDriver *driver = GetSlotDriver(slot);
  return driver && driver->CheckRight(kind, level);
}

// The area's windows are told before its table closes and after; the
// close's result.
template <typename Close>
uint16_t CloseTellingWindows(uint16_t area, Close close) {
  // The answer is not looked at, so a window cannot veto the close here. If the close throws, the
  // closed message is never sent.
  SendTableWindowsMessage(area, kTableWindowsBeforeClose, 0);
  const uint16_t result = close();
  NotifyTableWindows(area, kTableWindowsClosed, 0);
  return result;
}

}  // namespace

bool IsSlotReadOnly(int16_t slot) { return SlotHasRight(slot, kRightReadOnly, false); }
bool CanEditSlot(int16_t slot, bool level) { return SlotHasRight(slot, kRightUpdate, level); }
bool CanAppendSlot(int16_t slot) { return SlotHasRight(slot, kRightAppend, false); }
bool CanDeleteSlot(int16_t slot) { return SlotHasRight(slot, kRightDelete, false); }
bool CanReadSlot(int16_t slot) { return SlotHasRight(slot, kRightRead, false); }

uint16_t PostAreaChanges(uint16_t area) {
  const uint16_t result = GetAreaTableDriver(area).PostRecord();
  NotifyTableWindows(area, kTableWindowsFieldChanged, 0);
  return result;
}

uint16_t AbandonAreaChanges(uint16_t area) { return GetAreaTableDriver(area).AbandonRecord(); }

int PostSlotRecord(int16_t slot) {
  CMerlaDriver *driver = GetSlotDriver(slot);
  if (!driver) return 1;
  // Taken before the post, so that the choice below depends on the record as it stood beforehand,
  // whatever PostRecord does to the flag.
  const bool modified = driver->IsModified();
  if (driver->PostRecord() != 0) return -1;
  if (modified)
    NotifyTableWindows(driver->GetWorkArea(), kTableWindowsFieldChanged, 0);
  else
    driver->Unlock();
  return 1;
}

// The walk ends at the first refusal, so windows of later areas are not asked. Empty areas are
// passed over without a message.
bool CanLeaveAllAreas() {
  for (uint16_t area = 0; area < kCommandAreaCount; ++area)
    if (IsAreaInUse(area) && !SendTableWindowsMessage(area, kTableWindowsBeforeChange, 0)) return false;
  return true;
}

bool IsSlotOpen(int16_t slot) {
  CMerlaDriver *driver = GetSlotDriver(slot);
  return driver && driver->IsOpen();
}

void ReleaseSlotDriver(int16_t slot) {
  CMerlaDriver *driver = GetSlotDriver(slot);
  if (!driver) return;
  // Closed before it goes: a table whose filter or key is being judged
  // refuses (199) while its driver, whose frames are on the stack, is whole.
  driver->CloseTable();
  // Reached only when CloseTable returns; an exception from it leaves the driver alive.
  delete driver;
}

uint16_t OpenTableInArea(TableRequest &request, uint16_t area, uint16_t flags, int16_t aliasNameIndex, bool raise) {
  RequireEngine();
  // The area's table, if any, is closed first: the new driver takes the
  // area's slot, and nothing else would ever release the old one.
  if (area != kNoWorkArea && IsAreaInUse(area)) ReleaseAreaDriver(area);
  auto *driver = new CMerlaDriver(area);
  const uint16_t result = driver->OpenTable(request, flags, aliasNameIndex);
  // Either sign counts as failure, a pending error even with result 0, or a nonzero result with no
  // error pending. The driver goes in both cases, before anything is thrown, so no throw below can
  // leak it.
  if (PendingRuntimeError().number != 0 || result != 0) {
    delete driver;
    // No password dialog opens in a server agent: its request handler
    // catches this and answers with the table-password login page.
    if (raise && result == kEngPasswordRequired && !(flags & kOpenQuiet) && GetHtmlWriter().IsServingRequest()) {
      // The exception takes over from the pending error, which is cleared so that it is not
      // reported a second time.
      PendingRuntimeError() = PendingError{};
      throw CHTMLNoPasswordException(kParadoxPasswordLogin, -1);
    }
    // Without a pending error there is nothing to raise, so even with raise set a bare failure
    // code is returned and the caller must check it.
    if (raise && PendingRuntimeError().number != 0) RaisePendingEngineError(result);
  }
  return result;
}

void SelectWorkArea(uint16_t area) {
  if (area >= kWorkAreaCount) RaiseErrorText(kBadAreaError, "DbSelect");
  // The selection lives in the session's context, so it is kept per session. An area without a
  // table may be selected.
  CurrentContext().selectedArea = area;
}

uint16_t CurrentWorkArea() { return CurrentContext().selectedArea; }

void CloseWorkArea(uint16_t area) {
  // An empty area returns before the transaction check, so closing it is harmless even while a
  // transaction runs.
  if (!IsAreaInUse(area)) return;
  // Checked before the windows are told, so that a refusal leaves them showing their table
  // undisturbed.
  RequireNoTransaction();
  CloseTellingWindows(area, [area] {
    ReleaseAreaDriver(area);
    return uint16_t{0};
  });
}

void CloseAllWorkAreas() {
  for (uint16_t area = 0; area < kCommandAreaCount; ++area) {
    try {
      CloseWorkArea(area);
    } catch (...) {
      // The area that failed to close becomes the selected one before the error travels on. Lower
      // areas are already closed by then and higher ones have not been tried.
      SelectWorkArea(area);
      throw;
    }
  }
}

void ReleaseAreaDriver(uint16_t area) { ReleaseSlotDriver(GetAreaSlot(area)); }

// With areas 0 and 1 in use and `except` 2, the answer is 3. Passing kNoWorkArea as `except` rules
// out nothing, since the loop never reaches that number.
uint16_t FindFreeWorkArea(bool raise, uint16_t except) {
  // Every command area, 224 included, can be handed out.
  for (uint16_t area = 0; area <= kLastFreeArea; ++area)
    if (area != except && !IsAreaInUse(area)) return area;
  if (raise) RaiseError(kNoFreeAreaError);
  return kNoWorkArea;
}

// The driver is not deleted here, unlike in CloseWorkArea, so it remains available for the reopen.
// The lookup comes first, so an empty area raises its error before any window is told.
uint16_t SuspendAreaTable(uint16_t area) {
  CMerlaDriver &driver = GetAreaTableDriver(area);
  return CloseTellingWindows(area, [&driver] { return driver.SuspendTable(); });
}

bool PrepareExclusiveUse(uint16_t area) {
  CMerlaDriver &driver = GetAreaTableDriver(area);
  if (driver.GetShareMode() == 0) return true;
  TableRequest identity;
  identity.tableName = driver.GetTableNameBuffer();
  identity.databaseName = driver.GetDatabaseName();
  identity.database = driver.GetDatabaseObject();
  // Remembered because the loop switches sessions; it also serves to skip this session's own
  // drivers, among them the one to be packed.
  const int32_t session = CurrentSession();
  for (size_t slot = 0; slot < DriverTableSize(); ++slot) {
    CMerlaDriver *other = DriverAt(static_cast<int16_t>(slot));
    if (!other || other->GetSessionId() == session || !other->IsSameTable(identity, false)) continue;
    // Window messages address a table by area number, which means something only in its own
    // session, so the switch must come before the close.
    SwitchSession(other->GetSessionId());
    CloseTellingWindows(other->GetWorkArea(), [other] { return other->CloseTable(); });
  }
  // The caller's session has to be back before the pack. When no other driver held the table,
  // nothing was switched and this is skipped.
  if (CurrentSession() != session) SwitchSession(session);
  return driver.PackInPlace() == 0;
}

bool AreaSupportsRestructure(uint16_t area) {
  const CMerlaDriver &driver = GetAreaTableDriver(area);
  const SessionDatabase *database = driver.GetDatabaseObject();
  if (driver.IsStandardDatabase() || !database) return true;
  // Server kinds 4 and 5 alter tables; kind 3 from its version 10.
  return database->serverType == 4 || database->serverType == 5 ||
         (database->serverType == 3 && database->serverVersion > 9);
}

// Searches the whole driver table rather than the current session's areas; with several matches
// the lowest slot decides which session becomes current.
bool FindSessionOfTable(const std::string &text) {
  const TableRequest identity = MakeTableIdentity(text);
  for (size_t slot = 0; slot < DriverTableSize(); ++slot) {
    const CMerlaDriver *driver = DriverAt(static_cast<int16_t>(slot));
    if (driver && driver->IsSameTable(identity, false)) {
      SwitchSession(driver->GetSessionId());
      return true;
    }
  }
  return false;
}

// With database SALES and table ORDERS the result has the form :SALES:ORDERS, the table part
// subject to QuoteTableName or FileNamePart. Without a database `qualify` has no effect.
std::string FormatTableReference(const std::string &table, const std::string &database, bool qualify) {
  if (database.empty()) return table;
  return ":" + database + ":" + (qualify ? FileNamePart(table) : QuoteTableName(table));
}

std::string FormatAreaTableReference(uint16_t area) {
  CMerlaDriver *driver = GetAreaDriver(area);
  if (!driver) return {};
  const std::string database = driver->GetDatabaseName();
  // FormatTableReference returns the table untouched when there is no database, so the directory
  // has to be taken off here for that case.
  const std::string table = database.empty() ? FileNamePart(driver->GetTableNameBuffer()) : driver->GetTableNameBuffer();
  return FormatTableReference(table, database, driver->IsStandardDatabase());
}

// The comparison is exact, case included, so the text must be spelled just as
// FormatAreaTableReference would build it.
uint16_t FindAreaByTableReference(const std::string &text) {
  for (uint16_t area = 0; area < kCommandAreaCount; ++area)
    if (IsAreaInUse(area) && FormatAreaTableReference(area) == text) return area;
  return kNoWorkArea;
}

void GetAreaTableNames(uint16_t area, std::string &table, std::string &database) {
  CMerlaDriver *driver = GetAreaDriver(area);
  table = driver ? driver->GetTableNameBuffer() : "";
  database = driver ? driver->GetDatabaseName() : "";
}

std::string GetFieldRefAlias(const CVar &reference) {
  const CMerlaDriver *driver = GetSlotDriver(CVar::FieldSlot(reference));
  return driver ? driver->GetAliasText() : std::string();
}

std::string FormatFieldRefName(const CVar &reference, bool qualify, bool quote) {
  // A calculated entry belongs to no table slot, so it is answered before the slot lookup, and
  // neither `qualify` nor `quote` applies.
  if (reference.tag == TAG_FIELD_BY_NAME) {
    const CDbSetField::Entry *entry = CurrentFieldList().CalculatedEntryOf(reference);
    return entry ? CurrentFieldList().CalculatedOf(*entry).name : std::string();
  }
  CMerlaDriver *driver = GetSlotDriver(CVar::FieldSlot(reference));
  if (!driver) return {};
  // Alias and field are quoted separately: alias Orders with field Unit Price gives Orders->:Unit
  // Price: when both options are on.
  auto quoted = [quote](const std::string &name) { return quote && !IsIdentifier(name.c_str()) ? ":" + name + ":" : name; };
  const std::string name = quoted(driver->GetFieldName(reference, false));
  return qualify ? quoted(driver->GetAliasText()) + "->" + name : name;
}

void RequireMemoField(const CVar &reference) {
  const uint8_t kind = BlobKindOf(ReadFieldRef(reference));
  if (kind == kTextMemoKind) return;
  CMerlaDriver *driver = GetSlotDriver(CVar::FieldSlot(reference));
  const std::string name = driver ? driver->GetFieldName(reference, false) : std::string();
  RaiseErrorText(kind == kOleKind ? kOleFieldError : kind == kBinaryKind ? kBinaryFieldError : kAccessDeniedError,
                 name.c_str());
}

bool PopDatabaseName(std::string &out) {
  if (FrameValueCount() == 0) return false;
  const CVar &top = Top();
  const bool text = top.tag == TAG_STRING;
  if (text) {
    const TextRecord *record = CVar::TextRecordOf(top);
    out.assign(record->text, record->length);
    // The text :SALES: becomes SALES and :: becomes empty, while a lone colon is kept because it
    // is shorter than two characters.
    if (out.size() >= 2 && out.front() == ':' && out.back() == ':') out = out.substr(1, out.size() - 2);
  }
  // Dropped only after the text has been copied, since the record belongs to the value on the
  // stack. For a value that is no text, `out` keeps its old content.
  DropTop();
  return text;
}

// Covers all work areas, not just the command areas that FindAreaByTableReference searches. If an
// alias occurs twice, the lowest area wins.
uint16_t FindAreaByAlias(const std::string &alias) {
  for (uint16_t area = 0; area < kWorkAreaCount; ++area)
    if (CMerlaDriver *driver = GetAreaDriver(area))
      if (strcasecmp(driver->GetAliasText().c_str(), alias.c_str()) == 0) return area;
  return kNoWorkArea;
}
