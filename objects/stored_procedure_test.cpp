// Stored procedures declared as native functions, against a database of the
// tests that records what a call asks of it: the declaration's checks, the
// parameters each call binds with their directions and starting values, the
// outputs written back, and what becomes of the query.
#include "objects/stored_procedure.h"

#include "objects/extern_function.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the calls did, shared by the database and its queries.
struct CallLog {
  std::vector<std::string> steps;
  std::vector<CExternFunction *> registered;
  int deleted = 0;
  bool keepOpen = false;
  int failExecute = 0;  // 1: the end-of-run exception 16; 2: a run-time error
  std::vector<std::unique_ptr<ISqlQuery>> kept;  // last: a kept query counts its deletion in the log
};

class RecordingQuery : public ISqlQuery {
 public:
  explicit RecordingQuery(CallLog &log) : m_log(log) {}
  ~RecordingQuery() override { ++m_log.deleted; }
  void SetProcedureName(const std::string &name) override { m_log.steps.push_back("name " + name); }
  void SetParameterCount(int32_t count) override { m_log.steps.push_back("count " + std::to_string(count)); }
  void BindParameter(int32_t index, int32_t direction, CVar *cell) override {
    m_log.steps.push_back("bind " + std::to_string(index) + " " + std::to_string(direction) + " tag " +
                          std::to_string(cell->tag));
    m_cells.push_back({direction, cell});
  }
  void Prepare() override { m_log.steps.push_back("prepare"); }
  void Execute() override {
    m_log.steps.push_back("execute");
    if (m_log.failExecute == 1) throw CEndIntExecException(kEndExecModalDialogError);
    if (m_log.failExecute == 2) RaiseError(192);
  }
  // Each output takes 42, the result 7.
  void ReadOutputParameters() override {
    m_log.steps.push_back("outputs");
    for (const auto &[direction, cell] : m_cells)
      if (direction != kProcedureInput) CVar::SetInt(*cell, direction == kProcedureResult ? 7 : 42);
  }
  bool KeepOpen() override { return m_log.keepOpen; }

 private:
  CallLog &m_log;
  std::vector<std::pair<int32_t, CVar *>> m_cells;
};

class RecordingDatabase : public IProcedureDatabase {
 public:
  explicit RecordingDatabase(CallLog &log) : m_log(log) {}
  bool IsOpen() override { return open; }
  std::string Name() override { return "SHOP"; }
  void RegisterNativeFunction(CExternFunction *function) override { m_log.registered.push_back(function); }
  void UnregisterNativeFunction(CExternFunction *function) override { std::erase(m_log.registered, function); }
  void BeforeProcedureCall() override { m_log.steps.push_back("check session"); }
  std::unique_ptr<ISqlQuery> CreateQuery() override { return std::make_unique<RecordingQuery>(m_log); }
  void KeepQuery(std::unique_ptr<ISqlQuery> query) override { m_log.kept.push_back(std::move(query)); }
  bool open = true;

 private:
  CallLog &m_log;
};

CallLog *theLog = nullptr;
bool databaseOpen = true;

std::shared_ptr<IProcedureDatabase> FindTestDatabase(const std::string &name) {
  if (name != "shop") {
    RaiseErrorText(241, name.c_str());
    return nullptr;
  }
  auto database = std::make_shared<RecordingDatabase>(*theLog);
  database->open = databaseOpen;
  return database;
}

class StoredProcedures : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    theLog = &log;
    databaseOpen = true;
    SetProcedureDatabaseFinder(&FindTestDatabase);
  }
  void TearDown() override {
    FreeNativeFunctions();
    SetProcedureDatabaseFinder(nullptr);
    theLog = nullptr;
    ScriptRuntimeTest::TearDown();
  }
  // A declaration's outcome: the name id, or the message of its error.
  std::string Declare(const char *database, const std::vector<int32_t> &types) {
    presenter.boxText.clear();
    presenter.dialogMessage.clear();
    try {
      if (DeclareStoredProcedure("restock", database, "public.restock", static_cast<int32_t>(types.size()),
                                 types.data()) >= 0)
        return "declared";
    } catch (...) {
      // The raise ended the declaration.
    }
    return "! " + presenter.boxText + presenter.dialogMessage;
  }

  CallLog log;
};

