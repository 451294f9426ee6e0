// The table driver: one object per open table, owned by a work area. It
// holds the engine cursor, the engine's description of it, the record
// buffer, the field descriptors and the field reference records compiled
// code addresses fields by, and the table's identity (name, alias, database,
// kind). Opening and closing are in table_open.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"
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

class CMerlaDriver {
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
  bool IsBof() const { return m_bof; }
  bool IsEof() const { return m_eof; }

 private:
  uint16_t OpenCursor(uint16_t indexSelector, bool quiet);
  uint16_t AfterOpenSetup();
  void BindAlias(int16_t aliasNameIndex);
  void UnbindAlias();
  void BuildFieldReferences();
  void FreeTableState();
  void SetOpenFailure(uint16_t result);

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
};
