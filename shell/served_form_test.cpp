// velmo as the web front's server agents: the real velmosrv starts two real
// velmo agents on its application folder, and a browser (an HTTP client)
// opens fixture forms, posts them back and ends up on the pages a user
// would see, error pages included.
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe.h"
#include "platform/webfront/testing/http_client.h"
#include "shell/served_front_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A form of a check box and a button; saving says so in the title.
constexpr char kNotesForm[] =
    "f = new Form(\"notes\")\n"
    "f.title = \"Notes\"\n"
    "done = new CheckBox(f, \"done\")\n"
    "ok = new Button(f, \"ok\")\n"
    "ok.top = 5\n"
    "ok.text = \"Save\"\n"
    "ok.onServerClick = {; this.form.title = \"Saved\"}\n"
    "f.open()\n";

// A script's arguments reach the function of its name.
constexpr char kArgumentsScript[] =
    "function args(a, b, c) {\n"
    "  f = new Form(\"args\")\n"
    "  f.title = \"\" + a + \"|\" + b + \"|\" + c\n"
    "  f.open()\n"
    "}\n";

class FrontAndAgentsTest : public ServedFrontTest {
 protected:
  void SetUp() override {
    temp_.write("app/notes.jfm", kNotesForm);
    temp_.write("app/args.js", kArgumentsScript);
    temp_.write("outside.jfm", "f = new Form(\"outside\")\nf.open()\n");
    StartFront(2, 3);
  }
};

TEST_F(FrontAndAgentsTest, AFormIsOpenedPostedAndShownAgain) {
  const HttpResult page = client_.Get(Url("/velmosrv.vqx?notes.jfm"));
  ASSERT_EQ(page.status, 200) << page.body << Log();
  EXPECT_EQ(TitleOf(page.body), "Notes") << page.body;
  const std::string action = ActionOf(page.body);
  const std::string handle = HandleOf(page.body);
  ASSERT_FALSE(action.empty()) << page.body;
  ASSERT_FALSE(handle.empty()) << page.body;
  EXPECT_NE(page.body.find("name=\"done\">"), std::string::npos) << page.body;

  // The box comes back checked, and the pressed button answered.
  const HttpResult saved = PostTo(action, "session.FormHandle=" + handle + "&done=on&pushbutton=Save");
  ASSERT_EQ(saved.status, 200) << saved.body << Log();
  EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body;
  EXPECT_NE(saved.body.find("name=\"done\"checked>"), std::string::npos) << saved.body;
  EXPECT_EQ(HandleOf(saved.body), handle);

  // A handle the session never had is the page that says so.
  const HttpResult stale = PostTo(action, "session.FormHandle=99999&pushbutton=Save");
  EXPECT_NE(stale.body.find("This session or its form is no longer open"), std::string::npos) << stale.body;
  const HttpResult none = PostTo(action, "session.FormHandle=0");
  EXPECT_NE(none.body.find("The page names no form"), std::string::npos) << none.body;
}

TEST_F(FrontAndAgentsTest, BothAgentsServeTheirPipesAndScriptArgumentsStayData) {
  // Each session goes to an agent of its own while both are idle.
  const struct {
    const char *query;
    const char *title;
  } cases[] = {
      {"args.js(5,'a,b')", "5|a,b|false"},
      {"args.js(5", "false|false|false"},
      {"args.js('\\',');evil();//')", "\\|);evil();//|false"},
  };
  for (const auto &c : cases) {
    const HttpResult page = client_.Get(Url(std::string("/velmosrv.vqx?") + c.query));
    ASSERT_EQ(page.status, 200) << page.body << Log();
    EXPECT_EQ(TitleOf(page.body), c.title) << c.query;
  }
  for (const char *pipe : {"VELMO3", "VELMO4"})
    EXPECT_TRUE(std::filesystem::exists(run_ + "/" + pipe)) << pipe;
  // A path out of the folder runs nothing.
  const HttpResult outside = client_.Get(Url("/velmosrv.vqx?..%2Foutside.jfm"));
  EXPECT_EQ(outside.status, 404);
}

// velmo started by hand as a server agent serves the pipe of its number,
// answers a new session with the page, and ends (status 0) when a request
// asks it to, after the client was let go.
TEST(VelmoAgent, ServesThePipeOfItsNumberAndEndsWhenAsked) {
  TempDir temp;
  const std::string run = temp / "run";
  mkdir(run.c_str(), 0700);
  temp.write("app/plain.jfm", "f = new Form(\"plain\")\nf.title = \"Plain\"\nf.open()\n");
  const std::string app = temp / "app";
  const pid_t agent = fork();
  ASSERT_GE(agent, 0);
  if (agent == 0) {
    setenv("VELMORA_RUN_DIR", run.c_str(), 1);
    if (chdir(app.c_str()) != 0) _exit(120);
    execl(VELMO_PATH, VELMO_PATH, ("-C" + app).c_str(), "-PN3", "-PR0", "-PW0", static_cast<char *>(nullptr));
    _exit(121);
  }
  setenv("VELMORA_RUN_DIR", run.c_str(), 1);
  const auto exchange = [](const std::string &message) {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // The agent opens its pipe during its start.
    for (int tries = 0; tries < 600 && pipe == INVALID_HANDLE_VALUE; ++tries) {
      pipe = CreateFileA("\\\\.\\pipe\\VELMO3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (pipe == INVALID_HANDLE_VALUE) usleep(50000);
    }
    EXPECT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    std::string framed;
    for (int shift = 0; shift < 32; shift += 8) framed.push_back(static_cast<char>(message.size() >> shift));
    framed += message;
    DWORD put = 0;
    EXPECT_TRUE(WriteFile(pipe, framed.data(), static_cast<DWORD>(framed.size()), &put, nullptr));
    std::string answer;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) answer.append(buffer, got);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE)) << "the agent disconnects after each request";
    CloseHandle(pipe);
    return answer;
  };
  using namespace std::string_literals;
  const std::string page = exchange("\x08\0\0\0plain.jfm\0\x07\0\0\0\x7f\0\0\x01UA\0\0\0host\0"s);
  EXPECT_NE(page.find("Plain"), std::string::npos) << page;
  EXPECT_EQ(exchange("\x20\0\0\0"s), "");
  int status = -1;
  pid_t ended = 0;
  for (int tries = 0; tries < 1200 && ended == 0; ++tries) {
    ended = waitpid(agent, &status, WNOHANG);
    if (ended == 0) usleep(50000);
  }
  if (ended == 0) {
    kill(agent, SIGKILL);
    waitpid(agent, &status, 0);
    FAIL() << "the agent did not end when asked";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  unsetenv("VELMORA_RUN_DIR");
}

}  // namespace
