// The rowset (script class "Rowset"): the rows of one engine cursor that a
// query hands over. It keeps the record buffer and the field objects, moves
// through the rows, runs the edit cycle (edit, append, save, abandon,
// delete) with the script's can- and on-events, makes and follows
// bookmarks, counts rows, and locates and filters by form and through
// canGetRow. Every operation that would lose a modified row first asks
// canSave and writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/access/rowset_interfaces.h"
#include "data/access/rowset_notify.h"
#include "data/access/rowset_link.h"
#include "data/engine/blob_files.h"
#include "data/engine/engine_calls.h"
#include "data/engine/field_values.h"
#include "data/engine/filter_translation.h"
#include "data/engine/record_filter.h"
#include "data/engine/table_charset.h"
#include "foundation/object_key.h"
#include "objects/object_path.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
class CEngineFilter;
class CMethodArguments;
class CDataDriver;
class CFieldProps;
struct CFieldStructure;
struct CVar;
struct SessionDatabase;

// Status words of the current row.
constexpr uint16_t kRowOnRow = 0;
constexpr uint16_t kRowEditable = 128;
constexpr uint16_t kRowBeforeFirst = 2;
constexpr uint16_t kRowAfterLast = 4;
constexpr uint16_t kRowDeleted = 8;
constexpr uint16_t kRowFetchFailed = 14;
constexpr uint16_t kRowAppending = 16;
constexpr uint16_t kRowLocateForm = 32;
constexpr uint16_t kRowFilterForm = 64;

// The locate and filter options: bit 0 a partial match on the last value,
// bit 1 case ignored.
constexpr int32_t kRowOptionPartial = 1;
constexpr int32_t kRowOptionIgnoreCase = 2;

// The owner slot in a rowset's field references: they never leave the
// rowset, so they name no table driver.
constexpr uint16_t kRowsetFieldSlot = 0xFFFF;

// Interface 139: the script's properties and methods.
class IRowSetProps {
 public:
  virtual int32_t Live() = 0;
  virtual int32_t EndOfSet() = 0;
  virtual int32_t Handle() = 0;
  // The language driver of the rowset's table, "" when its texts are the
  // program's.
  virtual const char *LdName() = 0;
  virtual int32_t NotifyControls(int32_t value, int set) = 0;
  virtual int32_t RowNo() = 0;
  virtual int32_t Modified(int32_t value, int set) = 0;
  virtual int32_t State() = 0;
  virtual int32_t AutoEdit(int32_t value, int set) = 0;
  virtual ISupports *Fields() = 0;
  virtual ISupports *Parent() = 0;
  // The date the table was last written, blank when the engine keeps none.
  virtual void LastUpdate(CVar &cell, int set) = 0;

  virtual int32_t First(const CMethodArguments &arguments) = 0;
  virtual int32_t Last(const CMethodArguments &arguments) = 0;
  virtual int32_t Next(const CMethodArguments &arguments) = 0;
  virtual int32_t Goto(const CMethodArguments &arguments) = 0;
  virtual void Bookmark(CVar &result, const CMethodArguments &arguments) = 0;
  virtual int32_t Abandon(const CMethodArguments &arguments) = 0;
  virtual int32_t BeginAppend(const CMethodArguments &arguments) = 0;
  virtual int32_t BeginEdit(const CMethodArguments &arguments) = 0;
  virtual int32_t Save(const CMethodArguments &arguments) = 0;
  // Delivers the notice the controls missed while notifyControls was off
  // (a refresh when none is pending); true without notifiees.
  virtual int32_t RefreshControls(const CMethodArguments &arguments) = 0;
  virtual int32_t Delete(const CMethodArguments &arguments) = 0;
  virtual int32_t Count(const CMethodArguments &arguments) = 0;
  virtual const char *Filter(const char *text, int set) = 0;
  // The filter function: a code block judging each row (set: the block,
  // or a blank value to drop it); `result` gets the stored value.
  virtual void FilterFunction(const CVar &value, int set, CVar &result) = 0;
  // The name of the table the rowset reads, as its cursor gives it; "" while
  // the rowset is closed.
  virtual const char *TableName() = 0;

