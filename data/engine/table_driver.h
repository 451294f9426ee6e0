// The table driver: one object per open table, owned by a work area. It
// holds the engine cursor, the engine's description of it, the record
// buffer, the field descriptors and the field reference records compiled
// code addresses fields by, and the table's identity (name, alias, database,
// kind). Opening and closing are in table_open.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/engine/blob_fields.h"
#include "data/engine/command_scope.h"
#include "data/engine/dbf_rights.h"
#include "data/engine/engine_calls.h"
#include "data/engine/field_description.h"
#include "data/engine/field_values.h"
#include "data/engine/filter_translation.h"
#include "data/engine/key_range.h"
#include "data/engine/record_filter.h"
#include "data/engine/table_charset.h"
#include "data/engine/table_names.h"
#include "foundation/locale.h"
#include "foundation/var.h"

struct SessionDatabase;
class IStreamKoral;
class ISupports;
struct ServerConstraint;

// Open flags of OpenTable.
constexpr uint16_t kOpenExclusive = 0x0004;
constexpr uint16_t kOpenReadOnly = 0x0008;
constexpr uint16_t kOpenNeverExclusive = 0x0080;
constexpr uint16_t kOpenTemporary = 0x0100;
constexpr uint16_t kOpenNoAlias = 0x1000;
constexpr uint16_t kOpenLanguageWarning = 0x4000;
constexpr uint16_t kOpenQuiet = 0x8000;

// Flags of CreateIndex.
constexpr uint16_t kIndexNoQuestion = 0x080;
constexpr uint16_t kIndexTag = 0x100;
constexpr uint16_t kIndexUnique = 0x200;
constexpr uint16_t kIndexDescending = 0x400;
constexpr uint16_t kIndexPrimary = 0x800;

// Key types of an index description.
constexpr uint16_t kKeyTypeCharacter = 0x201;
constexpr uint16_t kKeyTypeLogical = 0x204;
constexpr uint16_t kKeyTypeDate = 0x205;
constexpr uint16_t kKeyTypeDouble = 0x210;
constexpr uint16_t kKeyTypePacked = 0x211;

// Run-time error of work a filter's or an index's evaluation may not start
// (a scope, a filter, a reopen of its table).
constexpr int kErrorInsideFilter = 199;

// Feature 1 of SupportsFeature: primary indexes.
constexpr uint32_t kFeaturePrimaryIndex = 1;
// The key of a blank date: after every real date.
constexpr double kBlankDateKeyValue = 1.0e100;

// Constraint kinds of HasConstraint.
constexpr uint32_t kConstraintPrimary = 0x01;
constexpr uint32_t kConstraintUnique = 0x02;
constexpr uint32_t kConstraintReferential = 0x04;
// Validity checks of local tables: a minimum or maximum, a required field,
// a default value.
constexpr uint32_t kConstraintRangeCheck = 0x08;
constexpr uint32_t kConstraintRequiredField = 0x10;
constexpr uint32_t kConstraintDefaultValue = 0x20;

// One index as GetIndexInfo describes it.
struct IndexInfo {
  std::string file, tag, key, condition;
  bool unique = false, descending = false, current = false, primary = false, maintained = false;
};

// A key to search an order for: a Koral table's key bytes, or for tables
// the engine reads in its own layout a record holding the values in the key
// fields, from which the engine takes the key.
struct SearchKey {
  std::vector<uint8_t> bytes;
  uint16_t keyIsRecord = 0;
  // Key fields compared whole, and the bytes of a prefix match (0: whole).
  uint16_t fields = 0;
  uint16_t partialLength = 0;
  // A Koral text longer than the key: the bytes hold its first key-length
  // bytes, and no key equals it.
  bool overlong = false;
};

// The values a key expression lists ("region, num"), split at its commas
// outside parentheses, brackets, braces and quotes; one text for a single value.
std::vector<std::string> KeyExpressionParts(const std::string &text);
// The file and tag names of an engine index description.
std::string IndexFileOf(const EngineIndexDescription &description);
std::string IndexTagOf(const EngineIndexDescription &description);
// An index file or tag name upper-cased by the program's set, as names are
// matched: accented letters too.
std::string IndexNameUpper(std::string name);
// Whether an index file name as given (with or without path or extension)
// names the stored one; an empty name names every file.
bool IndexFileMatches(const std::string &given, const std::string &file);

// A name for an SQL statement: in double quotes, its own quotes doubled.
std::string QuoteSqlName(const std::string &name);
std::string AddPrimaryKeyStatement(const std::string &table, const std::string &constraint,
                                   const std::vector<std::string> &fields);
// Runs one of the table layer's own SQL statements on the database (an
// answer it makes is closed); the engine result. Scripts' statements go
// through the query object's runner above this floor. With report, a failure is left as the pending
// run-time error, with the server's own text.
uint16_t ExecuteSqlText(ENGHandle database, const std::string &text, bool report = false);
// Runs the text and, after it succeeded, the commit statement; whether
// both succeeded. A failure is left as the pending run-time error.
bool RunSqlWithCommit(const SessionDatabase &database, const std::string &text);

// How many drivers of all sessions hold an open table (the interpreter's
// name lookup skips the fields while there are none).
const int32_t *OpenTableCount();

class CMerlaDriver : public CXenoField, public IFilterInfo, public CDBFSecurity {
 public:
  // Takes the lowest free slot of the driver table and, with a work area,
  // maps the area of the current session to it.
  explicit CMerlaDriver(uint16_t workArea);
  ~CMerlaDriver();
  CMerlaDriver(const CMerlaDriver &) = delete;
  CMerlaDriver &operator=(const CMerlaDriver &) = delete;

