// A table of a database opened by name outside every work area, for the
// operations that work on a table as a whole: packing, rebuilding and
// dropping indexes, reading a table's structure, and serving as one end of
// an update set. It owns the engine cursor and, when asked, a rowset over it.
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/engine_calls.h"

struct SessionDatabase;
class CXenoRowSet;
class ISupports;

// Orders a cursor by an index: a tag of the production index on a Koral
// table, else an index by name; a failure is raised.
void SelectIndexOfCursor(ENGHandle cursor, const std::string &name);

class CInternalTable {
 public:
  // exclusive: the table is opened for exclusive use (the whole-table
  // operations need it); readOnly: the cursor may not write.
  CInternalTable(const SessionDatabase &database, std::string tableName, bool exclusive, bool readOnly);
  ~CInternalTable();
  CInternalTable(const CInternalTable &) = delete;
  CInternalTable &operator=(const CInternalTable &) = delete;

  // Opens the table; an engine failure is raised.
  void Open();
  void Close();
  bool IsOpen() const { return m_cursor != 0; }
  ENGHandle Cursor() const { return m_cursor; }
  // The driver type the engine reports for the open table ("KORAL", ...).
  const std::string &DriverType() const { return m_properties.driverType; }
  const std::string &LanguageDriver() const { return m_properties.languageDriver; }

  void Pack();
  void RegenerateIndexes();
  // An index (a tag of the production index on a Koral table) deleted.
  void DeleteIndex(const std::string &name);
  // The cursor ordered by an index: a tag of the production index on a
  // Koral table, else an index by name.
  void SelectIndex(const std::string &name);

  // A rowset over the open table (made on first use, kept until the table
  // goes); its script object without a reference.
  CXenoRowSet &Rowset();

 private:
  struct Properties {
    std::string driverType;
    std::string languageDriver;
  };
  void ReadProperties();
  void Raise(uint16_t result);

  const SessionDatabase &m_database;
  std::string m_tableName;
  bool m_exclusive;
  bool m_readOnly;
  ENGHandle m_cursor = 0;
  Properties m_properties;
  ISupports *m_rowsetFace = nullptr;  // counted
};
