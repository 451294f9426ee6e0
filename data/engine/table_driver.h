// The table driver: one object per open table, owned by a work area. It
// holds the engine cursor, the engine's description of it, the record
// buffer, the field descriptors and the field reference records compiled
// code addresses fields by, and the table's identity (name, alias, database,
// kind). Opening and closing are in table_open.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/dbf_rights.h"
#include "data/engine/engine_calls.h"
#include "data/engine/field_values.h"
#include "data/engine/record_filter.h"
#include "data/engine/table_names.h"
#include "foundation/var.h"

struct SessionDatabase;

// Open flags of OpenTable.
constexpr uint16_t kOpenExclusive = 0x0004;
constexpr uint16_t kOpenReadOnly = 0x0008;
constexpr uint16_t kOpenNeverExclusive = 0x0080;
constexpr uint16_t kOpenTemporary = 0x0100;
constexpr uint16_t kOpenNoAlias = 0x1000;
constexpr uint16_t kOpenLanguageWarning = 0x4000;
constexpr uint16_t kOpenQuiet = 0x8000;

class CMerlaDriver : public CXenoField, public CDBFSecurity {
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
  // Closes the table and frees every per-table resource; returns the
  // engine's result of the close (0 when already closed).
  uint16_t CloseTable();
  // Closes the table but keeps its full file name for ResumeTable.
  uint16_t SuspendTable();
  // Reopens a suspended table (or the named one), exclusively for mode 4;
  // nothing unless suspended. Returns the engine result.
  uint16_t ResumeTable(const char *name, uint16_t mode);
  bool IsSuspended() const { return m_suspended; }

  int16_t GetAliasNameIndex() const { return m_aliasNameIndex; }
  uint16_t GetWorkArea() const { return m_workArea; }
  ENGHandle GetCursor() const { return m_cursor; }
  bool IsKoralTable() const { return m_koral; }
  uint16_t GetDriverSlot() const { return m_slot; }
  bool IsOpen() const { return !m_closed; }
  int16_t GetTableKind() const { return m_tableKind; }
  bool IsStandardDatabase() const { return m_standard; }
  const char *GetDriverTypeBuffer() const { return m_driverType.c_str(); }
  const char *GetDatabaseName() const { return m_databaseName.c_str(); }
  int32_t GetSessionId() const { return m_sessionId; }
  bool IsReadOnly() const { return m_readOnly; }
  bool IsExclusive() const { return m_exclusive; }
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
  uint16_t ToggleDeleted();
  // Fetches the current record unless it is in the buffer.
  void EnsureFetched();
  // A parent of this table moved: the record is read again (and the table
  // brought in step) when next looked at.
  void MarkRelationStale();
  // The current record read again from the engine into the buffer.
  uint16_t FetchCurrent();

  // ---- Fields and their texts (field_text.cpp) ----
  // The reference record of the named field (any case); null when none.
  const CVar *FindFieldReference(const char *name) const;
  const CVar &GetFieldReference(uint16_t n) const { return m_fieldRefs[n]; }
  uint16_t GetFieldCount() const { return m_properties.fields; }
  uint16_t GetRecordSize() const { return m_properties.recordSize; }
  // With rights checked, "" for a field the user may not see.
  std::string GetFieldName(const CVar &reference, bool checkRights);
  char GetFieldTypeLetter(const CVar &reference) const;
  // The descriptor's width and decimals.
  void GetFieldWidth(const CVar &reference, int32_t &width, int32_t &decimals) const;
  // Fixed-width text of the value (listings, keys, export) and the text
  // shown for it (DATE format, run-time decimal point, .T./.F.).
  std::string GetFieldRawText(const CVar &reference);
  std::string GetFieldDisplayText(const CVar &reference);
  const uint8_t *GetFieldReadPointer(const CVar &reference);
  uint8_t *GetFieldWritePointer(const CVar &reference);
  bool IsModified() const { return m_modified; }
  void SetModified() { m_modified = true; }
  void ClearModified() { m_modified = false; }
  // Whether the record differs from a copy of the buffer saved earlier.
  bool RecordDiffers(const uint8_t *saved);
  const EngineFieldDescriptor &LogicalDescriptor(uint16_t n) const;

  // ---- Editing (table_edit.cpp) ----
  // Stores the value into the field of the current record; raises 163 on a
  // kind mismatch, 286/287/133 when the field or table may not be changed,
  // and the store's or the engine's error. Locks the record first.
  void AssignField(const CVar &reference, const CVar &value);
  // Writes a modified record back (releasing its automatic lock); 0 when
  // nothing was modified.
  uint16_t WriteRecord();
  // WriteRecord, raising its failure.
  void CommitRecord();
  uint16_t AppendBlank();
  uint16_t DeleteRecord();
  uint16_t RecallRecord();

  // Inserts a blank record before the current one, or after it; the table
  // must be open exclusively.
  uint16_t InsertBlank(bool before);

  // The condition and scope left by the last LOCATE, for CONTINUE.
  struct LocateState {
    CVar forBlock;
    CVar whileBlock;
    int32_t remaining;  // records of a NEXT scope still to look at; -1 none
    bool active;
  };
  LocateState &Locate() { return m_locate; }

