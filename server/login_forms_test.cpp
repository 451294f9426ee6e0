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

#include "data/engine/engine_calls.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "foundation/name_table.h"
#include "foundation/res_string.h"
#include "foundation/startup_switches.h"
#include "objects/application_object.h"
#include "objects/sys_objects.h"
#include "platform/webfront/agent_answer.h"
#include "platform/webfront/request_message.h"
#include "reports/table_script_fixture.h"
#include "server/html_page_stream.h"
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

class LoginAnswers : public PageOutput {
 public:
  size_t Write(const void *bytes, size_t count) override {
    bytes_.append(static_cast<const char *>(bytes), count);
    return count;
  }
  std::string Take() { return std::exchange(bytes_, {}); }

 private:
  std::string bytes_;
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
    SetApplicationObject(loginApplication_.get());
    ISupports *face = GetApplicationObject();
    CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, face);
    face->Release();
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
    TableScriptTest::TearDown();
  }

  PageStream Serve(const std::string &framed) {
    requests_.DispatchRequest(framed.substr(4));
    const std::string bytes = answers_.Take();
    BufferedAnswer answer(bytes);
    PageStream page;
    EXPECT_EQ(ReadPageStream(answer, page, 1 << 20), AnswerRead::Complete) << bytes.size() << " bytes";
    return page;
  }
  PageStream StartSession(uint32_t sessionId) {
    NewSessionRequest request;
    request.scriptReference = "vault.jfm";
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

  LoginAnswers answers_;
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
    // The engine would keep the password for its whole session, which the
    // agent's other browser sessions share: the agent took it back, so a
    // session that never logged on is asked, as the first one was.
    Run("close databases");
    EXPECT_EQ(Title(StartSession(10 + session)), "Login: Paradox table") << session;
  }
  EXPECT_NE(EngineRemovePasswordFromCurrentSession(kVaultPassword), 0);
}

}  // namespace
