// Served forms whose controls a script made and let go of, and whose buttons
// run a handler in the browser, through the real velmosrv and a real velmo
// agent: every control stays on its form and shows on the page, and the page
// carries the handler's function that its button calls. Then forms and
// controls that outlive their run, through velmo's own end.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/webfront/testing/http_client.h"
#include "shell/served_front_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Every kind of control the server shows, each made in a function and held
// by nothing but the function's own variable, which ends with it.
constexpr char kLocalsForm[] =
    "f = new Form()\n"
    "f.title = \"Locals\"\n"
    "AddControls(f)\n"
    "f.open()\n"
    "function AddControls(form) {\n"
    "  c = new TextArea(form, \"notes\")\n"
    "  c = new Text(form, \"entry\")\n"
    "  c.top = 12\n"
    "  c = new Select(form, \"choice\")\n"
    "  c.top = 14\n"
    "  c = new CheckBox(form, \"gift\")\n"
    "  c.top = 16\n"
    "  c = new Radio(form, \"rbOne\")\n"
    "  c.top = 18\n"
    "  c = new Button(form, \"press\")\n"
    "  c.top = 20\n"
    "  c.text = \"Press\"\n"
    "  c = new Reset(form, \"undo\")\n"
    "  c.top = 22\n"
    "  c = new Password(form, \"pw\")\n"
    "  c.top = 24\n"
    "  c = new Hidden(form, \"id\")\n"
    "  c = new HTML(form, \"label\")\n"
    "  c.top = 26\n"
    "  c.text = \"Local label\"\n"
    "}\n";

// A button whose onClick runs in the browser: the page must carry it.
constexpr char kClicksForm[] =
    "class Clicks extends Form(\"clicks\") {\n"
    "  this.title = \"Clicks\"\n"
    "  this.go = new Button(this, \"go\")\n"
    "  this.go.text = \"Go\"\n"
    "  this.go.onClick = class::Go_onClick\n"
    "  function Go_onClick() {\n"
    "    this.text = \"Pressed\"\n"
    "  }\n"
    "  function Unused() {\n"
    "    return 1\n"
    "  }\n"
    "}\n"
    "f = new Clicks()\n"
    "f.open()\n";

class ServedControlsTest : public ServedFrontTest {
 protected:
  void SetUp() override {
    temp_.write("app/locals.jfm", kLocalsForm);
    temp_.write("app/clicks.jfm", kClicksForm);
    StartFront(1, 7);
  }
};

TEST_F(ServedControlsTest, ControlsHeldOnlyByLocalsShowOnThePage) {
  const HttpResult page = client_.Get(Url("/velmosrv.vqx?locals.jfm"));
  ASSERT_EQ(page.status, 200) << page.body << Log();
  ASSERT_TRUE(Shows(page.body, "<title>Locals</title>")) << page.body;
  for (const char *element :
       {"<TEXTAREA wrap=logical name=\"notes\"", " name=\"entry\"", "<select name=\"choice\"", "name=\"gift\"",
        "value=\"rbOne\"", "value=\"Press\"", "<input type=\"reset\" name=\"undo\"", "type=\"password\"",
        "<input type=\"hidden\" name=\"id\"", "Local label"})
    EXPECT_TRUE(Shows(page.body, element)) << element << " missing from\n" << page.body;
}

TEST_F(ServedControlsTest, APageCarriesTheFunctionItsButtonCalls) {
  const HttpResult page = client_.Get(Url("/velmosrv.vqx?clicks.jfm"));
  ASSERT_EQ(page.status, 200) << page.body << Log();
  EXPECT_TRUE(Shows(page.body, "onClick=\"this.Go_onClick()\"")) << page.body;
  const size_t function = page.body.find("function Go_onClick()");
  ASSERT_NE(function, std::string::npos) << page.body;
  EXPECT_NE(page.body.find("this.text = \"Pressed\"", function), std::string::npos) << page.body;
  // Only what the page calls: a method no event names stays on the server.
  EXPECT_FALSE(Shows(page.body, "function Unused()")) << page.body;
}

// A form and its control that outlive the run that made them, filed in
// _sys by a program or held in variables of the start-up command: velmo
// ends them before it frees what their ends still ask of.
TEST(RunTimeEndTest, ObjectsThatOutliveTheirRunEndBeforeTheirClasses) {
  struct Case {
    const char *settings;
    const char *program;
  };
  const Case cases[] = {
      {"", "f = new Form()\r\nt = new TextArea(f, \"notes\")\r\n_sys.held = t\r\n_sys.form = f\r\n"
           "? \"kept\", _sys.held.name\r\n"},
      // The control is held by its variable alone, made before the form's.
      {"[CommandSettings]\nCOMMAND=t = 0; f = new Form(); t = new TextArea(f, \"notes\"); f.notes = null; "
       "? \"kept\", t.name\n",
       nullptr},
  };
  for (const Case &c : cases) {
    TempDir temp;
    temp.write("VELMO.INI", c.settings);
    if (c.program) temp.write("keep.js", c.program);
    const std::string command = "cd '" + temp.path() + "' && " + VELMO_PATH + " --no-display -C" + temp.path() +
                                (c.program ? " keep.js" : "") + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, count);
    const int status = pclose(pipe);
    EXPECT_NE(output.find("kept notes"), std::string::npos) << command << "\n" << output;
    EXPECT_EQ(status, 0) << command << "\n" << output;
  }
}

}  // namespace
