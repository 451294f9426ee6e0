// The login round trip of a served form over a password-protected Paradox
// table, with the shipped login forms beside the test program: a run that
// needs the password shows the login form with a random cookie, and the
// form's reply either completes the interrupted run or gets an error page.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_calls.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "foundation/name_table.h"
#include "foundation/res_string.h"
#include "foundation/startup_switches.h"
#include "objects/application_object.h"
#include "objects/sys_objects.h"
#include "platform/engine/include/corda/properties.h"
#include "platform/webfront/agent_answer.h"
#include "platform/webfront/request_message.h"
#include "reports/table_script_fixture.h"
#include "server/html_page_stream.h"
#include "server/served_requests_fixture.h"
#include "server/server_install.h"
#include "server/server_requests.h"

namespace {

constexpr const char *kVaultPassword = "Vault-7";

// The application of the database layer's fixture, with `_sys.forms`.
class LoginApplication : public AbsentApplication {
 public:
  explicit LoginApplication(DatabaseLayerApplication &layer) : layer_(layer), forms_(NewSysForms()) {}
  ~LoginApplication() override { forms_->Release(); }
  ISupports *GetSession() override { return layer_.GetSession(); }
  ISupports *GetDatabases() override { return layer_.GetDatabases(); }
  ISupports *GetForms() override { return forms_; }

 private:
  DatabaseLayerApplication &layer_;
  ISupports *forms_;
};

class LoginFormsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    SetHtmlWriter(&requests_);
    previousMode_ = GetServerModeValue();
    SetServerModeValue(0);
    loginApplication_ = std::make_unique<LoginApplication>(application_);
    InstallSysApplication(loginApplication_.get());
    requests_.SetApplicationDirectory(WindowsName(temp_.path()));
    ASSERT_EQ(MakePasswordParadoxTable(CurrentContext().databases[0]->handle, "vault.db", kVaultPassword), 0);
    temp_.write("vault.jfm",
                "q = new Query()\n"
                "q.sql = \"select * from vault.db\"\n"
                "q.active = true\n"
                "f = new Form(\"vault\")\n"
                "f.title = \"Vault open\"\n"
                "f.open()\n");
  }
  void TearDown() override {
    for (uint32_t id : started_) requests_.DispatchRequest(EndSessionMessage(id).substr(4));
    requests_.Sessions().SetCurrentForm(nullptr);
    Run("close databases");
    CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
    SetApplicationObject(&application_);
    loginApplication_.reset();
    SetHtmlWriter(nullptr);
    SetServerModeValue(previousMode_);
    SetDbSystemPath("");
    TableScriptTest::TearDown();
  }

  PageStream Serve(const std::string &framed) { return ServeFramed(requests_, answers_, framed); }
  PageStream StartSession(uint32_t sessionId, const char *script = "vault.jfm") {
    NewSessionRequest request;
    request.scriptReference = script;
    request.sessionId = sessionId;
    started_.push_back(sessionId);
    return Serve(NewSessionMessage(request));
  }
  // The login form's reply: its handle first, then what the user typed and
  // the hidden fields the page carried.
  PageStream Reply(uint32_t sessionId, const PageStream &login, const std::string &password,
                   const std::string &cookie) {
    return Serve(FormRequestMessage("Log in", sessionId,
                                    {{"session.FormHandle", Hidden(login, "session.FormHandle")},
                                     {"group", ""},
                                     {"userName", "ann"},
                                     {"password", password},
                                     {"passwordCookie", cookie},
                                     {"passwordFormName", Hidden(login, "passwordFormName")}}));
  }
  static std::string Hidden(const PageStream &page, const std::string &name) {
    std::smatch match;
    std::regex field("name=\"" + name + "\" value=\"?([^\">]*)\"?>");
    return std::regex_search(page.body, match, field) ? match[1].str() : "";
  }
  static std::string Title(const PageStream &page) { return page.field(PageField::Title); }

  CollectedAnswers answers_;
  ServerRequests requests_{&answers_};
  std::unique_ptr<LoginApplication> loginApplication_;
  std::vector<uint32_t> started_;
  int previousMode_ = -1;
};

