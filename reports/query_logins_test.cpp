// A Query on a table that needs a password or a logon. While a server
// agent serves a request, the query takes what the request carried for it
// (asked by the query's name id); a request that carried nothing ends the
// run in the login page of the table's kind, named by the query, and one
// whose login fails gets the engine's error. In the designer the password
// prompt is asked instead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/access/companion_position.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/login_sources.h"
#include "data/engine/testing/protected_table.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/name_table.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/serving_writer.h"

namespace {

constexpr const char *kVaultPassword = "Vault-7";

class QueryLoginTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    RunCases({{"q = new Query()", ""}});
    // Named in its owner, as a form's query is.
    queryId_ = LookupName("q");
    GetInterfaceAs<ICompanionPositionObject>(Object("q"), IID_CCompanionPositionObject)->SetMemberId(queryId_);
  }
  void TearDown() override {
    SetParadoxPasswordPrompt(nullptr);
    SetDbSystemPath("");
    TableScriptTest::TearDown();
  }

  // vault.db: a Paradox table shut by a password.
  void CreateVault() {
    ASSERT_EQ(MakePasswordParadoxTable(CurrentContext().databases[0]->handle, "vault.db", kVaultPassword), 0);
  }

  // What opening `q` on the text showed, or "page", the kind and the login
  // id when the run ended in the login page.
  std::string Open(const std::string &sql) {
    Run("q.active = false");
    try {
      return Run("q.sql = \"" + sql + "\"; q.active = true; ? q.active");
    } catch (const CHTMLNoPasswordException &e) {
      return "page " + std::to_string(e.m_first) + " " + std::to_string(e.m_second);
    }
  }
  std::string Page(int kind) const { return "page " + std::to_string(kind) + " " + std::to_string(queryId_); }

  int16_t queryId_ = -1;
};

// Both the table shortcut and a prepared statement; each form starts with
// a session that does not know the password.
TEST_F(QueryLoginTest, AServedRequestGivesTheParadoxPasswordItCarried) {
  CreateVault();
  const std::string needed =
      "! Database engine error:  A password is required to open the table:  The table's password is not in the "
      "session's list";
  const char *forms[] = {"select * from vault.db", "select ID from \\\"vault.db\\\""};
  for (const char *form : forms) {
    SCOPED_TRACE(form);
    const struct {
      const char *what;
      std::optional<RequestLogin> login;
      std::string shown;
    } cases[] = {
        {"no login", std::nullopt, Page(kParadoxPasswordLogin)},
        {"a wrong password", RequestLogin{"", "", "Wrong-1"}, needed},
        {"the table's password", RequestLogin{"", "", kVaultPassword}, "true\n"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      ServingWriter writer;
      writer.login = c.login;
      ScopedHtmlWriter serving(writer);
      EXPECT_EQ(Open(form), c.shown);
      EXPECT_EQ(writer.askedIds, std::vector<int32_t>{queryId_});
    }
    Run("q.active = false");
    EXPECT_EQ(EngineRemovePasswordFromCurrentSession(kVaultPassword), 0) << "the request's password joined the session";
  }
}

// In the designer the prompt is asked, with no table named; without a
// prompt, or when nothing is typed, the engine's error stands.
TEST_F(QueryLoginTest, TheDesignerAsksThePasswordPrompt) {
  CreateVault();
  static std::string asked;
  static const char *typed = nullptr;
  const auto prompt = [](char *password, const char *table) {
    asked = table;
    asked += "|";
    if (!typed) return false;
    std::strcpy(password, typed);
    return true;
  };
  const std::string needed =
      "! Database engine error:  A password is required to open the table:  The table's password is not in the "
      "session's list";
  EXPECT_EQ(Open("select * from vault.db"), needed) << "no prompt installed";
  SetParadoxPasswordPrompt(prompt);
  typed = nullptr;
  EXPECT_EQ(Open("select * from vault.db"), needed) << "nothing typed";
  EXPECT_EQ(asked, "|");
  typed = kVaultPassword;
  EXPECT_EQ(Open("select * from vault.db"), "true\n");
  ASSERT_EQ(EngineRemovePasswordFromCurrentSession(kVaultPassword), 0);
}

// A protected Koral table: the engine asks for the logon, which the served
// request gives from what it carried for the query. A write the logged-on
// user has no right to is the engine's error, never a login page.
TEST_F(QueryLoginTest, AServedRequestGivesTheKoralLogonItCarried) {
  const std::string systemPath = WindowsName(temp_ / "DBSYSTEM.DB");
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath));
  SetDbSystemPath(systemPath);
  const auto clearLogon = [] {
    CDbSystem *system = NewDbSystem();
    system->ClearSessionLogon();
    system->Release();
  };
  const std::string refused = "! Database engine error:  The table is protected: a valid logon is required.";
  for (const char *sql : {"select * from staff", "select NAME from staff"}) {
    SCOPED_TRACE(sql);
    const struct {
      const char *what;
      std::optional<RequestLogin> login;
      std::string shown;
    } cases[] = {
        {"no logon", std::nullopt, Page(kKoralPasswordLogin)},
        {"a wrong password", RequestLogin{"SALES", "ANNA", "WRONG"}, refused},
        {"a logon that verifies", RequestLogin{"SALES", "ANNA", "ANNA-PASS-1"}, "true\n"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      clearLogon();
      ServingWriter writer;
      writer.login = c.login;
      ScopedHtmlWriter serving(writer);
      EXPECT_EQ(Open(sql), c.shown);
      EXPECT_EQ(writer.askedIds, std::vector<int32_t>{queryId_});
    }
  }
  // ANNA is logged on; SALARY is read-only to her.
  ServingWriter writer;
  ScopedHtmlWriter serving(writer);
  EXPECT_EQ(Open("update staff set SALARY = 5"), "! Database engine error:  Field is read-only.");
  EXPECT_TRUE(writer.askedIds.empty());
  // Where the engine's logon request is refused unasked, the answer the
  // last query's request gave does not count for this one.
  clearLogon();
  EnginePromptsSuppressed() = 1;
  EXPECT_EQ(Open("select * from staff"), Page(kKoralPasswordLogin));
  EnginePromptsSuppressed() = 0;
  EXPECT_TRUE(writer.askedIds.empty());
  Run("q.active = false");
  clearLogon();
}

}  // namespace