  // ---- The filter (record_filter.cpp) ----
  // Tries the condition on the current record (its error, or 163 for a
  // value that is not logical, is raised), then installs it in the engine.
  void SetFilter(const CVar &condition);
  void ClearFilter();
  bool HasFilter() const { return m_filter != nullptr; }
  const CFilter *Filter() const { return m_filter.get(); }
  std::string GetFilterText() const;
  // While the engine asks about one of its records, fields read that record.
  void BeginFilterEvaluation(uint8_t *record);
  void EndFilterEvaluation();

  // ---- Locks (table_edit.cpp) ----
  uint16_t LockRecord(bool automatic);
  uint16_t LockTable(bool automatic);
  uint16_t LockRecordForEdit(bool raise);
  void LockTableForCommand(bool required);
  // Writes the record, then releases the record and table locks.
  uint16_t Unlock();
  int GetExplicitLockKind() const { return m_explicitLockKind; }
  // The lock attempts made so far (each engine request counts once).
  uint32_t LockAttempts() const { return m_lockAttempts; }

  // ---- BLOB fields (table_blobs.cpp) ----
  // Opens the field's data of the current record (0 read-write, 1 read
  // only); its size.
  uint32_t OpenBlob(const CVar &reference, uint16_t mode);
  uint32_t ReadBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, void *buffer);
  uint16_t WriteBlobBytes(const CVar &reference, uint32_t offset, uint32_t count, const void *data);
  uint16_t TruncateBlob(const CVar &reference, uint32_t size);
  void FreeBlob(const CVar &reference);
  void FreeAllBlobs();
  std::string ReadMemoText(const CVar &reference);

  // ---- Owner hooks of the field values ----
  void SyncRecord() override { EnsureFetched(); }
  bool IsDirectBuffer() override { return m_koral; }
  bool UsesNegatedFieldNumbers() override { return false; }
  bool AtPhantomRecord() override;
  uint8_t *RecordBuffer() override { return m_recordBuffer; }
  ENGHandle EngineCursor() override { return m_cursor; }
  void ToTableChars(const char *source, char *destination, int32_t count) override;
  void FromTableChars(const char *source, char *destination, int32_t count) override;
  bool NeedsCharConversion() override { return false; }
  uint16_t OwnerSlot() override { return m_slot; }
  const EngineFieldDescriptor *FieldDescriptor(uint16_t number) override;
  uint16_t WriteBlobValue(const CVar &value, const CVar &reference) override;
  int32_t ReadBlob(uint16_t number, uint32_t start, uint32_t count, char *buffer, bool convert) override;
  uint16_t GetBlobSize(const CVar &reference, uint32_t &size) override;
  bool IsBlobOpen(const CVar &reference) override;

 private:
  uint16_t OpenCursor(uint16_t indexSelector, bool quiet);
  uint16_t AfterOpenSetup();
  void BindAlias(int16_t aliasNameIndex);
  void UnbindAlias();
  void BuildFieldReferences();
  void FreeTableState();
  void SetOpenFailure(uint16_t result);
  void CompletePendingPositioning();
  void TakeRecordNumber();
  void EnterEndState();
  // The record number and flags of a fetch's answer.
  void NoteFetch(uint16_t result);
  void RequireUpdate();
  uint16_t OpenBlobFor(uint16_t number, uint16_t mode);
  uint16_t LockCurrentRecordOnce();
  uint16_t LockTableOnce();
  uint16_t WithRetries(uint16_t (CMerlaDriver::*attempt)());

  uint16_t m_workArea;
  uint16_t m_slot;
  int16_t m_aliasNameIndex = -1;
  int32_t m_sessionId;
  SessionDatabase *m_database = nullptr;
  ENGHandle m_databaseHandle = 0;
  ENGHandle m_cursor = 0;
  bool m_standard = false;
  std::string m_tableName;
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
  bool m_hasIndexDescriptor = false;
  bool m_closed = true;
  bool m_readOnly = false;
  bool m_exclusive = false;
  bool m_temporary = false;
  bool m_shared = false;
  bool m_queryAnswer = false;
  bool m_suspended = false;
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
  bool m_hideDeleted = false;
  bool m_modified = false;
  // SaveRecordState's copy: modified flag, buffer, properties, state.
  struct SavedRecordState {
    bool modified;
    std::vector<uint8_t> buffer;
    bool propertiesValid;
    EngineRecordProperties properties;
    int cursorState;
  };
  SavedRecordState m_saved{};
  // Per field: 0 BLOB not open, 1 open for reading, 2 for writing.
  std::vector<uint8_t> m_blobModes;
  LocateState m_locate{};
  std::unique_ptr<CFilter> m_filter;
  int m_filterEvaluations = 0;
  struct FilterSavedState {
    uint8_t *buffer;
    bool fetched, eof, bof;
  } m_filterSaved{};
  bool m_autoRecordLock = false;
  bool m_tableLock = false;
  int m_explicitLockKind = 0;
  uint32_t m_lockAttempts = 0;
  bool m_hasSavedState = false;
};