  // Opens the table the request names; returns the engine result and leaves
  // the run-time error of a failure pending.
  uint16_t OpenTable(TableRequest &request, uint16_t flags, int16_t aliasNameIndex);
  // Takes over a cursor another object opened (a query hands over its
  // answer) as if this driver had opened it in its work area, which it
  // selects: the cursor is the driver's from here, closed with the table;
  // `owner` (may be null) hands over one reference, released at the close.
  // A query's answer is named "SQL_" and the area's number. The engine
  // result; a failure closes the cursor and leaves the driver closed.
  uint16_t AttachCursor(ENGHandle cursor, SessionDatabase *database, int16_t aliasNameIndex, ISupports *owner);
  // Closes the table and frees every per-table resource; returns the
  // engine's result of the close (0 when already closed).
  uint16_t CloseTable();
  // Closes the table but keeps its full file name for ResumeTable.
  uint16_t SuspendTable();
  // Reopens a suspended table (or the named one), exclusively for mode 4;
  // mode 8 keeps it read-only when its open asked for that. Nothing unless
  // suspended. Returns the engine result.
  uint16_t ResumeTable(const char *name, uint16_t mode);
  // The mode a reopen gives back the table's use in: 4 exclusive, 8
  // read-only, 0 shared.
  uint16_t ReopenMode() const { return m_exclusive ? 4 : m_readOnly ? 8 : 0; }
  bool IsSuspended() const { return m_suspended; }

  int16_t GetAliasNameIndex() const { return m_aliasNameIndex; }
  uint16_t GetWorkArea() const { return m_workArea; }
  ENGHandle GetCursor() const { return m_cursor; }
  bool IsKoralTable() const { return m_koral; }
  uint16_t GetDriverSlot() const { return m_slot; }
  bool IsOpen() const { return !m_closed; }
  // Marks the table open or closed, kept in OpenTableCount.
  void SetClosed(bool closed);
  int16_t GetTableKind() const { return m_tableKind; }
  bool IsStandardDatabase() const { return m_standard; }
  const char *GetDriverTypeBuffer() const { return m_driverType.c_str(); }
  const char *GetDatabaseName() const { return m_databaseName.c_str(); }
  // The database the table was opened through (not owned).
  SessionDatabase *GetDatabaseObject() const { return m_database; }
  uint16_t GetCodePage() const { return m_properties.codePage; }
  ENGHandle GetDatabaseHandle() const { return m_databaseHandle; }
  int32_t GetSessionId() const { return m_sessionId; }
  bool IsReadOnly() const { return m_readOnly; }
  bool IsExclusive() const { return m_exclusive; }
  // Opened with kOpenTemporary: its file is deleted when it is closed.
  bool IsTemporary() const { return m_temporary; }
  const char *GetTableNameBuffer() const { return m_tableName.c_str(); }
  // Copies the table name out; true when it is not empty.
  bool CopyTableName(std::string &out) const;
  // The generated alias text when no alias name is bound, else the name.
  std::string GetAliasText() const;
  // Whether the request names this open table (see table_open.cpp).
  bool IsSameTable(const TableRequest &request, bool exclusive) const;

  const EngineCursorProperties &CursorProperties() const { return m_properties; }
  const std::vector<EngineFieldDescriptor> &FieldDescriptors() const { return m_descriptors; }
  const std::vector<CVar> &FieldReferences() const { return m_fieldRefs; }
  uint32_t RecordCount() const { return m_recordCount; }
  bool IsRecordCountValid() const { return m_recordCountValid; }
  int GetCursorState() const { return m_cursorState; }

  // ---- Navigation and position (table_navigation.cpp) ----
  // Each move returns the engine result and stores it as the last one.
  uint16_t GoTop(bool events);
  uint16_t GoBottom(bool events);
  uint16_t SkipRecords(int32_t count, bool events);
  uint16_t SkipNext(bool events);
  uint16_t SkipPrior();
  // 0, or -1 when the engine could not position on the number.
  int32_t GoToRecord(uint32_t number, bool events);
  uint16_t GoToBookmark(const void *bookmark);
  uint16_t RereadRecord();
  uint16_t RefreshTable(bool reopen);
  bool IsBof();
  bool IsEof();
  uint32_t GetRecordNumber();
  uint32_t GetPhysicalNumber();
  uint32_t GetRecordCount();
  uint32_t CountRecords();
  bool IsDeleted();
  bool GetFound();
  void SetFound(bool found) { m_found = found; }
  int GetLastMoveDirection() const { return m_lastMoveDirection; }
  bool SupportsSoftDelete() const { return m_properties.softDelete != 0; }
  bool HasRecordNumbers() const { return m_properties.numbering == 0 || m_properties.numbering == 1; }
  uint16_t GetBookmarkSize() const { return m_properties.bookmarkSize; }
  uint16_t GetBookmark(void *buffer);
  // -1, 0, 1; 5 when the engine cannot compare them.
  int CompareBookmarks(const void *a, const void *b);
  void ResetMoveState();
  // False when a window or a linked child refuses to leave the record.
  bool BeforeMove();
  void AfterMove();
  void SaveRecordState();
  void RestoreRecordState();
  uint16_t SetHideDeleted(bool hide);
  // Exact key matching follows SET EXACT; a key range in force is set again
  // under the new rule.
  uint16_t SetExactKeys(bool exact);
  uint16_t ToggleDeleted();
  // Fetches the current record unless it is in the buffer.
  void EnsureFetched();
  // A parent of this table moved: the record is read again (and the table
  // brought in step) when next looked at.
  void MarkRelationStale();
  // The buffer no longer holds the current record (a rollback took its
  // changes back): it is read again when next looked at.
  void MarkRecordUnread() { m_fetched = false; }
  // Raw mode, for work over many records (the record commands' scopes): the
  // relation layer moves this table record by record, without the skip
  // mode's stepping through children. Returns the mode before.
  bool SetRawMode(bool raw) { return std::exchange(m_rawMode, raw); }
  bool InRawMode() const { return m_rawMode; }
  // The current record read again from the engine into the buffer.
  uint16_t FetchCurrent();
  // The record just appended, inserted or gone to by number read into the
  // buffer: one the retention layer's clone holds brings the cursor to it
  // first, so that the next move goes on from that record.
  uint16_t FetchWhereRetained();

