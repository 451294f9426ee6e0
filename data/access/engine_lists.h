// The engine's lists for the dialogs that fill driver and database boxes:
// the table drivers the engine has, and the database aliases of its
// configuration (all, those of one driver, or counted).
#pragma once

#include <cstdint>
#include <string>

#include "data/engine/engine_calls.h"
#include "platform/mfc/supports.h"

class IEnumDriverList {
 public:
  virtual void Rewind() = 0;
  // The next driver's name; false (and an empty name) after the last.
  virtual bool Next(std::string &name) = 0;

 protected:
  ~IEnumDriverList() = default;
};

class IEnumDatabaseList {
 public:
  virtual void Rewind() = 0;
  // The next alias, of the filter's driver when there is a filter.
  virtual bool Next(std::string &name) = 0;
  // The next alias; with checkDriver only aliases whose driver the engine
  // describes (and the filter names exactly), `value` its login flag.
  virtual bool Next(std::string &name, int32_t &value, bool checkDriver) = 0;
  virtual uint32_t Count() = 0;

 protected:
  ~IEnumDatabaseList() = default;
};

class CEnumDriverList : public CSupports, public IEnumDriverList {
 public:
  CEnumDriverList();
  ~CEnumDriverList() override;
  void *GetInterface(int id) override;
  void Rewind() override;
  bool Next(std::string &name) override;

 private:
  ENGHandle m_cursor = 0;
};

class CEnumDatabaseList : public CSupports, public IEnumDatabaseList {
 public:
  // The filter (a driver's type, or null for every alias) is not owned.
  explicit CEnumDatabaseList(const char *driverFilter);
  ~CEnumDatabaseList() override;
  void *GetInterface(int id) override;
  void Rewind() override;
  bool Next(std::string &name) override;
  bool Next(std::string &name, int32_t &value, bool checkDriver) override;
  uint32_t Count() override;

 private:
  ENGHandle m_cursor = 0;
  const char *m_driverFilter;
};

// A database list with one reference for the caller.
CEnumDatabaseList *NewEnumDatabaseList(const char *driverFilter);
uint32_t CountDatabases(const char *driverFilter);
