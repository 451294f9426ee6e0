// A real velmo agent killed while it writes a shared table for a session:
// the saves it finished before stay in the file with their values and the
// file passes dbfdump --check; the session it held gets the ended page, now
// and on its next post; the session on the other agent goes on; and the
// pool starts a new process that serves new sessions.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "data/engine/testing/koral_files.h"
#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Save writes the check box into the record and moves on; Fill appends
// rows until the agent is stopped, so a kill always lands inside a write.
constexpr char kPeopleForm[] =
    "use people shared\n"
    "f = new Form(\"people\")\n"
    "f.title = \"People\"\n"
    "cb = new CheckBox(f, \"cbDone\")\n"
    "cb.dataLink = \"done\"\n"
    "bSave = new Button(f, \"bSave\")\n"
    "bSave.top = 3\n"
    "bSave.text = \"Save\"\n"
    "bSave.onServerClick = {; skip}\n"
    "bFill = new Button(f, \"bFill\")\n"
    "bFill.top = 6\n"
    "bFill.text = \"Fill\"\n"
    "bFill.onServerClick = {; while (true) { append blank; replace name with \"filler\" } }\n"
    "f.open()\n";

constexpr char kPlainForm[] =
    "f = new Form(\"plain\")\n"
    "f.title = \"Plain\"\n"
    "b = new Button(f, \"ok\")\n"
    "b.text = \"OK\"\n"
    "b.onServerClick = {; this.form.title = \"Pressed\"}\n"
    "f.open()\n";

std::string KillMatch(const std::string &page, const char *pattern) {
  std::smatch match;
  return std::regex_search(page, match, std::regex(pattern)) ? match[1].str() : "";
}

// The processes the front started, from its threads' child lists.
std::set<pid_t> AgentsOf(pid_t front) {
  std::set<pid_t> agents;
  std::error_code ignored;
  for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(front) + "/task", ignored)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;) agents.insert(child);
  }
  return agents;
}

// Whether the process holds the file open.
bool HoldsOpen(pid_t pid, const std::string &path) {
  std::error_code ignored;
  for (const auto &fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(fd.path(), unreadable) == path) return true;
  }
  return false;
}

class ServedKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(run_.c_str(), 0700);
    temp_.write("app/VELMOSRV.INI",
                "[WebFront]\nPort=0\nAgents=2\nFirstPipe=21\nAgentProgram=" VELMO_PATH "\nRequestTimeout=120\n");
    temp_.write("app/people.jfm", kPeopleForm);
    temp_.write("app/plain.jfm", kPlainForm);
    temp_.write("app/people.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}, {"DONE", 'L', 1, 0}}, {{"Ann", "F"}, {"Bob", "F"}, {"Cy", "F"}}));
    std::string error;
    ASSERT_TRUE(front_.Start(VELMOSRV_PATH, app_, {"VELMORA_RUN_DIR=" + run_}, error, temp_ / "front.log")) << error;
  }
  void TearDown() override { EXPECT_TRUE(front_.Stop()) << Log(); }

  std::string Log() const {
    return std::filesystem::exists(temp_ / "front.log") ? TempDir::read(temp_ / "front.log") : "";
  }
  HttpResult Press(HttpClient &client, const std::string &action, const std::string &fields) {
    return client.Post(front_.base() + "/" + action, fields, {"Content-Type: application/x-www-form-urlencoded"});
  }
  std::string Dump(const char *options, int &status) const {
    const std::string command = std::string("'") + DBFDUMP_PATH + "' " + options + " '" + table_ + "' 2>&1";
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
      status = -1;
      return out;
    }
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    status = pclose(pipe);
    return out;
  }

  TempDir temp_;
  std::string app_ = temp_ / "app";
  std::string run_ = temp_ / "run";
  std::string table_ = app_ + "/people.dbf";
  FrontProcess front_;
};