  // ---- Fields and their texts (field_text.cpp) ----
  // The reference record of the named field (any case); null when none.
  const CVar *FindFieldReference(const char *name) const;
  const CVar &GetFieldReference(uint16_t n) const { return m_fieldRefs[n]; }
  uint16_t GetFieldCount() const { return m_properties.fields; }
  uint16_t GetRecordSize() const { return m_properties.recordSize; }
  // With rights checked, "" for a field the user may not see.
  std::string GetFieldName(const CVar &reference, bool checkRights);
  char GetFieldTypeLetter(const CVar &reference) const;
  // Whether listings show the field (the user may see its name).
  bool IsFieldListed(const CVar &reference) { return !GetFieldName(reference, true).empty(); }
  // A record listing's column: the display text, and the heading (the name
  // in the column's width, which leaves room for a four-digit year and the
  // 12-hour clock's text). A numeric column is right-justified, others
  // padded; a column narrower than the name widens to it. False (and "")
  // for a field listings do not show.
  bool GetFieldColumnText(const CVar &reference, std::string &out);
  bool GetFieldHeadingText(const CVar &reference, std::string &out);
  // The descriptor's width and decimals.
  void GetFieldWidth(const CVar &reference, int32_t &width, int32_t &decimals) const;
  // Fixed-width text of the value (listings, keys, export) and the text
  // shown for it (DATE format, run-time decimal point, .T./.F.).
  std::string GetFieldRawText(const CVar &reference);
  std::string GetFieldDisplayText(const CVar &reference);
  const uint8_t *GetFieldReadPointer(const CVar &reference);
  uint8_t *GetFieldWritePointer(const CVar &reference);
  bool IsModified() const { return m_modified; }
  // A write clears the modified flag before it starts, so a record being
  // written never counts as pending.
  bool HasPendingChanges() const { return m_modified; }
  void SetModified() { m_modified = true; }
  void ClearModified() { m_modified = false; }
  // Whether the record differs from a copy of the buffer saved earlier.
  bool RecordDiffers(const uint8_t *saved);
  const EngineFieldDescriptor &LogicalDescriptor(uint16_t n) const;

  // ---- Editing (table_edit.cpp) ----
  // Stores the value into the field of the current record; raises 163 on a
  // kind mismatch, 286/287/133 when the field or table may not be changed,
  // and the store's or the engine's error. Locks the record first. An
  // integrity link's key (linkedKey) passes the key field's read-only mark,
  // which guards it against scripts only; a change of a field its own
  // integrity links watch reaches their dependants, or is taken back with
  // 334 when one refuses.
  void AssignField(const CVar &reference, const CVar &value, bool linkedKey = false);
  // AssignField for callers that report instead of catching: a refusal
  // answers 1 with its run-time error in the error word and text (163 with
  // the field's type name, a store's error with the field name), an engine
  // failure its result, reported there too; the record is marked modified
  // only on success.
  uint16_t AssignFieldChecked(const CVar &reference, const CVar &value);
  // Makes the field blank (a BLOB field empty); nothing at the end of the
  // table. `notify` lets the integrity links of a key field follow the
  // change. The engine's failure is raised.
  uint16_t BlankField(const CVar &reference, bool notify);
  // Writes a modified record back (releasing its automatic lock); 0 when
  // nothing was modified.
  uint16_t WriteRecord();
  // WriteRecord, raising its failure.
  void CommitRecord();
  // The edit buffer written: a buffered new record added, else the changed
  // record written; the engine result, not raised.
  uint16_t PostRecord();
  // The edit buffer's changes dropped (a buffered new record forgotten) and
  // the current record read again; the windows are told the record changed.
  uint16_t AbandonRecord();
  // A blank record added; a child of an integrity link gets its parent's
  // key in it. `fromVariables` fills the visible fields from the script
  // variables of the fields' names (AssignFieldsFromVariables).
  uint16_t AppendBlank(bool fromVariables = false);
  // Stores the value of each script variable named as a visible field of
  // this table (text memos among the BLOB fields) into that field.
  void AssignFieldsFromVariables();
  // Starts a buffered record (see BeginBufferedRecord) for mode 3
  // (appending), 4 (inserting after the current record) or 5 (before it).
  // With SET CARRY on it holds the values of the last record (mode 3, or
  // any mode of an ordered table), the one before (5) or the current one
  // (4), memos included, of the fields the field list shows; else it is
  // blank. Mode 3 moves to the last record. InsertBufferedRecord adds an
  // appended record, InsertRecordCopy an inserted one.
  void BeginAppendCopy(int mode);
  // Adds the buffered record before the current record, or after it; the
  // engine's failure is raised.
  uint16_t InsertRecordCopy(bool before);
  // A new record made in the buffer before it is added: BeginBufferedRecord
  // blanks the buffer, AssignField fills it (no lock, no write), and
  // InsertBufferedRecord adds it to the table (the engine result) or
  // DropBufferedRecord forgets it. Meanwhile the cursor state is `state`
  // (3 appending, 4 inserting after the current record, 5 before it), so
  // that recno() and reccount() count the new record where it will go.
  void BeginBufferedRecord(int state = 3);
  uint16_t InsertBufferedRecord();
  void DropBufferedRecord();
  uint16_t DeleteRecord();
  uint16_t RecallRecord();

  // Inserts a blank record before the current one, or after it (filled
  // from the variables as AppendBlank's); the table must be open
  // exclusively.
  uint16_t InsertBlank(bool before, bool fromVariables = false);

