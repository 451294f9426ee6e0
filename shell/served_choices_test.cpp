// Check boxes, radio buttons and hidden fields of a served form over a
// shared table, end to end: the real velmosrv with a real velmo agent, a
// browser (an HTTP client) that posts the page back, and the record read
// back from the file by dbfdump.
#include <cstdio>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "data/engine/testing/koral_files.h"
#include "platform/webfront/testing/http_client.h"
#include "shell/served_front_fixture.h"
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

class ServedChoicesTest : public ServedFrontTest {
 protected:
  void SetUp() override {
    temp_.write("app/choices.jfm", kChoicesForm);
    temp_.write("app/tasks.dbf",
                KoralTableBytes({{"NAME", 'C', 10, 0}, {"DONE", 'L', 1, 0}, {"SIZE", 'C', 1, 0}}, {{"Ann", "T", "S"}}));
    StartFront(1, 5);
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
};

TEST_F(ServedChoicesTest, APostedChoiceReachesTheRecord) {
  const HttpResult page = client_.Get(Url("/velmosrv.vqx?choices.jfm"));
  ASSERT_EQ(page.status, 200) << page.body << Log();
  EXPECT_NE(page.body.find("name=\"cbDone\"checked>"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("name=\"Radiosize\" value=\"rbSmall\"checked>"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("name=\"Radiosize\" value=\"rbLarge\">"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("name=\"token\" value=\"a&quot;&lt;b&gt;\""), std::string::npos) << page.body;
  ASSERT_FALSE(ActionOf(page.body).empty()) << page.body;

  // The box left out is unchecked; the large radio chosen.
  const HttpResult saved = Post(page.body, "token=a%22%3Cb%3E&Radiosize=rbLarge&pushbutton=Save");
  ASSERT_EQ(saved.status, 200) << saved.body << Log();
  EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body;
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
