// The transaction commands (BEGIN TRANSACTION, COMMIT, ROLLBACK) on the
// standard database.
#include <string>

#include "data/engine/table_commands.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_area_context.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"

namespace {

constexpr int kErrorNotForThisDatabase = 236;

// Transactions of SQL-server databases are not reached from these commands
// yet: a name must be empty or name a standard database.
void RequireStandardDatabase(const CVar &name) {
  if (name.tag == TAG_NULL) return;
  const std::string text = CommandArgumentText(name);
  if (text.empty()) return;
  SessionDatabase *database = FindDatabaseByName(CurrentContext(), text);
  if (!database || !database->standard) RaiseErrorText(kErrorNotForThisDatabase, text.c_str());
}

void BeginTransaction(CVar &, const CMethodArguments &arguments) {
  RequireStandardDatabase(arguments[0]);
  StartTransaction();
}

void Commit(CVar &, const CMethodArguments &arguments) {
  RequireStandardDatabase(arguments[0]);
  CommitTransaction();
}

void Rollback(CVar &, const CMethodArguments &arguments) {
  RequireStandardDatabase(arguments[0]);
  RollbackTransaction(false);
}

}  // namespace

void InstallTransactionCommands() {
  InstallXbaseCommand(XbaseCommand::kBeginTransaction, &BeginTransaction);
  InstallXbaseCommand(XbaseCommand::kCommit, &Commit);
  InstallXbaseCommand(XbaseCommand::kRollback, &Rollback);
}