  // ---- Record scopes (table_scopes.cpp) ----
  // Makes the scope the active one, on its first record (the top with
  // kScopeFromTop, RECORD's record, else the current one): true when that
  // record is in scope. Raises 199 while a filter is being evaluated, 186
  // for a RECORD number below 1, 5 for one past the table and 184 for a
  // RECORD bookmark of another table; a blank bookmark has no record.
  bool BeginScope(std::unique_ptr<CScope> scope);
  // Moves to the next record in the active scope; false when there is none.
  bool NextInScope();
  // Ends the active scope: destroyed, or, for kinds 1 (LOCATE's, kept for
  // CONTINUE), 3 and 4, parked. With no active scope and destroy, the
  // parked scope of kind 1 or 4 goes.
  void EndScope(int32_t kind, bool destroy);
  // EndScope with its errors swallowed, for a command an error ends.
  void EndScopeQuietly(int32_t kind, bool destroy);
  // CONTINUE: the next record of the kept LOCATE scope; the found flag.
  // Raises 191 without one.
  void ContinueLocate();
  // The active scope of kind 1 or 4 parked, its FOR filter off; and the
  // parked one of that kind made active again, its FOR filter on (nothing
  // when the active scope is of that kind already; another active scope
  // ends as a new one would end it).
  void ParkScope(int32_t kind);
  void ResumeScope(int32_t kind);
  // The scope forgotten, whether active or parked.
  void ReleaseScope(const CScope *scope);
  // One record of the active NEXT scope was looked at: true when that was
  // its last one.
  bool CountDownNextScope();
  // A move of `count` records inside a scope: 1 and -1 fetch the next and
  // the prior record. A longer move on a Koral order keyed by numbers or
  // dates (and by characters with `characterKeys`) is approximate: it lands
  // on the first record whose key is at or after the key midway between the
  // current record's and that of the far end in the move's direction, or on
  // the far end when none is; a character midpoint is that of the first
  // letters, taken between "A" and "z". Other moves go by the count. The
  // engine result; the end flags follow the record reached.
  uint16_t SkipInScope(int32_t count, bool characterKeys);
  // The scope of the next index build (INDEX ON ... WHILE, NEXT, RECORD or
  // REST): CreateIndex takes it and makes the index of the records it visits
  // in the current order; none, or one of all records, indexes the table.
  void SetIndexBuildScope(std::unique_ptr<CScope> scope) { m_indexBuildScope = std::move(scope); }

  // ---- The filter (record_filter.cpp) ----
  // Tries the condition on the current record (its error, or 163 for a
  // value that is not logical, is raised), then installs it in the engine.
  void SetFilter(const CVar &condition);
  void ClearFilter();
  bool HasFilter() const { return m_filter != nullptr; }
  const CFilter *Filter() const { return m_filter.get(); }
  std::string GetFilterText() const;
  // What the filter translation asks: the descriptor's name, and the type
  // kept from the open for a Koral table, else the field reference's tag.
  std::string GetFilterFieldName(uint16_t field) override;
  uint8_t GetFilterFieldType(uint16_t field) override;
  void ConvertFilterText(const char *source, char *destination, int32_t length) override {
    ToTableChars(source, destination, length);
  }
  // While the engine asks about one of its records, fields read that record.
  // Evaluations nest (a filter's function whose own reads judge a record
  // again): each gives back the state it found.
  void BeginFilterEvaluation(uint8_t *record);
  void EndFilterEvaluation();
  // While a condition or key this driver evaluates for itself runs on its
  // current record (a scope's FOR or WHILE, an APPEND FROM condition, a
  // relation or index key). Meanwhile, and while a filter is judged, the
  // script may read the table but not move it, begin or end a scope, close
  // it, change its filter or order or build an index: RefuseWhileJudged
  // raises 199 then.
  void BeginConditionEvaluation() { ++m_filterEvaluations; }
  void EndConditionEvaluation() { --m_filterEvaluations; }
  void RefuseWhileJudged() const;
  bool IsJudged() const { return m_filterEvaluations > 0; }

  // ---- Locks (table_edit.cpp) ----
  uint16_t LockRecord(bool automatic);
  uint16_t LockTable(bool automatic);
  // One more attempt of the lock a LockRecord or LockTable last asked for
  // (what a retry dialog repeats); true when it succeeded.
  bool LockBySetting();
  // The record numbers of the engine's lock list of the table (its record
  // locks, and a table lock's entry); false when the list cannot be read.
  bool GetLockedRecords(std::vector<uint32_t> &records);
  uint16_t LockRecordForEdit(bool raise);
  // The current record locked and read again before values are computed
  // from it (REPLACE): under automatic locking another process may have
  // changed it since it was read. Nothing to do at the end of the table, on
  // a buffered record or once the record is being changed.
  void LockRecordBeforeComputing();
  // Locks the records of the list (record numbers, at most 100; none: the
  // current record) explicitly and comes back to the current record; false
  // when a number lies outside the table or a lock is refused.
  bool LockRecords(const std::vector<uint32_t> &records);
  void LockTableForCommand(bool required);
  // Writes the record, then releases the record and table locks.
  uint16_t Unlock();
  // Releases this table's table lock (automatic or explicit) and those of
  // its relations' children; nothing when none is held.
  void ReleaseTableLock();
  // Releases the automatic record locks the relations' children took with
  // this table's record (the record write releases this table's own).
  void ReleaseChildRecordLocks();
  int GetExplicitLockKind() const { return m_explicitLockKind; }
  // The engine's lock status word of the current record (0 when the
  // engine cannot tell).
  uint16_t GetLockStatus();
  // 2 read-only, 1 shared, 0 exclusive.
  int GetShareMode() const { return m_readOnly ? 2 : m_exclusive ? 0 : 1; }
  // Neither open exclusively nor holding a table lock.
  bool IsUnlocked() const { return !m_exclusive && !m_tableLock; }
  // Whether this cursor holds the current record's lock, taken by an edit or
  // by an explicit record lock.
  bool HoldsRecordLock() const { return m_autoRecordLock || m_explicitLockKind == 2; }
  // From a Koral table's lock field: the holder's time (kinds 0 and 3),
  // date (1, 4) or user name (2, 5); 0-2 of the lock refused last, 3-5 of
  // the current record as it is on disk. Empty without a lock field.
  std::string GetLockInfoText(int kind);
  // Whether another user wrote the current record since it was read (by
  // the lock field's change counter); false without a lock field.
  bool RecordChangedSinceRead();
  // The lock attempts made so far (each engine request counts once).
  uint32_t LockAttempts() const { return m_lockAttempts; }

  // ---- Key search and key ranges (key_search.cpp) ----
  // SEEK: one value per key field, or one for an expression key; the found
  // flag. Raises 35 without an order and 163 for a value that cannot be a
  // key of the order's type.
  bool SeekKey(const CVar *values, uint16_t count);
  // Whether the key is in the index (the current one for number 0 and no
  // name); the driver does not move.
  bool KeyExists(const CVar &value, uint16_t indexNumber, const char *indexName);
  // The search key `count` values make for `order` (the driver's own order,
  // another of its indexes, or the order a cursor layer reports): 0,
  // kEngNoEqualKey when no key can equal it, kEngKeyTypeMismatch when a
  // value cannot be a key of the order's type, or a store's code.
  uint16_t MakeSearchKey(const EngineIndexDescription &order, const CVar *values, uint16_t count, SearchKey &key);
  // Whether the current record of the cursor (this table's, or a clone)
  // has the key, in the cursor's order.
  bool KeyEqualsCurrent(ENGHandle cursor, const SearchKey &key);
  uint16_t SetKeyRange(std::unique_ptr<CDbSetKey> range);
  void ClearKeyRange();
  const CDbSetKey *GetKeyRange() const { return m_keyRange.get(); }