TEST_F(LoginFormsTest, ALoginReplyCompletesTheRunOnlyWithItsOwnCookieAndTheRightPassword) {
  // The run that needs the password shows the table-password login form.
  const PageStream first = StartSession(1);
  ASSERT_EQ(Title(first), "Login: Paradox table") << first.body;
  EXPECT_EQ(first.field(PageField::BodyTag), "ignoreSeq");
  EXPECT_EQ(Hidden(first, "passwordFormName"), "vault.jfm");
  const std::string cookie = Hidden(first, "passwordCookie");
  EXPECT_TRUE(std::regex_match(cookie, std::regex("[0-9a-f]{32}"))) << cookie;
  const PageStream second = StartSession(2);
  const PageStream third = StartSession(3);
  const std::string secondCookie = Hidden(second, "passwordCookie");
  EXPECT_NE(secondCookie, cookie) << "one cookie tells nothing of another";

  // Another pending login's cookie, or one that matches none, is refused.
  const std::string refusedText = LoadResourceText(35501, 127);
  struct Refused {
    const char *what;
    uint32_t session;
    const PageStream &login;
    std::string password, cookie;
  } refused[] = {
      {"another login's cookie", 3, third, kVaultPassword, secondCookie},
      {"no such cookie", 3, third, kVaultPassword, "0"},
      {"an empty cookie", 3, third, kVaultPassword, ""},
  };
  for (const Refused &r : refused) {
    const PageStream page = Reply(r.session, r.login, r.password, r.cookie);
    EXPECT_EQ(Title(page), LoadResourceText(35495, 127)) << r.what;
    EXPECT_NE(page.body.find(refusedText), std::string::npos) << r.what << page.body;
  }

  // A wrong password: the engine's error instead of the form.
  const PageStream wrong = Reply(2, second, "Wrong-1", secondCookie);
  EXPECT_EQ(Title(wrong), LoadResourceText(20540, 63));
  EXPECT_NE(wrong.body.find("A password is required"), std::string::npos) << wrong.body;

  // The right password with the login's own cookie: the interrupted run
  // goes on and shows its form; a refused reply before it changed nothing.
  for (const auto &[session, login] : {std::pair<uint32_t, const PageStream &>{1, first}, {3, third}}) {
    const PageStream opened = Reply(session, login, kVaultPassword, Hidden(login, "passwordCookie"));
    EXPECT_EQ(Title(opened), "Vault open") << session << opened.body;
    EXPECT_EQ(opened.field(PageField::BodyTag), "") << "the login form's marker is gone";
    // The engine session serves every browser session: the password left
    // it with the request that used it.
    EXPECT_NE(EngineRemovePasswordFromCurrentSession(kVaultPassword), 0) << session;
  }
}

// One engine session serves every browser session of the agent, so what one
// browser session's login gave the engine (a Paradox table's password, or
// a logon checked against the security database) serves that browser
// session alone: another one gets the login form, while the first one's
// open table stays usable and its later runs open the table unasked.
TEST_F(LoginFormsTest, ALoginServesOnlyTheBrowserSessionThatTypedIt) {
  const std::string systemPath = WindowsName(temp_ / "DBSYSTEM.DB");
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath));
  SetDbSystemPath(systemPath);
  const auto writeForm = [this](const char *file, const char *table) {
    temp_.write(file, std::string("q = new Query()\n"
                                  "q.sql = \"select * from ") + table + "\"\n"
                                  "q.active = true\n"
                                  "f = new Form(\"" + table + "\")\n"
                                  "f.q = q\n"
                                  "f.title = \"Open\"\n"
                                  "f.onServerSubmit = {; this.title = \"Rows \" + this.q.rowset.count()}\n"
                                  "f.open()\n");
  };
  writeForm("vault_rows.jfm", "vault.db");
  writeForm("staff_rows.jfm", "staff");
  const struct {
    const char *script, *loginTitle, *group, *user, *password, *rows;
  } cases[] = {
      {"vault_rows.jfm", "Login: Paradox table", "", "ann", kVaultPassword, "Rows 0"},
      {"staff_rows.jfm", "Login: Koral table", "SALES", "ANNA", "ANNA-PASS-1", "Rows 2"},
  };
  uint32_t nextSession = 20;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    const uint32_t typed = ++nextSession, other = ++nextSession;
    const PageStream login = StartSession(typed, c.script);
    ASSERT_EQ(Title(login), c.loginTitle) << login.body;
    const PageStream opened = Serve(FormRequestMessage(
        "Log in", typed,
        {{"session.FormHandle", Hidden(login, "session.FormHandle")},
         {"group", c.group},
         {"userName", c.user},
         {"password", c.password},
         {"passwordCookie", Hidden(login, "passwordCookie")},
         {"passwordFormName", Hidden(login, "passwordFormName")}}));
    ASSERT_EQ(Title(opened), "Open") << opened.body;
    const std::string handle =
        std::to_string(requests_.Sessions().CurrentHandleOf(requests_.Sessions().CurrentForm()));

    EXPECT_EQ(Title(StartSession(other, c.script)), c.loginTitle) << "another browser session is asked to log in";
    const PageStream submitted = Serve(FormRequestMessage("", typed, {{"session.FormHandle", handle}}));
    EXPECT_EQ(Title(submitted), c.rows) << "the open table is read after its login left the engine\n"
                                        << submitted.body;
    EXPECT_EQ(Title(StartSession(typed, c.script)), "Open") << "the session's own later run needs no login";
    EXPECT_EQ(Title(StartSession(other, c.script)), c.loginTitle) << "nor did that run leave the login behind";
    EXPECT_NE(EngineRemovePasswordFromCurrentSession(c.password), 0);
    EXPECT_EQ(GetSessionLogonText(CurrentContext(), kPropSessionLogonUser), "");
  }
}

}  // namespace