 protected:
  ~IRowSetProps() = default;
};

// Interface 151: locating and filtering by form. The values typed into the
// fields of a blank form become the condition.
class IRowSetLocate {
 public:
  virtual int32_t BeginLocate(const CMethodArguments &arguments) = 0;
  virtual int32_t ApplyLocate(const CMethodArguments &arguments) = 0;
  virtual int32_t LocateNext(const CMethodArguments &arguments) = 0;
  virtual int32_t BeginFilter(const CMethodArguments &arguments) = 0;
  virtual int32_t ApplyFilter(const CMethodArguments &arguments) = 0;
  virtual int32_t ClearFilter(const CMethodArguments &arguments) = 0;
  virtual int32_t FilterOptions(int32_t value, int set) = 0;
  virtual int32_t LocateOptions(int32_t value, int set) = 0;

 protected:
  ~IRowSetLocate() = default;
};

// Interface 164: the changes a rowset keeps in the engine's cache while
// its database caches updates. How: 3 applies them to the table (inside the
// caller's transaction), 0 forgets the applied ones, 1 abandons them. A
// failure is raised.
class IRowSetCacheUpdates {
 public:
  virtual bool ApplyCachedUpdates(int32_t how) = 0;

 protected:
  ~IRowSetCacheUpdates() = default;
};

// Interface 150: what the owner does with its rowset.
// A rowset's saved position and state (what a query keeps across a
// change of its text): the bookmark of the row and the `state` value.
struct CRowSetState {
  uint16_t rowset = 0;
  std::vector<uint8_t> bookmark;
  int32_t state = 0;
};

// Interface 199.
class IRowSetState {
 public:
  virtual std::unique_ptr<CRowSetState> SaveState() = 0;
  // Abandons an edit, goes back to the saved row and begins the saved
  // state's edit, append or form again; false when any of it is refused.
  virtual bool RestoreState(const CRowSetState &state) = 0;

 protected:
  ~IRowSetState() = default;
};

class IRowSetActivate {
 public:
  // Takes the cursor (the rowset closes it); false when canOpen refused,
  // and then the cursor is closed here.
  // `local`: the cursor's database is a directory of tables.
  virtual bool OpenOnCursor(ENGHandle cursor, const SessionDatabase &database, bool noInitialFetch) = 0;
  // Closes; a final close asks nobody and forgets the field objects, yet
  // writes a modified row first and reports what fails.
  virtual bool CloseRowset(bool final) = 0;
  // On: a rowset standing past either end of its set shows a blank row
  // until it closes or is turned off (a designer shows an empty set so):
  // endOfSet answers false and its fields read as blanks of their kinds.
  // A rowset on a row, appending or holding a form is left as it is.
  virtual void SetBlankRowMode(bool on) = 0;

 protected:
  ~IRowSetActivate() = default;
};

