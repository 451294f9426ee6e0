// The table names of the open commands made into open requests through the
// real engine library: the ":database:table" form over aliases of the
// engine's configuration (a folder of tables, an SQLite file, a server that
// wants a login), the file dialog for patterns, the full names of table
// files in the session's directory, the question before a table is written
// over, and the databases a name opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "data/engine/database_login.h"
#include "data/engine/engine_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/work_area_context.h"
#include "data/engine/table_driver.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_areas.h"
#include "foundation/current_directory.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_name_resolution.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/upper_floor_doubles.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

const std::vector<KoralFieldSpec> fields = {{"NAME", 'C', 10, 0}};

// The file dialog: records what it was shown with and answers `answer`
// (empty: Cancel).
class AnsweringDialogs : public IFileNameDialogs {
 public:
  bool ShowFileDialog(CFileName &name, const char *initialName, const char *, const char *, int style, const int *,
                      int) override {
    shown.push_back({initialName, style});
    if (answer.empty()) return false;
    name = answer.c_str();
    return true;
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override {
    ADD_FAILURE() << "no file-name prompt here";
    return nullptr;
  }

  struct Shown {
    std::string pattern;
    int style;
  };
  std::vector<Shown> shown;
  std::string answer;

 private:
  InstalledScope<IFileNameDialogs, SetFileNameDialogs> scope_{this};
};

// The login prompt: records the aliases it was asked for, tries `login`
// (empty: cancelled) once and records the engine's answer; a refused login
// is given up, as a user who cancels after the refusal.
struct LoginPromptRecord {
  std::vector<std::string> asked;
  std::string login;
  std::vector<uint16_t> results;
} loginPrompt;

bool RecordingLoginPrompt(const std::string &alias, const std::string &, std::string &login,
                          const DatabaseLoginTry &tryOpen) {
  loginPrompt.asked.push_back(alias);
  if (loginPrompt.login.empty()) return false;
  loginPrompt.results.push_back(tryOpen(loginPrompt.login));
  login = loginPrompt.login;
  return loginPrompt.results.back() == 0;
}

class TableNameTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    const std::string here = WindowsName(temp_.path());
    temp_.write("velmora-engine.cfg", "[DATABASES\\STOCK\\INFO]\nTYPE=STANDARD\nPATH=" + here +
                                          "\\stock\n[DATABASES\\SHOP\\INFO]\nTYPE=SQLITE\nPATH=" + here +
                                          "\\shop.sqlite\n[DATABASES\\CLOUD\\INFO]\nTYPE=PGSQL\n" +
                                          "CONNINFO=host=127.0.0.1 port=1 connect_timeout=2\n");
    temp_.write("shop.sqlite", "");
    temp_.write("customer.dbf", KoralTableBytes(fields, {{"Ann"}}));
    temp_.write("stock/items.dbf", KoralTableBytes(fields, {{"Axe"}}));
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    SetSessionDirectory(CurrentContext(), here.c_str());
    loginPrompt = {};
    previousPrompt_ = SetDatabaseLoginPrompt(&RecordingLoginPrompt);
  }
  void TearDown() override {
    SetDatabaseLoginPrompt(previousPrompt_);
    SetServerModeValue(-1);
    StopTestDatabaseLayer(previous_);
    ValueRuntimeTest::TearDown();
  }

  std::string Here(const std::string &name) const { return WindowsName(temp_.path()) + "\\" + name; }

  // Runs an SQL statement on the database.
  static void Sql(const SessionDatabase &database, const char *text) {
    ASSERT_EQ(ExecuteSqlText(database.handle, text), 0);
  }

  TempDir temp_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
  IDatabaseLayerServices *previous_ = nullptr;
  DatabaseLoginPrompt previousPrompt_ = nullptr;
};

