// An ODBC alias over the PostgreSQL ODBC driver on the tests' private
// cluster: a cursor's edits, appends and deletes reach the server, a
// rollback undoes them, the server's text reaches the caller, a refused
// login says why, and "ODBC32.DLL" recognises the server by the token.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/engine/tests/odbc_sources.h"
#include "platform/engine/tests/pg_cluster.h"
#include "platform/engine/tests/sql_fixture.h"
#include "platform/win32/kernel/module.h"

namespace {

// The data source "pgshop" over the cluster's socket directory.
const OdbcSources &Sources() {
  static OdbcSources sources(
      [](const std::string &) { return std::string("[PostgreSQL test]\nDriver=") + kPostgresOdbcDriver + "\n"; },
      [](const std::string &) {
        return "[pgshop]\nDriver=PostgreSQL test\nServername=" + PgCluster::Get().socketDirectory() +
               "\nPort=5432\nDatabase=postgres\n";
      });
  return sources;
}

class OdbcPgsqlAlias : public SqlTables {
 protected:
  void SetUp() override {
    PgCluster &cluster = PgCluster::Get();
    if (!cluster.missing().empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.missing();
    if (!std::filesystem::exists(kPostgresOdbcDriver))
      GTEST_SKIP() << "ODBC tests skipped: the PostgreSQL ODBC driver (odbc-postgresql) is missing.";
    ASSERT_EQ(cluster.failure(), "");
    Sources();
    cluster.Sql(
        "DROP TABLE IF EXISTS oparts;"
        "CREATE TABLE oparts (id int PRIMARY KEY, name varchar(20) NOT NULL UNIQUE, price double precision, added date);"
        "INSERT INTO oparts VALUES (1, 'bolt', 0.25, '2024-03-01'), (2, 'nut', 0.1, NULL), (3, 'gear', 12.5, '2023-11-30');");
    SqlTables::SetUp();
    ASSERT_EQ(Open(PgCluster::kPassword, &shop_), kEngOk) << Context(14);
  }

  const char *Configuration() override {
    return "[DATABASES\\PGSHOP\\INFO]\nTYPE=ODBC\nDSN=pgshop\n[DATABASES\\PGSHOP\\DB OPEN]\nUSER NAME=postgres\n";
  }

  ENGResult Open(const std::string &password, ENGHandle *db) {
    EngineFieldDescriptor d{};
    std::strcpy(d.name, "PASSWORD");
    d.type = 1;
    d.length = uint16_t(password.size() + 1);
    return ENG_OP(EngineOpenDatabase)("pgshop", nullptr, 0, 0, nullptr, 1, &d, password.c_str(), db);
  }

  std::vector<std::string> Sql(const std::string &text) { return PgCluster::Get().Sql(text); }

  std::vector<uint8_t> Record(ENGHandle c) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
    return std::vector<uint8_t>(p.recordSize);
  }

  ENGHandle shop_ = 0;
};

TEST_F(OdbcPgsqlAlias, ACursorSelectsEditsAppendsAndDeletesAndARollbackUndoes) {
  ENGHandle c = 0;
  ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "OPARTS", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk)
      << Context(14);
  EXPECT_EQ(Rows(c), (std::vector<std::string>{"1|bolt|0.25|2024-03-01", "2|nut|0.1|NULL", "3|gear|12.5|2023-11-30"}));
  std::vector<std::string> indexes = Indexes(c);
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<std::string>{"oparts_name_key:U2", "oparts_pkey:P1"}));
  std::vector<uint8_t> r = Record(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(c, 2, 0, r.data(), nullptr), kEngOk);
  double price = 0.15;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 3, r.data(), &price), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(c, r.data()), kEngOk);
  int32_t id = 7;
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), &id), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "washer"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk) << Context(14);
  EXPECT_EQ(Sql("SELECT id, name, price FROM oparts ORDER BY id"),
            (std::vector<std::string>{"2|nut|0.15", "3|gear|12.5", "7|washer|NULL"}));

  ENGHandle t = 0;
  ASSERT_EQ(ENG_OP(EngineBeginTransaction)(shop_, 1, &t), kEngOk) << Context(14);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "screw"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk) << Context(14);
  EXPECT_EQ(Sql("SELECT name FROM oparts WHERE id = 2"), (std::vector<std::string>{"nut"})) << "not yet committed";
  ASSERT_EQ(ENG_OP(EngineEndTransaction)(shop_, t, 2), kEngOk) << Context(14);
  EXPECT_EQ(Sql("SELECT name FROM oparts ORDER BY id"), (std::vector<std::string>{"nut", "gear", "washer"}));
  ENG_OP(EngineCloseHandle)(&c);
}

