// The transaction commands (BEGIN TRANSACTION, COMMIT, ROLLBACK) on the
// standard database, and APPEND FROM, whose records the transaction log
// notes as one group so that a rollback takes them all back.
#include <string>
#include <utility>
#include <vector>

#include "data/engine/engine_results.h"
#include "data/engine/field_values.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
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

void AppendRecordsFrom(CMerlaDriver &target, const std::string &source) {
  TableRequest request;
  if (!ParseTableOpenName(source, request)) return;
  OpenTableInArea(request, kScratchWorkArea, kOpenReadOnly, -1, true);
  CMerlaDriver &from = GetAreaTableDriver(kScratchWorkArea);
  // Fields of the same name and kind are copied; the others stay blank.
  std::vector<std::pair<const CVar *, const CVar *>> pairs;
  for (uint16_t n = 0; n < target.GetFieldCount(); ++n) {
    const CVar &to = target.GetFieldReference(n);
    const CVar *match = from.FindFieldReference(target.FieldDescriptors()[n].name);
    if (match && (TagFlags[ReadFieldRef(*match).tag & 63] & TagFlags[ReadFieldRef(to).tag & 63] &
                  (TF_NUMERIC | TF_LOGICAL | TF_CHARACTER | TF_DATE | TF_TIME | TF_MEMO)))
      pairs.emplace_back(match, &to);
  }
  target.CommitRecord();
  // Tables with record numbers note the appended records as one group.
  const bool grouped = target.HasRecordNumbers();
  const uint32_t first = target.GetRecordCount() + 1;
  uint32_t appended = 0;
  try {
    TransactionLogPause pause(grouped);
    for (uint16_t result = from.GoTop(false); result == 0 && !from.IsEof(); result = from.SkipNext(false)) {
      if (const uint16_t failure = target.AppendBlank()) ReportEngineError(failure, true);
      ++appended;
      for (const auto &[field, to] : pairs) {
        CVar value;
        CVar::Init(value);
        FieldValueOf(from, *field, value);
        target.AssignField(*to, value);
        CVar::Release(value);
      }
      target.CommitRecord();
    }
  } catch (...) {
    if (grouped) LogCurrentBulkAppend(target, first, appended);
    ReleaseAreaDriver(kScratchWorkArea);
    throw;
  }
  if (grouped) LogCurrentBulkAppend(target, first, appended);
  ReleaseAreaDriver(kScratchWorkArea);
}

void InstallTransactionCommands() {
  InstallXbaseCommand(XbaseCommand::kBeginTransaction, &BeginTransaction);
  InstallXbaseCommand(XbaseCommand::kCommit, &Commit);
  InstallXbaseCommand(XbaseCommand::kRollback, &Rollback);
}