// Names without a pattern: the database they name, the table as written
// when the engine completes it to the same file, the normaliser's full
// name when it made more of it, and the type from the extension.
TEST_F(TableNameTest, NamesGiveTheirDatabaseTableAndType) {
  struct Case {
    std::string name;
    std::string table;
    std::string database;
    int32_t type;
  } cases[] = {
      {"customer", "customer", "", kKoralTableType},
      {"  customer  ", "customer", "", kKoralTableType},
      {"orders.db", "orders.db", "", kParadoxTableType},
      {"sub\\..\\customer", Here("customer.DBF"), "", kKoralTableType},
      {":stock:items", "items", "stock", kKoralTableType},
      {":stock :\"my items.dbf\"", "my items.dbf", "stock", kKoralTableType},
      {":stock:sub\\..\\items", Here("stock\\items.DBF"), "stock", kKoralTableType},  // the alias's directory
      {":shop:parts", "parts", "shop", kServerTableType},
      {":shop:old.dbf", "old.dbf", "shop", kServerTableType},  // a server's name keeps its dots
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableRequest request;
    ASSERT_TRUE(ParseTableOpenName(c.name, request, kKoralFileType, 0, kChooseTableTitle));
    EXPECT_EQ(request.tableName, c.table);
    EXPECT_EQ(request.databaseName, c.database);
    EXPECT_EQ(request.tableType, c.type);
    ASSERT_NE(request.database, nullptr);
    EXPECT_EQ(request.database->standard, c.type != kServerTableType);
  }
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName(":stock:items", request, kKoralFileType, 0, kChooseTableTitle));
  EXPECT_EQ(FindDatabaseContext("STOCK", false), request.database) << "the database opened once and stays";
  ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
  EXPECT_EQ(GetAreaTableDriver(0).GetAliasText(), "ITEMS");
}

// A server database current: its tables are the server's, unless the
// caller wants a file (0x1000) or the name is one by its extension.
TEST_F(TableNameTest, AServerDatabaseCurrentKeepsTablesOnTheServerUnlessAFileIsWanted) {
  TableRequest shop;
  ASSERT_TRUE(ParseTableOpenName(":shop:parts", shop, kKoralFileType, 0, kChooseTableTitle));
  SetCurrentDatabase(CurrentContext(), shop.database);
  struct Case {
    const char *name;
    uint32_t flags;
    std::string table;
    bool server;
  } cases[] = {
      {"parts", 0, "parts", true},
      {"parts", kTableNameFileOnly, "parts", false},
      {"sub\\..\\parts", kTableNameFileOnly, Here("parts.DBF"), false},
      {"parts.dbf", 0, "parts.dbf", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
    TableRequest request;
    ASSERT_TRUE(ParseTableOpenName(c.name, request, kKoralFileType, c.flags, kChooseTableTitle));
    EXPECT_EQ(request.tableName, c.table);
    EXPECT_EQ(request.tableType == kServerTableType, c.server);
    EXPECT_EQ(request.database, c.server ? shop.database : CurrentContext().databases[0].get());
  }
  SetCurrentDatabase(CurrentContext(), nullptr);
}

// A missing name or a pattern goes to the file dialog with the pattern
// the file type makes of it; a cancelled dialog gives no request.
TEST_F(TableNameTest, PatternsGoToTheFileDialog) {
  AnsweringDialogs dialogs;
  struct Case {
    std::string name;
    int fileType;
    uint32_t flags;
    std::string pattern;
    int style;
  } cases[] = {
      {"?", kKoralFileType, 0, "*.dbf", kFileDialogOpen},
      {"", kKoralFileType, 0, "*.dbf", kFileDialogOpen},
      {"?", kParadoxFileType, 0, "*.db", kFileDialogOpen},
      {"?", 41, 0, "*.*", kFileDialogOpen},
      {"C:\\data\\?", kKoralFileType, 0, "C:\\data\\*.dbf", kFileDialogOpen},
      {" cust* ", kKoralFileType, 0, "cust*.dbf", kFileDialogOpen},
      {"a?c.db", kKoralFileType, 0, "a?c.db", kFileDialogOpen},
      {":stock:?", kKoralFileType, 0, "*.dbf", kFileDialogOpen},
      {"?", kKoralFileType, kResolveWrite, "*.dbf", kFileDialogSave},
      {"?", kKoralFileType, kResolveWrite | kResolveSaveConfirm, "*.dbf", kFileDialogSaveConfirm},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.shown.clear();
    TableRequest request;
    EXPECT_FALSE(ParseTableOpenName(c.name, request, c.fileType, c.flags, kChooseTableTitle));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].pattern, c.pattern);
    EXPECT_EQ(dialogs.shown[0].style, c.style);
  }
}