  // ---- Index management (index_management.cpp) ----
  // Opens index files (multiple-index files first, then single-index
  // files); the first new single-index file, or the order tag, becomes the
  // order, whose name goes to orderName when given.
  uint16_t OpenIndexes(const std::vector<std::string> &names, const std::string &orderTag,
                       const std::string &orderFile, std::string *orderName);
  // Closes the single-index files (the production file stays open).
  uint16_t CloseIndexes();
  // The order by tag (and file), else by number; number 0 the natural order.
  void SetOrder(const std::string &file, const std::string &tag, uint16_t number, bool talk, bool temporary);
  uint16_t CreateIndex(const std::string &expression, uint16_t flags, const std::string &condition,
                       const std::string &singleFile, const std::string &multipleFile, const std::string &tag,
                       bool makeCurrent);
  // Deletes (file, tag) pairs; none: the primary key.
  bool DeleteTags(const std::vector<std::pair<std::string, std::string>> &pairs);
  // COPY INDEXES: a tag in the multiple-index file (none: the production
  // file) for each single-index file, named after the file; COPY TAG: a
  // single-index file of the tag's key. Koral tables only; the order and
  // the record stay as they were.
  bool CopyIndexFilesToTags(const std::vector<std::string> &names, const std::string &target);
  bool CopyTagToIndexFile(const std::string &tag, const std::string &file, const std::string &target);
  bool FindIndex(const std::string &file, const std::string &tag, EngineIndexDescription &out);
  bool IsProductionIndexOpen(std::string &name);
  // Shows the order in use on the status line while talk is on.
  void TalkOrder(bool always);
  // Reads the index count, the current description and the order number again.
  void RefreshIndexInfo();
  bool HasOrder() const { return m_orderNumber != 0; }
  // While the engine compiles an index expression during the open, the
  // fields are the ones it describes (false when the table is open already
  // and has its own); ReturnKeyFields gives them back.
  bool BorrowKeyFields(const EngineFieldDescriptor *fields, uint16_t count);
  void ReturnKeyFields();
  // Makes this unopened driver the stand-in for a table no work area holds
  // while the engine works on it (temporary_callback_driver.h): it answers
  // to the name, and each key it makes reads the fields the engine
  // described for the key's expression.
  void LendForCallbacks(const std::string &tableName);
  const EngineIndexDescription &CurrentIndex() const { return m_index; }

  // ---- Index information (index_information.cpp) ----
  // The value tag of a key part; 0 without an order.
  uint8_t GetKeyType(uint16_t part);
  std::string GetKeyTypeName(uint16_t part);
  bool IsCurrentKeyField(const CVar &reference);
  bool IsFieldIndexed(const CVar &reference);
  bool HasTag(const std::string &name);
  uint16_t GetIndexCount();
  // Description n in engine numbering (0 the current index).
  uint16_t GetIndexInfo(uint16_t n, IndexInfo &out);
  bool GetMultipleIndexFileName(uint16_t n, std::string &name);
  bool GetSingleIndexFileName(uint16_t n, std::string &name);
  // The rest count in the script functions' numbering (index_information.cpp).
  bool GetIndexName(uint16_t n, const std::string &file, std::string &name);
  bool IsUniqueIndex(uint16_t n, const std::string &file);
  bool GetIndexCondition(uint16_t n, const std::string &file, std::string &text);
  bool IsDescendingIndex(uint16_t n, const std::string &file);
  bool GetIndexKey(uint16_t n, const std::string &file, std::string &text);
  uint16_t GetOrderNumber(const std::string &name, const std::string &file);
  uint16_t CountIndexes(const std::string &file);
  bool IndexByNumber(uint16_t number, const std::string &file, EngineIndexDescription &out);
  std::string CurrentOrderName();

  // ---- Primary keys and constraints (primary_keys.cpp) ----
  // The references are copies the caller releases.
  bool GetPrimaryKeyFields(std::vector<std::string> &names, std::vector<CVar> &references);
  bool AddPrimaryKey(const std::vector<std::string> &names);
  bool DropPrimaryKey();
  bool GetKeyCandidateFields(std::vector<std::string> &names, std::vector<const CVar *> &references);
  bool IsParadoxTable() const;
  bool TableSupportsPrimaryKey() const;
  bool HasConstraint(uint32_t kind);
  // The server's constraint of the kind on this table (through the service
  // the data-access layer installs); false without one.
  bool FindServerConstraint(int32_t kind, ServerConstraint &found);

  // ---- Field descriptions (field_describe.cpp) ----
  // Field n (from 0) as field objects and table structures show it. A
  // server table's constraints are read while none are known, unless
  // `skipServerConstraints` is set for a field other than the first.
  void DescribeField(uint16_t n, FieldDescription &out, bool skipServerConstraints);
  // The server constraints' record of field n; null without one.
  const SQLColInfo *FindColumnInfo(uint16_t n) const;

