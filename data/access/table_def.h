// The TableDef class: a read-only description of an existing table of a
// database. Setting `tableName` opens the table alone and fills the
// definition from it: its fields, its indexes, its primary key, its
// language driver and its type; `recordCount` asks the open table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/access/xeno_table.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
struct SessionDatabase;

// Interface 145: the script's properties.
class ITableDef {
 public:
  // Slot 0, set: the table is probed for exclusive use and opened
  // exclusively while it is described; clear (the default here, so that a
  // description leaves the table to others), it is opened shared.
  virtual int32_t OpenSwitch(int32_t value, int set) = 0;
  // Slot 1: kept, and nothing reads it.
  virtual int32_t StoredSwitch(int32_t value, int set) = 0;
  virtual ISupports *Parent() = 0;
  virtual ISupports *Fields() = 0;
  virtual ISupports *Indexes() = 0;
  virtual ISupports *Database(ISupports *database, int set) = 0;
  virtual const char *PrimaryKey() = 0;
  virtual const char *TableName(const char *text, int set) = 0;
  virtual const char *TableType(const char *text, int set) = 0;
  virtual int32_t RecordCount() = 0;
  virtual const char *LdName() = 0;

 protected:
  ~ITableDef() = default;
};

class CTableDef : public CSupports, public ITableDef, public IName {
 public:
  explicit CTableDef(ISupports *parent);
  ~CTableDef() override;
  void *GetInterface(int id) override;

  int32_t OpenSwitch(int32_t value, int set) override;
  int32_t StoredSwitch(int32_t value, int set) override;
  ISupports *Parent() override { return m_parent; }
  ISupports *Fields() override { return m_fields; }
  ISupports *Indexes() override { return m_indexes; }
  ISupports *Database(ISupports *database, int set) override;
  const char *PrimaryKey() override { return m_primaryKey.c_str(); }
  const char *TableName(const char *text, int set) override;
  const char *TableType(const char *text, int set) override;
  int32_t RecordCount() override;
  const char *LdName() override { return m_ldName.c_str(); }

  const char *GetObjectName() override { return ""; }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();

 private:
  void Describe(const std::string &name);
  void Empty();
  // Takes one of the open table's lists, its parent this definition.
  ISupports *Adopt(ISupports *list);

  CAutoDispatch *m_wrapper = nullptr;
  ISupports *m_parent;                          // not counted
  ISupports *m_databaseObject = nullptr;        // counted: the Database the script gave, else the current one
  std::shared_ptr<SessionDatabase> m_database;  // the database looked in
  HeldTable m_table;
  ISupports *m_fields = nullptr;                // counted
  ISupports *m_indexes = nullptr;               // counted
  std::string m_tableName;
  std::string m_tableType;
  std::string m_primaryKey;
  std::string m_ldName;
  int32_t m_openSwitch = 0;
  int32_t m_storedSwitch = 1;
};

// "TableDef::TableDef": one reference for the caller.
ISupports *NewTableDefObject(ISupports *parent);
