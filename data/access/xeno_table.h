// The internal table accessor (script class "Table"): one table of a
// database opened by name outside every work area, with a rowset over it.
// The data layer works on whole tables through it: making and dropping
// indexes, packing, re-indexing and emptying, describing a table, and one
// end of an update set. Scripts meet one only where the system hands it
// out; they cannot make one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/engine/engine_calls.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
class CXenoRowSet;
class IDbIndex;
struct SessionDatabase;

// Interface 146, in slot order.
class ITableClass {
 public:
  // With set and a change, opens or closes; answers whether it is open.
  virtual int32_t Active(int32_t value, int set) = 0;
  virtual const char *TableName(const char *text, int set) = 0;
  virtual int32_t Mode(int32_t value, int set) = 0;
  virtual ISupports *Indexes() = 0;
  virtual ISupports *Rowset() = 0;
  virtual ISupports *Database(ISupports *database, int set) = 0;
  virtual const char *TableType(const char *text, int set) = 0;
  // Makes the index an Index or DbfIndex object describes. An index of the
  // same name is replaced only with `replace`; otherwise the engine's
  // "index exists" is raised.
  virtual int32_t CreateIndex(ISupports *index, bool replace) = 0;
  virtual int32_t DeleteIndex(const char *name) = 0;
  virtual int32_t Pack() = 0;
  virtual int32_t Regenerate() = 0;
  virtual int32_t Empty() = 0;
  virtual int32_t Open(int32_t flag) = 0;
  virtual void Close() = 0;

 protected:
  ~ITableClass() = default;
};

class CXenoTable : public CSupports, public ITableClass {
 public:
  CXenoTable();
  ~CXenoTable() override;
  // 146 itself; 114 (primary keys) from its rowset.
  void *GetInterface(int id) override;

  int32_t Active(int32_t value, int set) override;
  const char *TableName(const char *text, int set) override;
  int32_t Mode(int32_t value, int set) override;
  ISupports *Indexes() override;
  ISupports *Rowset() override { return m_rowset; }
  ISupports *Database(ISupports *database, int set) override;
  const char *TableType(const char *text, int set) override;
  int32_t CreateIndex(ISupports *index, bool replace) override;
  int32_t DeleteIndex(const char *name) override;
  int32_t Pack() override;
  int32_t Regenerate() override;
  int32_t Empty() override;
  int32_t Open(int32_t flag) override;
  void Close() override;

  // The database by its session record, for callers that hold no Database
  // object (a session's own standard database).
  void UseDatabase(std::shared_ptr<SessionDatabase> database);
  // Opens for reading only (the mode word still chooses shared or
  // exclusive use).
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  // Orders the open table by an index of its own (a Koral tag or .ndx
  // file, else an index name); an unknown name is raised.
  void SelectIndex(const std::string &name);
  ENGHandle Cursor() const;
  bool IsKoral() const { return m_koral; }
  const std::string &FullName() const { return m_fullName; }
  // The language driver the engine reports for the open table.
  const char *LanguageDriver() const { return m_properties.languageDriver; }

  ISupports *ScriptObject();
  void CreateRowset(ISupports *face);

 private:
  CXenoRowSet *RowsetObject() const;
  void ReadProperties();
  // A Koral index's file: the table's name with the production index's
  // extension.
  std::string ProductionIndexName() const;
  // Fills the key fields from a field-list Index; raises 163 or 174.
  void FillKeyFields(IDbIndex &index, EngineIndexDescription &description);

  CAutoDispatch *m_wrapper = nullptr;
  ISupports *m_rowset = nullptr;         // counted: the rowset's script object
  ISupports *m_databaseObject = nullptr;  // counted: the Database object given, if any
  std::shared_ptr<SessionDatabase> m_database;
  EngineCursorProperties m_properties{};
  std::string m_tableName, m_tableType, m_fullName;
  int32_t m_mode = 1;
  bool m_readOnly = false;
  bool m_koral = false;
};

// A closed table as its script object, one reference for the caller.
ISupports *NewInternalTable();
// The table behind a script object, or null.
CXenoTable *InternalTableOf(ISupports *face);

struct ReleaseFace {
  void operator()(ISupports *face) const { face->Release(); }
};
// A table held for one piece of work; it closes and goes with the holder.
using HeldTable = std::unique_ptr<ISupports, ReleaseFace>;
// A table of a database opened alone: mode word 1 for exclusive use, 0
// shared; `driverType` may be null (by the name's extension, or the
// server's own). An engine failure is raised.
HeldTable OpenTableAlone(std::shared_ptr<SessionDatabase> database, const std::string &name, const char *driverType,
                         int32_t mode, bool readOnly);