class CXenoRowSet : public CSupports,
                    public IRowSetProps,
                    public IRowSetActivate,
                    public IRowSetLocate,
                    public IRowSetState,
                    public INotifyEventChanged,
                    public IName,
                    public IRowSetLink,
                    public IRowSetLock,
                    public ILockInfo,
                    public IBlob,
                    public IBlobOwner,
                    public IRowSetIndex,
                    public IRowSetCacheUpdates,
                    public IPrimaryKey,
                    public IEnumStrings,
                    public IFilterInfo,
                    public IRowSetNotify,
                    public CIntKey,
                    public CXenoField {
 public:
  // The owner is the rowset's parent (not counted: it owns the rowset).
  explicit CXenoRowSet(ISupports *owner);
  ~CXenoRowSet() override;
  void *GetInterface(int id) override;

  int32_t Live() override { return m_cursor && m_live; }
  int32_t EndOfSet() override;
  int32_t Handle() override { return static_cast<int32_t>(m_cursor); }
  const char *LdName() override { return m_charset.Name(); }
  int32_t NotifyControls(int32_t value, int set) override;
  int32_t RefreshControls(const CMethodArguments &arguments) override;
  void LastUpdate(CVar &cell, int set) override;
  int32_t RowNo() override;
  int32_t Modified(int32_t value, int set) override;
  int32_t State() override;
  int32_t AutoEdit(int32_t value, int set) override;
  ISupports *Fields() override { return m_fields; }
  ISupports *Parent() override { return m_parent; }

  int32_t First(const CMethodArguments &arguments) override;
  int32_t Last(const CMethodArguments &arguments) override;
  int32_t Next(const CMethodArguments &arguments) override;
  int32_t Goto(const CMethodArguments &arguments) override;
  void Bookmark(CVar &result, const CMethodArguments &arguments) override;
  int32_t Abandon(const CMethodArguments &arguments) override;
  int32_t BeginAppend(const CMethodArguments &arguments) override;
  int32_t BeginEdit(const CMethodArguments &arguments) override;
  int32_t Save(const CMethodArguments &arguments) override;
  int32_t Delete(const CMethodArguments &arguments) override;
  int32_t Count(const CMethodArguments &arguments) override;
  const char *Filter(const char *text, int set) override;
  void FilterFunction(const CVar &value, int set, CVar &result) override;
  const char *TableName() override { return m_tableName.c_str(); }

  int32_t BeginLocate(const CMethodArguments &arguments) override;
  int32_t ApplyLocate(const CMethodArguments &arguments) override;
  int32_t LocateNext(const CMethodArguments &arguments) override;
  int32_t BeginFilter(const CMethodArguments &arguments) override;
  int32_t ApplyFilter(const CMethodArguments &arguments) override;
  int32_t ClearFilter(const CMethodArguments &arguments) override;
  int32_t FilterOptions(int32_t value, int set) override;
  int32_t LocateOptions(int32_t value, int set) override;

  // canGetRow: a handler added to an open rowset filters its rows.
  void EventHandlerChanged(uint32_t handle, int set) override;

  ISupports *MasterRowset(ISupports *master, int set) override;
  const char *MasterFields(const char *text, int set) override;
  int32_t LinkOptions(int32_t value, int set) override;
  int32_t MarkLinkPending() override;
  int32_t MasterChanged(int32_t code) override;
  void RegisterDetail(IRowSetLink *detail, bool add) override;
  bool LeadsTo(IRowSetLink *from, IRowSetLink *to) override;

  // ---- IRowSetNotify (rowset_notifiees.cpp) ----
  void AddNotifiee(IRowSetNotifiee *notifiee, bool closeList) override;
  void RemoveNotifiee(IRowSetNotifiee *notifiee) override;
  // Sends the code to the change list: codes up to 10, 13 and 24 always,
  // others while notifyControls is on or when forced (else the latest waits
  // for refreshControls). The last notifiee's answer; 1 with none.
  int32_t NotifyNotifiees(int32_t code, bool force = false);
  // Code 24 to the change list, which is emptied: the field objects the
  // notifiees hear through are gone.
  void DropNotifiees();
  // Code 25 to the destruction list, which is emptied.
  void NotifyDestruction();

  bool OpenOnCursor(ENGHandle cursor, const SessionDatabase &database, bool noInitialFetch) override;
  bool CloseRowset(bool final) override;
  void SetBlankRowMode(bool on) override { m_blankRowMode = on && m_cursor && OffTheRows(); }
  bool BlankRowMode() const { return m_blankRowMode; }
  // Whether the opens that follow keep the changes in the engine's cache
  // (the owner's database caches updates).
  void SetCacheUpdates(bool cache) { m_cacheUpdates = cache; }
  bool CachesUpdates() const { return m_cachingUpdates; }
  bool ApplyCachedUpdates(int32_t how) override;

  // Locks (rowset_locks.cpp).
  int32_t Refresh(const CMethodArguments &arguments) override;
  int32_t RefreshRow(const CMethodArguments &arguments) override;
  int32_t Unlock(const CMethodArguments &arguments) override;
  int32_t LockRow(const CMethodArguments &arguments) override;
  int32_t LockSet(const CMethodArguments &arguments) override;
  uint16_t LockOnce(uint16_t kind) override;
  uint16_t Lock(uint16_t kind, bool retry, bool passOn) override;
  std::string LockInfo(int kind) override;
  bool RecordChanged() override;

  // BLOB fields (rowset_blobs.cpp).
  void Assign(const CVar &reference, const CVar &value) override;
  int32_t Read(uint16_t field, uint32_t offset, uint32_t length, char *buffer, bool convert, bool closeAfter) override;
  uint16_t Write(uint16_t field, uint32_t offset, uint32_t length, const void *data, bool convert) override;
  uint16_t Open(uint16_t field, uint32_t *size, bool forWriting) override;
  uint16_t OpenByReference(const CVar &reference, uint32_t *size, bool forWriting) override;
  void Free(uint16_t field) override;
  uint16_t Size(const CVar &reference, uint32_t &size) override;
  int32_t Subtype(uint16_t field) override;
  uint16_t Truncate(uint16_t field, uint32_t length) override;
  int32_t Kind(uint16_t field) override;
  // The typed header goes before the data as the table driver's import
  // writes it; `typed`: `binaryType` is the caller's.
  uint16_t ReplaceFromStream(const CVar &reference, IStreamKoral &stream, bool keep, uint16_t binaryType,
                             bool typed) override;
  bool BinaryType(const CVar &reference, uint16_t &type) override;
  bool PrepareForEditing(const CVar &reference, bool readOnly) override;
  void ReleaseEditHandle(const CVar &reference) override;

  // Indexes, primary keys and value lists (rowset_indexes.cpp).
  ISupports *IndexList() override;
  void PrimaryKeyFields(std::vector<std::string> &names) override;
  const char *IndexName(const char *text, int set) override;
  int32_t BestIndex(const std::vector<uint16_t> &fields) override;
  // How many leading key fields of the index the typed (changed) fields
  // cover, all of them being key fields; -1 when the index cannot serve
  // the search. `last` gets the field number (from 0) of the last covered
  // field, whose text a partial match takes.
  int32_t CountCoveredKeyFields(const EngineIndexDescription &index, int32_t options, int32_t &last) const;
  void KeyFields(std::vector<std::string> &names) override;
  bool CreateKey(const std::vector<std::string> &fields) override;
  bool DropKey() override;
  void KeyCandidates(std::vector<std::string> &names) override;
  bool IsParadoxTable() override;
  int32_t ValueCount(const char *property) override;
  void Values(std::vector<std::string> &values, const char *property) override;
  // The table's indexes changed: the cursor's properties are read again
  // and the index list made again on next use.
  void IndexesChanged();
  void ForgetIndexList();
  // The lock attempts made so far (each retry counts).
  uint32_t LockAttempts() const { return m_lockAttempts; }
  // Back to the first row after the table changed under the cursor.
  void RefreshAfterChange();
  // The number (from 0) of the field of that name, any case; -1 for none.
  int32_t FieldNumberOf(const char *name) const;
  size_t FieldCount() const { return m_descriptors.size(); }
  // The reference of field n of the open rowset (BLOB operations take one).
  const CVar &FieldReference(uint16_t number) const { return m_fieldRefs[number]; }
  // What the filter translation asks: the descriptor's name, the field
  // reference's tag and a text in the table's set.
  std::string GetFilterFieldName(uint16_t field) override;
  uint8_t GetFilterFieldType(uint16_t field) override;
  void ConvertFilterText(const char *source, char *destination, int32_t length) override {
    ToTableChars(source, destination, length);
  }

  std::unique_ptr<CRowSetState> SaveState() override;
  bool RestoreState(const CRowSetState &state) override;
  // Two bookmark values of this rowset: 0 the same row, -1 the first
  // before the second, 1 after it, 5 when the engine cannot tell (error
  // 163 for other values, 184 for bookmarks of another rowset or size).
  int32_t CompareBookmarkValues(const CVar &first, const CVar &second);
  // Two saved positions of this rowset: true when the engine finds them
  // the same row, false when it cannot tell (error 184 for positions of
  // another rowset or bookmark size).
  bool CompareBookmarkRecords(const CRowSetState &first, const CRowSetState &second);

  const char *GetObjectName() override { return "rowset"; }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();
  // The script object without a reference (it holds the rowset).
  ISupports *Face();
  void CreateFieldsArray(ISupports *face);
  uint16_t RowsetNumber() const { return m_number; }
  // The current row's record (read when it was not) and the field layout.
  const uint8_t *CurrentRecord();
  // Field n's value in the current row; storing marks the row modified.
  void FieldValue(uint16_t number, CVar &cell);
  void StoreField(uint16_t number, const CVar &value);

  // What the shared field access asks of its record owner.
  void SyncRecord() override { EnsureCurrentRow(); }
  bool IsDirectBuffer() override { return m_koral; }
  bool UsesNegatedFieldNumbers() override { return false; }
  bool AtPhantomRecord() override { return m_status == kRowBeforeFirst || m_status == kRowAfterLast; }
  uint8_t *RecordBuffer() override { return m_callbackRecord ? m_callbackRecord : m_record.data(); }
  ENGHandle EngineCursor() override { return m_cursor; }
  void ToTableChars(const char *source, char *destination, int32_t count) override;
  void FromTableChars(const char *source, char *destination, int32_t count) override;
  bool NeedsCharConversion() override { return m_charset.Converting(); }
  uint16_t OwnerSlot() override { return kRowsetFieldSlot; }
  const EngineFieldDescriptor *FieldDescriptor(uint16_t number) override;
  uint16_t WriteBlobValue(const CVar &value, const CVar &reference) override;
  int32_t ReadBlob(uint16_t number, uint32_t start, uint32_t count, char *buffer, bool convert) override;
  uint16_t GetBlobSize(const CVar &reference, uint32_t &size) override;
  bool IsBlobOpen(const CVar &reference) override;

  // What BLOB copies ask (data/engine/blob_files.h), on the same open
  // BLOBs as the operations above.
  bool IsBlobOwnerReadOnly() override { return !m_live; }
  std::string BlobFieldName(const CVar &reference) override;
  bool BeginBlobAccess(const CVar &reference, bool write) override;
  void EndBlobAccess(const CVar &reference, bool write) override;
  uint32_t BlobSize(const CVar &reference) override;
  uint32_t ReadBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, void *buffer) override;
  uint16_t WriteBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, const void *data) override;
  uint16_t TruncateBlob(const CVar &reference, uint32_t size) override;
  void CommitBlobRecord() override { WritePendingRow(false); }
  uint32_t BlobHeaderSize(const CVar &reference) override;
  void ImportBlob(const CVar &reference, IStreamKoral &stream, bool replace, uint16_t type, bool typed) override;

  // What the field objects ask.
  bool IsLocal() const { return m_local; }
  const std::string &DriverType() const { return m_driverType; }
  // The field's structure with the checks the table keeps for it
  // (rowset_checks.cpp).
  void DescribeField(uint16_t number, CFieldStructure &structure);

 private:
  // The operations a can-check guards, in the order of their events.
  enum Check { kOpen, kClose, kAppend, kEdit, kAbandon, kDelete, kNavigate, kSave, kBeginLocate, kBeginFilter };

  bool CanCheck(Check check);
  bool FireCan(Check check);
  void FireOn(int event);
  // Writes a modified row; 0 or the failing result (already raised unless force).
  bool WritePendingRow(bool force);
  void DiscardEdit();
  bool MoveBy(int32_t distance);
  void SetStatusFrom(uint16_t result);
  void EnsureCurrentRow();
  void ReadCurrentRow();
  // The error routine: a run-time error number or an engine error, raised.
  void RowsetError(uint16_t result);
  void BuildFields();
  void ReleaseOpenData();
  bool Navigate(int32_t (CXenoRowSet::*move)(int32_t), int32_t argument);
  int32_t MoveFirst(int32_t);
  int32_t MoveLast(int32_t);
  int32_t MoveNext(int32_t distance);
  bool FormPending() const { return m_status == kRowLocateForm || m_status == kRowFilterForm; }
  // Past either end of the set, where no field reads or takes a value (a
  // form typing search values has its own blank row).
  bool OffTheRows() const {
    return !FormPending() && m_status != kRowAppending && (m_status == kRowBeforeFirst || m_status == kRowAfterLast);
  }
  // Off the rows in blank-row mode: a blank row is shown instead.
  bool ShowsBlankRow() const { return m_blankRowMode && OffTheRows(); }
  void LeaveForm();
  bool BeginForm(bool locate);
  bool ApplyForm(bool locate);
  bool ApplyCondition(const std::string &text, bool locate);
  // A locate form's values sought through the index in use: -1 when that
  // index cannot serve them, else whether a matching row was reached.
  int32_t LocateByIndex(int32_t options);
  bool LocateNextByKey(int32_t count);
  bool InstallFilter(const std::vector<uint8_t> &tree, bool locate, EngineRecordFilterFunction *callback = nullptr);
  void RequireOutsideCallback() const;
  void InstallRowFilter();
  static int16_t CanGetRowCallback(uintptr_t clientData, void *record, uint32_t recordNumber);
  void ApplyFilterFunction();
  static int16_t FilterFunctionCallback(uintptr_t clientData, void *record, uint32_t recordNumber);
  // The answer of `judge` (1 or 0) on the engine's record; -1 with the
  // error left pending when it fails or answers no logical.
  template <typename Judge>
  static int16_t JudgeRecord(CXenoRowSet &rowset, void *record, Judge judge);
  // Master and detail links (rowset_link.cpp).
  bool Linked() const { return m_master && !m_masterFields.empty(); }
  void EstablishLink();
  void ApplyLinkRange();
  void ApplyPendingLink();
  // Puts the master's link values into the key fields of `record`; false
  // when a value does not fit its field.
  bool PutMasterValues(uint8_t *record, bool skipReadOnly);
  // Gives the fields of an expression key's terms past the link's a value
  // that is not blank; false when one cannot hold it.
  bool FillTermsPastLink(uint8_t *record, const std::vector<uint16_t> &termFields);
  void Unlink(bool releaseDetails);
  // Runs the check or fires the event on every detail; false at the first
  // detail that refuses.
  bool TellDetails(int32_t code);
  void BeginFilterRecord(uint8_t *record);
  void EndFilterRecord();
  // Locks (rowset_locks.cpp).
  uint16_t LockWithRetries(uint16_t kind);
  uint16_t Release(uint16_t kind);
  int32_t LockRetryCount() const;
  int32_t LockFieldNumber() const;
  // The current record's lock field as stored in the table now.
  bool ReadStoredLockField(uint8_t *field);
  void PrepareLockError(uint16_t kind);
  std::vector<uint8_t> CurrentBookmark();
  bool HoldsRecordLock(const std::vector<uint8_t> &bookmark) const;
  bool RecordDiffers(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after) const;
  // Frees the open BLOBs, clears the edit and releases a lock that goes
  // with it.
  void DiscardPendingEdits();
  // BLOB fields (rowset_blobs.cpp).
  void FreeAllBlobs();
  uint16_t EngineBlobNumber(uint16_t field) const { return static_cast<uint16_t>(field + 1); }
  std::string ReadBlobText(uint16_t field);
  bool ReadBinaryHeader(uint16_t field, uint16_t &stored);
  // Imports into binary fields on a directory of tables write the 8-byte
  // typed header.
  bool OnDirectoryDatabase() const { return m_local; }
  // Validity checks (rowset_checks.cpp): read at the open when the cursor
  // reports any; the data driver of the table's type is made on first need.
  void ReadValidityChecks();
  CDataDriver &TableDataDriver();
  // Indexes (rowset_indexes.cpp).
  void BuildIndexList();
  std::vector<EngineIndexDescription> IndexDescriptions();
  std::string ActiveIndexName();

  CAutoDispatch *m_wrapper = nullptr;
  ISupports *m_parent;
  ISupports *m_fields = nullptr;  // counted: the "fields" array's script object
  std::vector<ISupports *> m_fieldFaces;  // counted: the field objects' script objects
  uint16_t m_number;
  ENGHandle m_cursor = 0;
  EngineCursorProperties m_properties{};
  EngineRecordProperties m_recordProperties{};
  std::vector<EngineFieldDescriptor> m_descriptors;
  std::vector<CVar> m_fieldRefs;
  std::vector<uint8_t> m_record;
  std::string m_tableName;
  std::string m_driverType;
  // The table's language driver; texts convert while its set differs from
  // the program's.
  CTableCharset m_charset;
  ENGHandle m_database = 0;
  std::vector<EngineValidityCheck> m_checks;
  CDataDriver *m_dataDriver = nullptr;  // counted
  uint16_t m_status = kRowBeforeFirst;
  bool m_live = false;
  bool m_koral = false;
  bool m_modified = false;
  bool m_rowRead = false;
  bool m_local = false;
  int32_t m_autoEdit = 1;
  int32_t m_notifyControls = 1;
  // Not counted: a notifiee takes itself off before it goes.
  std::vector<IRowSetNotifiee *> m_notifiees;
  std::vector<IRowSetNotifiee *> m_closeNotifiees;
  int32_t m_pendingNotice = -1;  // held back while notifyControls is off
  bool m_droppingNotifiees = false;
  std::vector<uint8_t> m_changed;  // one flag a field: typed since the last write
  int32_t m_locateOptions = 0;
  int32_t m_filterOptions = 0;
  std::unique_ptr<CEngineFilter> m_locateFilter;
  std::unique_ptr<CEngineFilter> m_formFilter;
  std::unique_ptr<CEngineFilter> m_rowFilter;  // canGetRow's
  std::string m_filterText;
  CVar m_filterFunction{};  // a code block, or blank
  // The key of the last indexed locate, with its key-field count and
  // partial length, for locateNext; empty when there is none.
  std::vector<uint8_t> m_locateKey;
  uint16_t m_locateKeyFields = 0;
  uint16_t m_locatePartial = 0;
  // The master (its script object, counted) and this rowset's details (not
  // counted: each unregisters as it goes, also while it is destroyed).
  ISupports *m_master = nullptr;
  std::string m_masterFields;
  std::vector<uint16_t> m_masterLinkFields;  // the master's field numbers, one per name
  std::vector<uint16_t> m_detailLinkFields;  // this rowset's fields of the same names
  int32_t m_linkOptions = 0;
  bool m_linkPending = false;
  bool m_blankRowMode = false;
  std::vector<CXenoRowSet *> m_details;
  // While the engine asks canGetRow about a record: that record, and what
  // the callback set aside.
  uint8_t *m_callbackRecord = nullptr;
  // Locks: the kind held, the bookmarks of the records locked here and
  // the lock field saved at the last refused lock.
  uint16_t m_heldLock = 0;
  uint32_t m_lockAttempts = 0;
  std::vector<std::vector<uint8_t>> m_lockedRecords;
  std::vector<uint8_t> m_savedLockField;
  // Set while the rowset closes: the error report lets failures go.
  bool m_errorsSuppressed = false;
  // One state a field: 0 closed, 1 opened here for writing, 2 for reading.
  std::vector<uint8_t> m_blobStates;
  uint16_t m_openBlobs = 0;
  // The index list (counted script object), the primary key's fields and
  // the current index's name.
  ISupports *m_indexList = nullptr;
  std::vector<std::string> m_primaryKey;
  std::string m_indexName;
  bool m_inFilterCallback = false;
  // Cached updates: asked for by the owner; in force on the open cursor.
  bool m_cacheUpdates = false;
  bool m_cachingUpdates = false;
  struct CallbackSaved {
    uint16_t status;
    bool rowRead;
    bool modified;
    std::vector<uint8_t> changed;
  } m_callbackSaved{};
};

// A new rowset of the owner as its script object, one reference for the
// caller (the owner, which keeps it).
ISupports *NewRowset(ISupports *owner);
// The rowset behind a script object, or null.
CXenoRowSet *RowsetOf(ISupports *face);
// Lets the table drivers learn which cursor a bookmark value was taken on.
void InstallRowsetCursorLookup();
// Program-wide: while set, a field read where the rowset has no row (error
// 65) gives the field's blank value instead. A report sets it while it
// looks its elements over before a render, when a rowset may have no row at
// all. Returns the previous setting.
bool SuppressRowsetError65(bool suppress);