TEST_F(OdbcPgsqlAlias, UpdateModesCheckTheValuesRead) {
  struct Case {
    uint32_t mode;
    const char *otherChange;  // made by another program after the cursor read the row
    ENGResult result;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {1, "UPDATE oparts SET price = 9 WHERE id = 1", kEngRecordChangedByAnother, {"bolt|9"}},
      {2, "UPDATE oparts SET price = 9 WHERE id = 1", kEngOk, {"pin|9"}},
      {1, "UPDATE oparts SET added = NULL WHERE id = 1", kEngRecordChangedByAnother, {"bolt|0.25"}},
      {1, "UPDATE oparts SET added = added WHERE id = 1", kEngOk, {"pin|0.25"}},
  };
  for (const Case &k : cases) {
    Sql("DELETE FROM oparts WHERE id = 1; INSERT INTO oparts VALUES (1, 'bolt', 0.25, '2024-03-01')");
    ENGHandle c = 0;
    ASSERT_EQ(ENG_OP(EngineOpenTableCursor)(shop_, "oparts", nullptr, nullptr, nullptr, 0, 0, 0, 2, 0, nullptr, &c), kEngOk);
    ASSERT_EQ(ENG_OP(EngineSetProperty)(c, kPropCursorUpdateMode, k.mode), kEngOk);
    std::vector<uint8_t> r = Record(c);
    ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
    Sql(k.otherChange);
    ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), "pin"), kEngOk);
    EXPECT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), k.result) << k.mode << " " << k.otherChange << ": " << Context(14);
    EXPECT_EQ(Sql("SELECT name, price FROM oparts WHERE id = 1"), k.after) << k.mode << " " << k.otherChange;
    ENG_OP(EngineCloseHandle)(&c);
  }
}

TEST_F(OdbcPgsqlAlias, ServerTextsLoginsAndTheToken) {
  ENGHandle answer = 0;
  EXPECT_EQ(ENG_OP(EngineExecuteSQLTextDirectly)(shop_, 2, "INSERT INTO oparts VALUES (9, 'bolt')", &answer),
            kEngKeyViolation);
  EXPECT_NE(Context(14).find("duplicate key value violates unique constraint"), std::string::npos) << Context(14);

  // Logins never reach the SQL trace: the connection is traced by its data source and server only.
  std::vector<std::string> traced;
  struct Trace {
    static uint32_t Record(uint32_t, uintptr_t data, void *record) {
      uint16_t length;
      std::memcpy(&length, static_cast<uint8_t *>(record) + 4, 2);
      reinterpret_cast<std::vector<std::string> *>(data)->push_back(std::string(static_cast<char *>(record) + 6, length));
      return 0;
    }
  };
  std::vector<uint8_t> buffer(8198);
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 27, uintptr_t(&traced), uint16_t(buffer.size()), buffer.data(),
                                           &Trace::Record),
            kEngOk);
  ENGHandle db = 0;
  EXPECT_EQ(Open("not-the-password;UID=other", &db), kEngLogonFailed);
  EXPECT_NE(Context(14).find("password authentication failed for user \"postgres\""), std::string::npos)
      << Context(14);
  ASSERT_EQ(Open(PgCluster::kPassword, &db), kEngOk);
  ASSERT_EQ(ENG_OP(EngineExecuteSQLTextDirectly)(db, 2, "SELECT 1", &answer), kEngOk);
  ENG_OP(EngineCloseHandle)(&answer);
  ENG_OP(EngineCloseDatabase)(&db);
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 27, 0, 0, nullptr, nullptr), kEngOk);
  EXPECT_NE(std::find(traced.begin(), traced.end(), "SELECT 1"), traced.end());
  for (const std::string &t : traced) {
    EXPECT_EQ(t.find(PgCluster::kPassword), std::string::npos) << t;
    EXPECT_EQ(t.find("not-the-password"), std::string::npos) << t;
  }

  uint32_t token = 0;
  ASSERT_EQ(ENG_OP(EngineGetProperty)(shop_, 0x4040003, &token, sizeof token, nullptr), kEngOk) << Context(14);
  HMODULE odbc32 = LoadLibraryA("ODBC32.DLL");
  ASSERT_NE(odbc32, nullptr);
  auto getInfo = reinterpret_cast<int16_t (*)(uint32_t, uint16_t, void *, int16_t, int16_t *)>(
      GetProcAddress(odbc32, "SQLGetInfo"));
  ASSERT_NE(getInfo, nullptr);
  char name[255] = "";
  int16_t written = 0;
  constexpr uint16_t kDbmsName = 17;
  ASSERT_EQ(getInfo(token, kDbmsName, name, sizeof name, &written), 0);
  EXPECT_EQ(std::string(name), "PostgreSQL");
  FreeLibrary(odbc32);
}

}  // namespace