// The dialog's choice: a table to write is taken as chosen; a table to
// read is a file of the session's own database, or a table of the database
// the dialog names.
TEST_F(TableNameTest, TheDialogsChoiceBecomesTheTable) {
  AnsweringDialogs dialogs;
  struct Case {
    std::string answer;
    uint32_t flags;
    std::string table;
    std::string database;
  } cases[] = {
      {Here("customer.dbf"), 0, Here("customer.dbf"), ""},
      {Here("sub\\..\\customer.dbf"), 0, Here("customer.dbf"), ""},
      {":stock:items", 0, "items", "stock"},
      {":shop:parts", 0, "parts", "shop"},
      {"new table", kResolveWrite, "new table", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    dialogs.answer = c.answer;
    TableRequest request;
    ASSERT_TRUE(ParseTableOpenName("*", request, kKoralFileType, c.flags, kChooseTableTitle));
    EXPECT_EQ(request.tableName, c.table);
    EXPECT_EQ(request.databaseName, c.database);
    ASSERT_NE(request.database, nullptr);
    EXPECT_EQ(request.tableType == kServerTableType, c.database == "shop");
  }
  dialogs.answer = ":stock:";
  TableRequest request;
  EXPECT_FALSE(ParseTableOpenName("*", request, kKoralFileType, 0, kChooseTableTitle)) << "a database but no table";
}

// A server agent asks nobody: a pattern to read stays the name, which the
// open refuses with its error; nothing is written without a name.
TEST_F(TableNameTest, AServerAgentNeverShowsTheDialog) {
  AnsweringDialogs dialogs;
  dialogs.answer = Here("customer.dbf");
  SetServerModeValue(0);
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("?", request, kKoralFileType, 0, kChooseTableTitle));
  EXPECT_EQ(request.tableName, "*.dbf");
  EXPECT_NE(OpenTableInArea(request, 0, 0, -1, false), 0);
  EXPECT_FALSE(IsAreaInUse(0));
  EXPECT_FALSE(ParseTableOpenName("?", request, kKoralFileType, kResolveWrite, kChooseTableTitle));
  EXPECT_TRUE(dialogs.shown.empty());
}

// A table to be written over is asked about while safety is on: a server's
// by a probe of the table, a file's by the normaliser (talk on too), whose
// No ends the statement.
TEST_F(TableNameTest, ATableWrittenOverNeedsTheUsersYes) {
  TableRequest shop;
  ASSERT_TRUE(ParseTableOpenName(":shop:parts", shop, kKoralFileType, 0, kChooseTableTitle));
  Sql(*shop.database, "CREATE TABLE parts (id int)");
  RuntimeSettings &settings = GetRuntimeSettings();
  const RuntimeSettings saved = settings;
  struct Case {
    const char *name;
    bool safety;
    int answer;
    const char *outcome;  // "request", "none" or "statement ended"
    int questions;
  } cases[] = {
      {":shop:parts", true, IDYES, "request", 1},  {":shop:parts", true, IDNO, "none", 1},
      {":shop:parts", false, IDNO, "request", 0},  {":shop:fresh", true, IDNO, "request", 0},
      {"customer", true, IDYES, "request", 1},     {"customer", true, IDNO, "statement ended", 1},
      {"customer", false, IDNO, "request", 0},     {"fresh", true, IDNO, "request", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer));
    settings.safety = c.safety;
    settings.talk = true;
    RuntimeReadyScope ready;
    ErrorHostScope<> hosts;
    hosts.presenter.boxAnswer = c.answer;
    std::string outcome;
    try {
      TableRequest request;
      outcome = ParseTableOpenName(c.name, request, kKoralFileType, kResolveWrite, kChooseTableTitle) ? "request"
                                                                                                       : "none";
    } catch (const CEndIntExecException &e) {
      ASSERT_EQ(e.m_code, kEndExecSkipStatement);
      outcome = "statement ended";
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(hosts.presenter.boxes, c.questions);
  }
  settings = saved;
  EXPECT_FALSE(FileExists(Here("fresh.DBF").c_str())) << "the probe of a new file leaves nothing";
}

