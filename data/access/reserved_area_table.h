// A table opened read-only in the session's reserved work area for the
// length of a look at its structure, as the integrity dialogs' listings
// need: its fields and its primary key. A table that cannot be opened
// raises the open's error: a listing never passes a failure off as a
// table without fields or keys.
#pragma once

#include <string>
#include <vector>

#include "data/engine/table_names.h"
#include "foundation/var.h"

class CMerlaDriver;

class ReservedAreaTable {
 public:
  // A request without a table name opens nothing; a failed open raises.
  explicit ReservedAreaTable(TableRequest request);
  ~ReservedAreaTable();
  ReservedAreaTable(const ReservedAreaTable &) = delete;
  ReservedAreaTable &operator=(const ReservedAreaTable &) = delete;

  CMerlaDriver *Driver() const { return m_driver; }
  // Every field's name and a copy of its reference record (the caller's).
  bool ListFields(std::vector<std::string> &names, std::vector<CVar> &records) const;

 private:
  CMerlaDriver *m_driver = nullptr;
};
