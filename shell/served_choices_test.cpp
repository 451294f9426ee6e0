// Check boxes, radio buttons and hidden fields of a served form over a
// shared table, end to end: the real velmosrv with a real velmo agent, a
// browser (an HTTP client) that posts the page back, and the record read
// back from the file by dbfdump.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "data/engine/testing/koral_files.h"
#include "platform/webfront/testing/front_process.h"
#include "platform/webfront/testing/http_client.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A task's state as choices; saving writes the record (the move does).
constexpr char kChoicesForm[] =
    "use tasks shared\n"
    "f = new Form(\"choices\")\n"
    "f.title = \"Choices\"\n"
    "cb = new CheckBox(f, \"cbDone\")\n"
    "cb.dataLink = \"done\"\n"
    "rs = new Radio(f, \"rbSmall\")\n"
    "rs.text = \"S\"\n"
    "rs.groupName = \"size\"\n"
    "rs.dataLink = \"size\"\n"
    "rl = new Radio(f, \"rbLarge\")\n"
    "rl.text = \"L\"\n"
    "rl.groupName = \"size\"\n"
    "rl.dataLink = \"size\"\n"
    "tok = new Hidden(f, \"token\")\n"
    "tok.value = 'a\"<b>'\n"
    "bSave = new Button(f, \"bSave\")\n"
    "bSave.text = \"Save\"\n"
    "bSave.onServerClick = {; go top; this.form.title = \"Saved\"}\n"
    "f.open()\n";

class ServedChoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(run_.c_str(), 0700);
    temp_.write("app/VELMOSRV.INI",
                "[WebFront]\nPort=0\nAgents=1\nFirstPipe=5\nAgentProgram=" VELMO_PATH "\nRequestTimeout=60\n");
    temp_.write("app/choices.jfm", kChoicesForm);
    temp_.write("app/tasks.dbf",
                KoralTableBytes({{"NAME", 'C', 10, 0}, {"DONE", 'L', 1, 0}, {"SIZE", 'C', 1, 0}}, {{"Ann", "T", "S"}}));
    std::string error;
    ASSERT_TRUE(front_.Start(VELMOSRV_PATH, app_, {"VELMORA_RUN_DIR=" + run_}, error, temp_ / "front.log")) << error;
  }
  void TearDown() override { EXPECT_TRUE(front_.Stop()) << Log(); }

  std::string Log() const {
    return std::filesystem::exists(temp_ / "front.log") ? TempDir::read(temp_ / "front.log") : "";
  }
  static std::string Find(const std::string &page, const std::string &pattern) {
    std::smatch match;
    return std::regex_search(page, match, std::regex(pattern)) ? match[1].str() : "";
  }
  // What dbfdump lists of the table, and its exit status.
  std::string Dump(const char *options, int &status) const {
    const std::string command = std::string("'") + DBFDUMP_PATH + "' " + options + " '" + app_ + "/tasks.dbf'";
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
  FrontProcess front_;
  HttpClient client_;
};

TEST_F(ServedChoicesTest, APostedChoiceReachesTheRecord) {
  const HttpResult page = client_.Get(front_.base() + "/velmosrv.vqx?choices.jfm");
  ASSERT_EQ(page.status, 200) << page.body << Log();
  EXPECT_NE(page.body.find("name=\"cbDone\"checked>"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("name=\"Radiosize\" value=\"rbSmall\"checked>"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("name=\"Radiosize\" value=\"rbLarge\">"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("name=\"token\" value=\"a&quot;&lt;b&gt;\""), std::string::npos) << page.body;
  const std::string action = Find(page.body, "action=\"([^\"]+)\"");
  const std::string handle = Find(page.body, "name=\"session.FormHandle\" value=\"([0-9]+)\"");
  ASSERT_FALSE(action.empty()) << page.body;

  // The box left out is unchecked; the large radio chosen.
  const HttpResult saved =
      client_.Post(front_.base() + "/" + action,
                   "session.FormHandle=" + handle + "&token=a%22%3Cb%3E&Radiosize=rbLarge&pushbutton=Save",
                   {"Content-Type: application/x-www-form-urlencoded"});
  ASSERT_EQ(saved.status, 200) << saved.body << Log();
  EXPECT_EQ(Find(saved.body, "<title>([^<]*)</title>"), "Saved") << saved.body;
  EXPECT_NE(saved.body.find("name=\"cbDone\">"), std::string::npos) << saved.body;
  EXPECT_NE(saved.body.find("value=\"rbLarge\"checked>"), std::string::npos) << saved.body;

  int status = 0;
  const std::string listed = Dump("", status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::regex_search(listed, std::regex("Ann *\\|F *\\|L"))) << listed;
  Dump("--check", status);
  EXPECT_EQ(status, 0) << "the table stays sound";
}

}  // namespace
