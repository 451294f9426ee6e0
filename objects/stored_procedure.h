// Stored procedures of a database declared as native functions: what such a
// function asks of its database and of the internal query that runs each
// call. The database layer sits above this floor; it installs the lookup of
// databases at start-up, and until then a declaration fails with run-time
// error 244.
#pragma once

#include "foundation/var.h"

#include <cstdint>
#include <memory>
#include <string>

class CExternFunction;

// Parameter directions of a procedure call.
constexpr int32_t kProcedureInput = 0;
constexpr int32_t kProcedureOutput = 1;
constexpr int32_t kProcedureInputOutput = 2;
constexpr int32_t kProcedureResult = 3;

// The query that runs one call of a stored procedure. Engine failures are
// raised as run-time errors.
class ISqlQuery {
 public:
  virtual ~ISqlQuery() = default;
  // Operation 0: the procedure the query calls.
  virtual void SetProcedureName(const std::string &name) = 0;
  // Operation 8: the number of parameters, the result among them.
  virtual void SetParameterCount(int32_t count) = 0;
  // Operation 10: parameter `index` takes its value from `cell` (the call's
  // result slot, or an argument's cell on the value stack) with the
  // direction; the outputs come back into the same cell, which must
  // outlive the call.
  virtual void BindParameter(int32_t index, int32_t direction, CVar *cell) = 0;
  // Operation 9.
  virtual void Prepare() = 0;
  // Operation 3.
  virtual void Execute() = 0;
  // Operation 6: the output values into their bound cells.
  virtual void ReadOutputParameters() = 0;
  // Operation 7: whether the query must stay open after the call (the
  // procedure gave rows).
  virtual bool KeepOpen() = 0;
};

// What a stored procedure asks of its database.
class IProcedureDatabase {
 public:
  virtual ~IProcedureDatabase() = default;
  // Operation 12: whether the database has an open connection.
  virtual bool IsOpen() = 0;
  // Operation 2.
  virtual std::string Name() = 0;
  // Operation 13: the database deletes the function when it closes.
  virtual void RegisterNativeFunction(CExternFunction *function) = 0;
  // The function was deleted before the database closed.
  virtual void UnregisterNativeFunction(CExternFunction *function) = 0;
  // Operation 14: runs before each call.
  virtual void BeforeProcedureCall() = 0;
  // A new query on the database.
  virtual std::unique_ptr<ISqlQuery> CreateQuery() = 0;
  // Holds a query that must stay open for as long as the database is held.
  virtual void KeepQuery(std::unique_ptr<ISqlQuery> query) = 0;
};

// Finds a database by name in the current session (an empty name: the
// session's current database); raises the layer's errors (241 no such
// database).
using ProcedureDatabaseFinder = std::shared_ptr<IProcedureDatabase> (*)(const std::string &name);
void SetProcedureDatabaseFinder(ProcedureDatabaseFinder finder);
std::shared_ptr<IProcedureDatabase> FindProcedureDatabase(const std::string &name);

// Declares the stored procedure `procedureName` of the database under the
// script name and returns the name id. `types` gives the result type first,
// then each argument's (3 output, 11 input and output, any other input);
// `typeCount` counts them all. Raises 261 with the database's name when it
// is not open.
int16_t DeclareStoredProcedure(const char *scriptName, const char *databaseName, const char *procedureName,
                               int32_t typeCount, const int32_t *types);
