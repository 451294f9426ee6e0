// The script objects of the database layer that the data-access floor above
// defines: the default session's object, each session's standard database
// as a Database object, the application's database list, and the sessions
// the session table makes itself. That floor installs its maker at start-up;
// without one the sessions keep their standard databases as records alone
// and the application gets neither a default session object nor a list.
#pragma once

#include <cstdint>

class ISupports;

class IDatabaseLayerObjects {
 public:
  // Each new object is answered as its script object, with one reference for
  // the caller.
  virtual ISupports *NewDefaultSessionObject() = 0;
  // Session n's object, its context made with the creation flags, and
  // activated.
  virtual ISupports *NewSessionObject(int32_t session, uint16_t flags) = 0;
  // The session's standard database (entry 0 of its context, open) as a
  // Database object over the session's own record.
  virtual ISupports *NewSessionDefaultDatabase(int32_t session) = 0;
  virtual ISupports *NewDatabaseList() = 0;
  // Adds the database to the list as an object value: the list takes a
  // reference of its own.
  virtual void AddToDatabaseList(ISupports *list, ISupports *database) = 0;
  // Closes a Database object (nothing for one whose script object is
  // already closed).
  virtual void CloseDatabaseObject(ISupports *database) = 0;

 protected:
  ~IDatabaseLayerObjects() = default;
};

void InstallDatabaseLayerObjects(IDatabaseLayerObjects *objects);
// Null while no maker is installed.
IDatabaseLayerObjects *DatabaseLayerObjects();