  // ---- BLOB fields (table_blobs.cpp) ----
  // Opens the field's data of the current record (0 read-write, 1 read
  // only); its size.
  uint32_t OpenBlob(const CVar &reference, uint16_t mode);
  uint32_t ReadBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, void *buffer);
  uint16_t WriteBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, const void *data);
  uint16_t TruncateBlob(const CVar &reference, uint32_t size);
  void FreeBlob(const CVar &reference);
  void FreeAllBlobs();
  // The field's stored bytes; `forProgram` converts a text memo's into the
  // program's character set as field texts are.
  std::string ReadMemoText(const CVar &reference, bool forProgram = false);
  // 8 when the field's data starts with the typed binary header, else 0.
  uint32_t GetBlobHeaderSize(const CVar &reference);
  // 1 image, 2 sound, 3 text memo, 4 other binary, 5 OLE object.
  int32_t GetBlobKind(const CVar &reference);
  // Whether the field carries a binary type (graphic fields always an
  // image; Koral binary fields the header's, 0 without one).
  bool GetBinaryType(const CVar &reference, uint16_t &type);
  // The stream into the field of the current record, replacing or after its
  // data; binary fields of a directory of tables get the typed header, its
  // type the caller's when `typed` (Koral binary fields only), else a
  // sound's or 0 by the data. Raises on failure.
  void ImportBlob(const CVar &reference, IStreamKoral &stream, bool replace, uint16_t type, bool typed);

  // ---- Whole-table maintenance (table_maintenance.cpp) ----
  // ZAP and PACK raise their failures and answer 0 (also when ZAP was not
  // confirmed or the table windows refused PACK); REINDEX answers the
  // engine's result, kept as the last one, without raising it.
  uint16_t ZapTable();
  uint16_t PackTable();
  uint16_t ReindexTable();
  // PACK without rebuilding the indexes: the engine packs a Koral table
  // where it lies (exclusive use); other tables keep no deleted records, so
  // they are opened again, alone when they can be, in their order. The
  // engine result; the driver ends on the first record.
  uint16_t PackInPlace();

  // ---- The table as a whole (table_structure.cpp) ----
  // The structure listing on the output devices.
  void DisplayStructure();
  // The day number of the last update; INT32_MAX when the engine has none.
  int32_t GetLastUpdate();
  // 1 to 5 from the table's level word; 4 for Paradox.
  int GetTableLevel() const;
  uint16_t FlushTable();
  // The header's counter byte (0 counts as 1), stored again one higher.
  int NextHeaderCounter();
  bool HasIndexes() { return GetIndexCount() != 0; }
  // A table of the session's directory database that is no query's answer.
  bool IsStandardTable() const { return m_standard && !m_queryAnswer; }
  // Whether an index description was read (at the open of a table with
  // indexes, or when an index was made).
  bool HasIndexDescriptor() const { return m_hasIndexDescriptor; }
  // The primary flag of the index description the driver keeps.
  bool IsKeptIndexPrimary() const { return m_index.primary != 0; }

  // ---- Status texts and features (table_status.cpp) ----
  // The record position a table window's status bar shows ("" for a table
  // outside the standard database or without physical record numbers, and
  // while the status text is held back: StatusTextsSuppressed).
  std::string GetPositionStatusText();
  // Read-only, exclusive, record locked or table locked; "" otherwise.
  std::string GetModeStatusText();
  // Whether the table's kind offers the feature (kFeaturePrimaryIndex ...).
  bool SupportsFeature(uint32_t kind) const;

  // ---- Character sets (the table's CTableCharset) ----
  // Texts are converted between the table's language driver and the
  // program's set when `on` (the run-time conversion setting) and the two
  // sets differ; nothing while the table is closed.
  void SetCharsetConversion(bool on) {
    if (!m_closed) m_charset.SetConversion(on);
  }
  // The table's language driver as a locale, null while closed or for a
  // table whose texts are the program's (server tables).
  CLocale *GetLocale() const { return m_charset.Locale(); }
  // The language driver's name, "" without one.
  const char *GetLocaleInfo() const { return m_charset.Name(); }
  // Converts length bytes when the conversion is on, or, with
  // `whenDifferent`, whenever the two sets differ; else copies them.
  void ConvertFromTableCharset(const char *source, char *target, int32_t length, bool whenDifferent) {
    m_charset.ToProgram(source, target, length, whenDifferent);
  }
  void ConvertToTableCharset(const char *source, char *target, int32_t length, bool whenDifferent) {
    m_charset.ToTable(source, target, length, whenDifferent);
  }
  // ---- Index names and keys in the engine's sets (index_charset.cpp) ----
  // The engine keeps an index's tag name, key expression and condition in
  // the table's set and its file name in the set IndexNamesInOem chooses;
  // the driver holds them in the program's set. Each converts on the way
  // in and back: 9987 for a name the engine's set cannot hold, the engine
  // not called. Other cursors of this table (clones, the record-retention
  // layer's) share its set.
  uint16_t GetIndexDescriptionWithCharset(ENGHandle cursor, uint16_t n, EngineIndexDescription &description);
  uint16_t SwitchIndexWithCharset(ENGHandle cursor, const std::string &file, const std::string &tag,
                                  uint16_t keepCurrent);
  uint16_t OpenIndexWithCharset(const std::string &file);
  uint16_t CloseIndexWithCharset(const std::string &file);
  uint16_t DeleteIndexWithCharset(const std::string &file, const std::string &tag);
  uint16_t AddIndexWithCharset(const EngineIndexDescription &description);
  uint16_t Ordinal238WithCharset(const std::string &file, const std::string &tag, uint16_t &number);
  // A description between the two sets, in place; to the engine 9987 when a
  // name cannot be held.
  void IndexDescriptionToProgram(EngineIndexDescription &description) const;
  uint16_t IndexDescriptionToEngine(EngineIndexDescription &description) const;
  // Names the table in a message box when its language driver is not the
  // program's (see LanguageDriverWarning); only with the run-time warning
  // setting on, never in a server agent or inside a sent window message.
  void WarnOfLanguageDriver();

  // ---- GENERATE (table_generate.cpp) ----
  // Appends count records of random values; the number appended. Raises 287
  // for a read-only table, 129 for one with keys or integrity rules.
  uint32_t GenerateRecords(int32_t count);

  // ---- Owner hooks of the field values ----
  void SyncRecord() override { EnsureFetched(); }
  bool IsDirectBuffer() override { return m_koral; }
  bool UsesNegatedFieldNumbers() override { return false; }
  bool AtPhantomRecord() override;
  uint8_t *RecordBuffer() override { return m_recordBuffer; }
  // The record buffer's bytes, more than a record of the file holds.
  size_t RecordBufferSize() const { return m_recordBufferSize; }
  ENGHandle EngineCursor() override { return m_cursor; }
  void ToTableChars(const char *source, char *destination, int32_t count) override {
    m_charset.ToTable(source, destination, count, false);
  }
  void FromTableChars(const char *source, char *destination, int32_t count) override {
    m_charset.ToProgram(source, destination, count, false);
  }
  bool NeedsCharConversion() override { return m_charset.Converting(); }
  uint16_t OwnerSlot() override { return m_slot; }
  const EngineFieldDescriptor *FieldDescriptor(uint16_t number) override;
  uint16_t WriteBlobValue(const CVar &value, const CVar &reference) override;
  int32_t ReadBlob(uint16_t number, uint32_t start, uint32_t count, char *buffer, bool convert) override;
  uint16_t GetBlobSize(const CVar &reference, uint32_t &size) override;
  bool IsBlobOpen(const CVar &reference) override;

 private:
  // One record of random values appended and written.
  void GenerateRecord();
  uint16_t OpenCursor(uint16_t indexSelector, bool quiet);
  uint16_t AfterOpenSetup();
  // Opens the language driver the cursor names; 0, or the engine's result.
  uint16_t OpenTableLocale();
  void BindAlias(int16_t aliasNameIndex);
  // The table's files registered as in use while it is open, and released.
  void RegisterOpenFiles();
  void ReleaseOpenFiles();
  void UnbindAlias();
  void BuildFieldReferences();
  void FreeTableState();
  // A failed open's cursor closed and the driver left closed.
  void AbandonOpen();
  void ReleaseOwner();
  // A temporary table's file deleted at its close (and its catalog entry
  // removed); the engine result.
  uint16_t DeleteTemporaryTable();
  void SetOpenFailure(uint16_t result);
  void CompletePendingPositioning();
  void TakeRecordNumber();
  void EnterEndState();
  // The record number and flags of a fetch's answer.
  void NoteFetch(uint16_t result);
  void RequireUpdate();
  // The refusals AssignField and AssignFieldChecked share (see Refuse in
  // table_edit.cpp): 0 to go on.
  uint16_t CheckUpdate(bool raise);
  // `notify` lets the integrity links watching the field follow the change.
  uint16_t StoreIntoField(const CVar &reference, const CVar &value, bool linkedKey, bool raise, bool notify = true);
  // The checks before a field of the current record changes, the edit lock
  // and the transaction log's note: 0 to go on, else the refusal's answer
  // (nothing to do at the end of the table: `skip` set).
  uint16_t PrepareFieldChange(const CVar &reference, bool linkedKey, bool raise, bool &skip);
  // What a new buffered record takes before it is added: the parent's key
  // of an integrity link, the variables' values; a failure drops it.
  void FillNewRecord(bool parentKey, bool fromVariables);
  uint16_t OpenBlobFor(uint16_t number, uint16_t mode);
  // The stored type of the typed header the field's data starts with;
  // false when it has none.
  bool ReadBinaryHeader(const CVar &reference, uint16_t &stored);
  // The BLOB fields of the current record buffer.
  CBlobFields &Blobs();
  uint16_t LockCurrentRecordOnce();
  // PackInPlace of a table other than Koral: closed and opened again.
  uint16_t ReopenForPack();
  // A tag on a level-3 table with memo fields: the user's yes raises the
  // table to level 5; anything else raises 236. The engine's answer.
  uint16_t UpgradeForTag();
  // Gives back the current record's lock a refused cascade took, leaving
  // the lock marks as they were before it.
  void ReleaseCurrentRecordLock(bool autoBefore, int explicitBefore);
  // A record lock a cascade took, with the lock marks from before it.
  struct TakenRecordLock {
    CMerlaDriver *driver;
    bool autoBefore;
    int explicitBefore;
  };
  // This record's lock, then the relation children's, recursively; on a
  // refusal every lock this call added to `taken` is given back.
  uint16_t LockRecordWithChildren(bool automatic, std::vector<TakenRecordLock> &taken);
  uint16_t LockTableOnce();
  const CVar *LockFieldReference() const;
  // The lock field of a record (0: the current one) as it is on disk.
  bool ReadLockField(uint32_t record, uint8_t *field);
  void CaptureLockField(bool table);
  // The lock request a retry loop repeats: what to lock, and whether the
  // lock is automatic (released by the record write or the command's end).
  struct LockRequest {
    enum Kind : uint8_t { kNone, kRecord, kTable } kind = kNone;
    bool automatic = false;
  };
  // One attempt of the pending request, with what a success marks.
  uint16_t LockAttempt();
  uint16_t WithRetries(LockRequest request);
  // The significant key length of a value for a Koral index (k + 1 for a
  // value longer than the key); -1 with m_keyMismatch set when it cannot be
  // a key of the order's type.
  int32_t BuildKoralKey(const EngineIndexDescription &order, bool partial, const CVar &value, uint8_t *key);
  // The values put into the key fields of a record in the engine's layout:
  // 0, 0x2738 for a mismatch, 0x2206 when no key can match, or a store's code.
  uint16_t BuildKeyRecord(const EngineIndexDescription &order, const CVar *values, uint16_t count, uint8_t *record,
                          uint16_t &partial);
  void RaiseKeyMismatch();
  std::vector<EngineIndexDescription> IndexDescriptions();
  std::vector<EngineIndexDescription> NumberedIndexes(const std::string &file);
  void SwitchToIndex(const EngineIndexDescription &description, bool keepCurrent);
  // Field n's server constraints' record, made when it has none.
  SQLColInfo &ColumnInfoOf(uint16_t n);
  std::string KeyText(const EngineIndexDescription &description);
  bool IsServerTable() const;
  void RequireMaintenance(bool checkReadOnly);
  void PrepareMaintenance();
  void FinishMaintenance(bool goTop);
  bool ConfirmZap();
  bool AskWindowsBeforePack();
  std::string StructureFieldLine(uint16_t n);
  std::string DriverTypeName() const;
  bool GetLastUpdateParts(int32_t &year, uint16_t &month, uint16_t &day);
  // The scope's test of the current record: the NEXT count, WHILE, then
  // FOR (moving on past records FOR rejects).
  bool TestScopeRecord();
  bool StandsInView(const CScope &scope);
  bool FetchNextInScope();
  // RECORD by value: to the bookmark's record (184 for a bookmark of another
  // table); false for the blank bookmark, which names none.
  bool GoToBookmarkValue(const CVar &value);
  uint16_t SkipToKeyMidpoint(bool forward);
  void ArmScopeFilters(CScope &scope);
  void RestartScopeFilters(CScope &scope);
  // Where a scope of the kind is parked; null for kinds never parked.
  std::unique_ptr<CScope> *ParkedScope(int32_t kind);

  uint16_t m_workArea;
  uint16_t m_slot;
  int16_t m_aliasNameIndex = -1;
  int32_t m_sessionId;
  SessionDatabase *m_database = nullptr;
  ISupports *m_owner = nullptr;  // the object that handed the cursor over
  ENGHandle m_databaseHandle = 0;
  ENGHandle m_cursor = 0;
  bool m_standard = false;
  std::string m_tableName;
  // What DescribeField read, kept until the table closes.
  std::vector<SQLColInfo> m_columnInfo;
  std::vector<EngineValidityCheck> m_validityChecks;
  bool m_validityChecksRead = false;
  std::string m_aliasText;
  std::string m_databaseName;
  std::string m_driverType;
  int16_t m_tableKind = 0;
  int32_t m_requestedType = 0;
  bool m_koral = false;
  uint32_t m_translationMode = 0;
  EngineCursorProperties m_properties{};
  std::vector<EngineFieldDescriptor> m_descriptors;
  std::vector<uint16_t> m_logicalTypes;
  std::vector<CVar> m_fieldRefs;
  uint8_t *m_recordBuffer = nullptr;
  size_t m_recordBufferSize = 0;
  bool m_hasBlobFields = false;
  bool m_hasLockField = false;
  std::array<uint8_t, 40> m_capturedLock{};  // the lock field of the lock refused last
  bool m_lockCaptured = false;
  bool m_hasIndexDescriptor = false;
  bool m_closed = true;
  bool m_readOnly = false;
  // Read-only was asked by the open, not forced by the engine (a file that
  // cannot be written, a server table without a key).
  bool m_readOnlyAsked = false;
  bool m_exclusive = false;
  bool m_temporary = false;
  bool m_shared = false;
  bool m_queryAnswer = false;
  bool m_suspended = false;
  std::vector<std::string> m_registeredFiles;  // what RegisterOpenFiles registered
  std::string m_suspendedName;
  int m_cursorState = 0;
  bool m_bof = false;
  bool m_eof = false;
  uint32_t m_recordCount = 0;
  bool m_recordCountValid = false;
  uint32_t m_recordNumber = 0;
  EngineRecordProperties m_recordProperties{};
  bool m_fetched = false;
  bool m_previouslyFetched = false;
  bool m_propertiesValid = false;
  bool m_skipWithoutReading = false;
  int m_lastMoveDirection = 0;
  bool m_found = false;
  bool m_relationStale = false;
  bool m_rawMode = false;
  bool m_hideDeleted = false;
  CTableCharset m_charset;
  bool m_modified = false;
  bool m_buffered = false;
  // SaveRecordState's copy: modified flag, buffer, properties, state.
  struct SavedRecordState {
    bool modified;
    std::vector<uint8_t> buffer;
    bool propertiesValid;
    EngineRecordProperties properties;
    int cursorState;
  };
  SavedRecordState m_saved{};
  CBlobFields m_blobs;
  std::unique_ptr<CScope> m_scope;
  std::unique_ptr<CScope> m_parkedScopes[3];  // kinds 1, 3 and 4
  std::unique_ptr<CScope> m_indexBuildScope;
  std::unique_ptr<CFilter> m_filter;
  int m_filterEvaluations = 0;
  struct FilterSavedState {
    uint8_t *buffer;
    bool fetched, eof, bof;
  };
  std::vector<FilterSavedState> m_filterSaved;
  bool m_autoRecordLock = false;
  bool m_tableLock = false;
  // The last record lock attempt found the record held already (by this
  // user, or needing no lock).
  bool m_recordLockHeld = false;
  int m_explicitLockKind = 0;
  uint32_t m_lockAttempts = 0;
  uint32_t m_lockFailuresInARow = 0;
  LockRequest m_lockRequest;
  bool m_hasSavedState = false;
  EngineIndexDescription m_index{};
  uint16_t m_orderNumber = 0;
  EngineIndexDescription m_temporaryIndex{};
  bool m_hasTemporaryIndex = false;
  std::unique_ptr<CDbSetKey> m_keyRange;
  bool m_keyMismatch = false;
};