// A database a name opens: once per session (232 for another open of it),
// its login from the prompt, which tries it; a cancelled login is 241 in a
// program and no error at the prompt.
TEST_F(TableNameTest, ADatabaseANameOpensReportsEachWayItFails) {
  ASSERT_NE(OpenDatabaseByName("STOCK", "", {}, 0), nullptr);
  EXPECT_EQ(RaisedError([] { OpenDatabaseByName("stock", "", {}, 0); }), 232);
  EXPECT_EQ(GetErrorText(), "stock");

  TableRequest request;
  EXPECT_FALSE(ParseTableOpenName(":cloud:orders", request, kKoralFileType, 0, kChooseTableTitle))
      << "typed at the prompt, a cancelled login is no error";
  EXPECT_EQ(loginPrompt.asked, std::vector<std::string>{"cloud"});
  EXPECT_EQ(RaisedError([&] {
              RuntimeModeScope program;
              program.flags()[0] &= static_cast<uint8_t>(~kModeCommandLevel);
              ParseTableOpenName(":cloud:orders", request, kKoralFileType, 0, kChooseTableTitle);
            }),
            241);
  EXPECT_EQ(GetErrorText(), "cloud");
  EXPECT_EQ(FindDatabaseContext("cloud", false), nullptr);
  SetServerModeValue(0);
  loginPrompt.asked.clear();
  EXPECT_FALSE(ParseTableOpenName(":cloud:orders", request, kKoralFileType, 0, kChooseTableTitle));
  EXPECT_TRUE(loginPrompt.asked.empty()) << "a server agent asks nobody";
  SetServerModeValue(-1);

  loginPrompt.login = "ann/secret";
  const int error = RaisedError([&] {
    RuntimeModeScope program;
    program.flags()[0] &= static_cast<uint8_t>(~kModeCommandLevel);
    ParseTableOpenName(":cloud:orders", request, kKoralFileType, 0, 0);
  });
  ASSERT_EQ(loginPrompt.results.size(), 1u);
  EXPECT_NE(loginPrompt.results[0], 0) << "the server cannot be reached: the prompt is told";
  EXPECT_EQ(error, 241) << "and the user gave up";
  EXPECT_EQ(FindDatabaseContext("cloud", false), nullptr);
}

// A server agent never moves the process's directory to a session's: a
// relative name, plain or one the normaliser completes, is the session's
// own directory's.
TEST_F(TableNameTest, InAServerAgentANameIsTheCurrentSessionsDirectorys) {
  TempDir other;
  other.write("orders.dbf", KoralTableBytes(fields, {{"Bob"}}));
  const std::string otherDirectory = WindowsName(other.path());
  char before[4096] = {};
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  SetServerModeValue(0);
  CreateSessionContext(1, kContextKeepsState | kContextCopiesState);
  GetSessionContext(1).keepValue = 1;
  ASSERT_EQ(GetEngineInterface()->StartSession(GetSessionContext(1), false), 0);
  SwitchSession(1);
  SetSessionDirectory(CurrentContext(), otherDirectory.c_str());
  SwitchSession(0);
  SwitchSession(1);
  char after[4096] = {};
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(after, before) << "the process stays where it was";
  struct Case {
    const char *name;
    std::string table;
    uint16_t result;
  } cases[] = {
      {"orders", "orders", 0},
      {"sub\\..\\orders", otherDirectory + "\\orders.DBF", 0},
      {"customer", "customer", kEngFileNotFound},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TableRequest request;
    ASSERT_TRUE(ParseTableOpenName(c.name, request, kKoralFileType, 0, kChooseTableTitle));
    EXPECT_EQ(request.tableName, c.table);
    EXPECT_EQ(OpenTableInArea(request, 0, 0, -1, false), c.result);
  }
  SwitchSession(0);
  CloseSession(1);
}

}  // namespace