TEST_F(StoredProcedures, ADeclarationNeedsTheLayerAndAnOpenDatabase) {
  databaseOpen = false;
  EXPECT_EQ(Declare("shop", {kTypeVoid}), Error(261, "SHOP"));
  EXPECT_EQ(Declare("nosuch", {kTypeVoid}), Error(241, "nosuch"));
  SetProcedureDatabaseFinder(nullptr);
  EXPECT_EQ(Declare("shop", {kTypeVoid}), Error(244, "shop"));
  EXPECT_TRUE(log.registered.empty());
  EXPECT_EQ(FindNativeFunction(InternName("restock", 7)), nullptr);
}

TEST_F(StoredProcedures, ACallBindsTheResultAndEachArgumentByItsDirection) {
  ASSERT_EQ(Declare("shop", {kTypeInt32, kTypeDouble, 3, 11}), "declared");
  ASSERT_EQ(log.registered.size(), 1u);
  EXPECT_EQ(Run("a = 1; b = 2; c = 3; ? restock(a, b, c), a, b, c"), "         7          1         42         42\n");
  EXPECT_EQ(log.steps, (std::vector<std::string>{"check session", "name public.restock", "count 4",
                                                 "bind 0 3 tag " + std::to_string(TAG_INT), "bind 1 0 tag 32",
                                                 "bind 2 1 tag 32", "bind 3 2 tag 32", "prepare", "execute",
                                                 "outputs"}));
  EXPECT_EQ(log.deleted, 1);
  EXPECT_EQ(Run("restock(1)"), Error(58, " 3"));
  EXPECT_EQ(Run("restock(1, 2, 3, 4)"), Error(59, " 3"));
  // A redeclaration takes the old function out of its database's list.
  ASSERT_EQ(Declare("shop", {kTypeVoid}), "declared");
  EXPECT_EQ(log.registered.size(), 1u);
}

TEST_F(StoredProcedures, AVoidProcedureHasNoResultParameterAndLeavesFalse) {
  ASSERT_EQ(Declare("shop", {kTypeVoid, kTypeInt32}), "declared");
  EXPECT_EQ(Run("? restock(5)"), "false\n");
  EXPECT_EQ(log.steps[2], "count 1");
  EXPECT_EQ(log.steps[3], "bind 0 0 tag 32");
}

TEST_F(StoredProcedures, TheQueryIsKeptOnlyWhenItMustStayOpenAndAFailureDeletesIt) {
  ASSERT_EQ(Declare("shop", {kTypeText}), "declared");
  log.keepOpen = true;
  EXPECT_EQ(Run("x = restock()"), "");
  EXPECT_EQ(log.kept.size(), 1u);
  EXPECT_EQ(log.deleted, 0);
  log.keepOpen = false;
  // The end of a modal run inside the call is absorbed; any other failure
  // is passed on.
  log.failExecute = 1;
  EXPECT_EQ(Run("x = restock(); ? \"went on\""), "went on\n");
  log.failExecute = 2;
  EXPECT_EQ(Run("x = restock()"), Error(192));
  EXPECT_EQ(log.deleted, 2);
}

TEST_F(StoredProcedures, TheExternStatementDeclaresOnTheDatabaseItNames) {
  // What the statement's code leaves, from the bottom up: the result type,
  // the name, the argument types, their count, the variable-arguments flag,
  // the database, the procedure and the convention.
  const auto pushText = [](const char *text) {
    CVar cell;
    CVar::Init(cell);
    CVar::SetCString(cell, text);
    PushCopy(cell);
    CVar::Release(cell);
  };
  for (int32_t word : {kTypeInt32, static_cast<int32_t>(InternName("restock", 7)), kTypeInt32, 1, 0})
    PushRawInt(word);
  pushText("shop");
  pushText("dbo.restock");
  PushRawInt(kCallStoredProcedure);
  DeclareExternOp();
  EXPECT_EQ(Run("? restock(4)"), "         7\n");
  EXPECT_EQ(log.steps[1], "name dbo.restock");
}

}  // namespace