TEST_F(ServedKillTest, AnAgentKilledMidSaveKeepsEarlierSavesEndsItsSessionAndIsReplaced) {
  HttpClient saver, other;
  const HttpResult opened = saver.Get(front_.base() + "/velmosrv.vqx?people.jfm");
  ASSERT_EQ(opened.status, 200) << opened.body << Log();
  const std::string action = KillMatch(opened.body, "action=\"([^\"]+)\"");
  const std::string handle = "session.FormHandle=" + KillMatch(opened.body, "name=\"session.FormHandle\" value=\"([0-9]+)\"");
  // The second session goes to the other agent, the one with no session yet.
  const HttpResult plain = other.Get(front_.base() + "/velmosrv.vqx?plain.jfm");
  ASSERT_EQ(plain.status, 200) << plain.body << Log();

  // Two saves finish: the first two records are marked done.
  for (int save = 0; save < 2; ++save) {
    const HttpResult saved = Press(saver, action, handle + "&cbDone=on&pushbutton=Save");
    ASSERT_EQ(saved.status, 200) << saved.body << Log();
  }
  const auto sizeBefore = std::filesystem::file_size(table_);

  std::set<pid_t> agents = AgentsOf(front_.pid());
  ASSERT_EQ(agents.size(), 2u);
  pid_t writer = -1;
  for (pid_t agent : agents)
    if (HoldsOpen(agent, table_)) writer = agent;
  ASSERT_GT(writer, 0) << "no agent holds the table open";

  // The fill runs until the agent dies; it is killed once rows are being added.
  HttpClient filler;
  std::future<HttpResult> fill = std::async(std::launch::async, [&] {
    return Press(filler, action, handle + "&pushbutton=Fill");
  });
  while (std::filesystem::file_size(table_) < sizeBefore + 20 * 12 &&
         fill.wait_for(std::chrono::milliseconds(1)) == std::future_status::timeout) {
  }
  ASSERT_EQ(fill.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << fill.get().body;
  ASSERT_EQ(kill(writer, SIGKILL), 0);

  const HttpResult cut = fill.get();
  EXPECT_EQ(cut.status, 410) << cut.body << Log();
  EXPECT_NE(cut.body.find("This session has ended"), std::string::npos) << cut.body;
  const HttpResult after = Press(saver, action, handle + "&cbDone=on&pushbutton=Save");
  EXPECT_EQ(after.status, 410) << after.body;
  EXPECT_NE(after.body.find("This session has ended"), std::string::npos) << after.body;

  // The saves before the kill are in the file, which is sound.
  int status = 0;
  const std::string checked = Dump("--check", status);
  EXPECT_EQ(status, 0) << checked;
  const std::string listed = Dump("", status);
  EXPECT_EQ(status, 0) << listed;
  EXPECT_TRUE(std::regex_search(listed, std::regex("1 *\\|Ann *\\|T\\n2 *\\|Bob *\\|T\\n3 *\\|Cy *\\|F\\n"))) << listed;

  // The other agent's session goes on; a new process takes new sessions.
  const HttpResult pressed = Press(other, KillMatch(plain.body, "action=\"([^\"]+)\""),
                                   "session.FormHandle=" +
                                       KillMatch(plain.body, "name=\"session.FormHandle\" value=\"([0-9]+)\"") +
                                       "&pushbutton=OK");
  EXPECT_EQ(pressed.status, 200) << pressed.body << Log();
  EXPECT_NE(pressed.body.find("<title>Pressed</title>"), std::string::npos) << pressed.body;
  HttpClient newcomer;
  const HttpResult again = newcomer.Get(front_.base() + "/velmosrv.vqx?people.jfm");
  EXPECT_EQ(again.status, 200) << again.body << Log();
  EXPECT_NE(again.body.find("<title>People</title>"), std::string::npos) << again.body;
  const std::set<pid_t> now = AgentsOf(front_.pid());
  EXPECT_EQ(now.size(), 2u);
  EXPECT_EQ(now.count(writer), 0u);
  EXPECT_NE(Log().find("was restarted: it was ended by signal 9"), std::string::npos) << Log();
}

}  // namespace