// For its life the driver reads `record` (the engine's buffer of a record
// being judged or keyed) as its current record; however the evaluation
// ends, the driver gets its own buffer back, which the engine may free.
class FilterEvaluationScope {
 public:
  FilterEvaluationScope(CMerlaDriver &driver, uint8_t *record) : m_driver(driver) {
    driver.BeginFilterEvaluation(record);
  }
  ~FilterEvaluationScope() { m_driver.EndFilterEvaluation(); }
  FilterEvaluationScope(const FilterEvaluationScope &) = delete;
  FilterEvaluationScope &operator=(const FilterEvaluationScope &) = delete;

 private:
  CMerlaDriver &m_driver;
};

// A condition or key of the driver's own running on its current record:
// for its life the driver refuses what would pull the record from under it.
class ConditionEvaluationScope {
 public:
  explicit ConditionEvaluationScope(CMerlaDriver &driver) : m_driver(driver) { driver.BeginConditionEvaluation(); }
  ~ConditionEvaluationScope() { m_driver.EndConditionEvaluation(); }
  ConditionEvaluationScope(const ConditionEvaluationScope &) = delete;
  ConditionEvaluationScope &operator=(const ConditionEvaluationScope &) = delete;

 private:
  CMerlaDriver &m_driver;
};

// Raw mode while the object lives (see SetRawMode): a scope's records each
// once, whatever a relation's skip mode would make of them.
class RawModeWhile {
 public:
  explicit RawModeWhile(CMerlaDriver &driver) : m_driver(driver), m_before(driver.SetRawMode(true)) {}
  ~RawModeWhile() { m_driver.SetRawMode(m_before); }
  RawModeWhile(const RawModeWhile &) = delete;
  RawModeWhile &operator=(const RawModeWhile &) = delete;

 private:
  CMerlaDriver &m_driver;
  bool m_before;
};
