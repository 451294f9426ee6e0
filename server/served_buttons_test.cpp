// A served form of buttons, check boxes, radio buttons and page-only
// controls made by a script, as the browser gets its page and as a submit
// comes back: the fragments in the page's body, the values the post stores
// and the server events the pressed button fires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/panel_object.h"
#include "foundation/startup_switches.h"
#include "platform/webfront/agent_answer.h"
#include "server/form_window.h"
#include "server/html_writer.h"
#include "server/posted_data.h"
#include "server/served_page_body.h"
#include "server/server_install.h"
#include "tests/support/foundation/serving_writer.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Builds one form from script lines before each test, then compares what the server layer makes of
// it with fixed text. The first test renders the form's controls and searches the page for
// fragments. The second hands posted entries straight to the form and asks the script for the
// results, with the handlers recording their order in the script variable said. The server mode
// and the page writer are program-wide, so TearDown puts them back.
class ServedButtonsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    previousMode = GetServerModeValue();
    SetServerModeValue(0);
    // This has to follow InstallFormServices, which installs the server's request handler as the
    // writer and would replace this one.
    SetHtmlWriter(&writer);
    // Each line runs by itself and must print nothing. The first that does print ends SetUp, since
    // later lines use the variables earlier ones made.
    for (const char *line : {
             "f = new Form()",
             "bSave = new Button(f, \"save\")",
             "bSave.text = \" ok\"",
             "bAsk = new Button(f, \"ask\")",
             "bAsk.text = 'Say \"<hi>\"'",
             "bAsk.onClick = {|| x = 1}",
             "cbAgree = new CheckBox(f, \"cbOK\")",
             "cbAgree.text = \"&Agree\"",
             "cbAgree.checked = true",
             "rSmall = new Radio(f, \"rbSmall\")",
             "rSmall.groupName = \"2\"",
             "rLarge = new Radio(f, \"rbLarge\")",
             "rLarge.groupName = \"2\"",
             "bReset = new Reset(f)",
             "fPw = new Password(f, \"pw\")",
             "fPw.value = \"secret\"",
             "fId = new Hidden(f, \"id\")",
             "fId.value = 'a\"b'",
             "said = \"\"",
             "rSmall.onChange = {|| said = said + \"small \"}",
             "bSave.onServerClick = {|| said = said + \"saved \"}",
             "f.onServerSubmit = {|| said = said + \"submitted \"}",
             "f.open()",
         })
      ASSERT_EQ(Run(line), "") << line;
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    // The form closes while the test's writer is still installed. After this line the form pointer
    // must not be used.
    Run("f.close(); f.release(); f = null; bSave = null; bAsk = null; cbAgree = null; rSmall = null; rLarge = null");
    Run("bReset = null; fPw = null; fId = null");
    SetHtmlWriter(nullptr);
    SetServerModeValue(previousMode);
    ScriptRuntimeTest::TearDown();
  }

  std::string PageBody() { return ShownControlsPageBody(*form); }

  ServingWriter writer;
  CDefWind *form = nullptr;
  int previousMode = -1;
};

// The values show several rules at once. The button with onClick is a plain button under its own
// name, while the other submits as pushbutton. The ampersand of "&Agree" is dropped, groupName "2"
// gives the posted name Radio2, and rbSmall is checked although no script line chose it.
TEST_F(ServedButtonsTest, ThePageOffersEachControlAsItsInput) {
  const std::string body = PageBody();
  for (const char *fragment : {
           "<input type=\"submit\" name=\"pushbutton\" value=\" ok\">",
           "<input type=\"button\" name=\"ask\" value=\"Say &quot;&lt;hi&gt;&quot;\"  onClick=",
           "<input type = \"checkbox\" name=\"cbOK\"checked>Agree",
           "<input type = \"radio\" name=\"Radio2\" value=\"rbSmall\"checked>rbSmall",
           "<input type = \"radio\" name=\"Radio2\" value=\"rbLarge\">rbLarge",
           "<input type=\"reset\" name=\"reset1\" value=\"Reset\">",
           "<input type=\"hidden\" name=\"id\" value=\"a&quot;b\">",
       }) {
    EXPECT_NE(body.find(fragment), std::string::npos) << fragment << "\nin\n" << body;
  }
  // Finding the field first gives the next check its meaning: "secret" would also be absent if no
  // password field had been written.
  const size_t password = body.find("<input type=\"password\"");
  ASSERT_NE(password, std::string::npos) << body;
  EXPECT_EQ(body.find("secret"), std::string::npos) << "a password never goes into a page";
}

// The first post has no cbOK entry, so the box loses its tick. Radio2=rbLarge takes the choice
// from rbSmall, whose onChange adds "small ". The button "OK" matches the text " ok" despite case
// and leading space, so onServerClick adds "saved " and onServerSubmit stays silent.
TEST_F(ServedButtonsTest, ASubmitStoresThePostAndFiresThePressedButton) {
  SubmitPostedData(*form, {"session.FormHandle=1", "Radio2=rbLarge", "id=7", "pw=typed"}, "OK");
  RunCases({
      {"? cbAgree.checked, rSmall.value, rLarge.value", "false false true\n"},
      {"? fId.value, fPw.value", "7 typed\n"},
      {"? said", "small saved \n"},
  });
  // A post that names the box ticks it again; an empty button value is
  // the form's submit.
  SubmitPostedData(*form, {"session.FormHandle=1", "cbOK=on"}, "");
  // The variable said keeps growing across posts, so only "submitted " is new here.
  RunCases({
      {"? cbAgree.checked", "true\n"},
      {"? said", "small saved submitted \n"},
  });
}

}  // namespace
