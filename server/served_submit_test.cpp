// A served form of real controls submitted as a browser submits it: the
// page its controls file, then the posted entries it gets back, the radio
// group's choice moving with the change event of the old choice, and the
// pressed button or the form answering the submit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/html_filing.h"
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

// Submits posted entries to forms of real controls and checks both the printed output of the event
// handlers and the values left in the controls. Each test builds its own form by script, opens it
// and finds it as the first form window. One follows two ordinary submits in a row, the other a
// form that disappears during its submit. SetUp and TearDown bracket this by swapping the
// program-wide writer and server mode.
extern const bool buttonClassRegistered;
extern const bool checkBoxClassRegistered;
extern const bool radioClassRegistered;
extern const bool textAreaClassRegistered;

namespace {

class ServedSubmitTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    // Reading the flags also refers to the modules that define them, so the linker has a reason to
    // keep the control classes the scripts create.
    ASSERT_TRUE(buttonClassRegistered && checkBoxClassRegistered && radioClassRegistered && textAreaClassRegistered);
    InstallFormServices();
    previousMode_ = GetServerModeValue();
    SetServerModeValue(0);
    // Installing the services sets a writer too, so the test's own must come second.
    SetHtmlWriter(&writer_);
  }
  void TearDown() override {
    // The form may already be closed and released by a test's own handler, so an exception from
    // this close is swallowed and the clean-up goes on.
    Run("try { f.close() } catch (Exception e) { }");
    Run("f = null; cbOK = null; rbSmall = null; rbLarge = null; notes = null; ok = null");
    SetHtmlWriter(nullptr);
    SetServerModeValue(previousMode_);
    ScriptRuntimeTest::TearDown();
  }


  ServingWriter writer_;

 private:
  int previousMode_ = -1;
};

// rbSmall is chosen before its onChange is assigned, so the handler can only report a later
// change.
TEST_F(ServedSubmitTest, PostedEntriesChangeTheControlsAndFireTheSubmit) {
  for (const char *line : {"f = new Form()", "cbOK = new CheckBox(f, \"cbOK\")", "cbOK.checked = true",
                           "rbSmall = new Radio(f, \"rbSmall\")", "rbLarge = new Radio(f, \"rbLarge\")",
                           "rbSmall.value = true", "notes = new TextArea(f, \"notes\")", "ok = new Button(f, \"ok\")",
                           "ok.text = \" OK\"", "rbSmall.onChange = {; ? \"small changed\"}",
                           "ok.onServerClick = {; ? \"clicked\"}", "f.onServerSubmit = {; ? \"submitted\"}",
                           "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  const std::string page = ShownControlsPageBody(*form);
  for (const char *fragment :
       {"<input type = \"checkbox\" name=\"cbOK\"checked>", "value=\"rbSmall\"checked>", "value=\"rbLarge\">",
        "<TEXTAREA wrap=logical name=\"notes\"", "<input type=\"submit\" name=\"pushbutton\" value=\" OK\">"})
    EXPECT_NE(page.find(fragment), std::string::npos) << fragment << " in\n" << page;
  // Drops whatever was printed so far, leaving only the submit's own output for the comparison.
  TakeOutput();
  // No cbOK entry unticks the box, and Radio1 is the group name of radios given no groupName. In
  // notes, the entity ended by a space becomes a bare ampersand and the space goes with it, giving
  // a&b.
  SubmitPostedData(*form, {"session.FormHandle=1", "Radio1=rbLarge", "notes=a&amp b"}, "");
  EXPECT_EQ(TakeOutput(), "small changed\nsubmitted\n");
  EXPECT_EQ(Run("? cbOK.checked, rbSmall.value, rbLarge.value, notes.value"), "false false true a&b\n");
  TakeOutput();
  // rbLarge is already the choice, so no change event fires. The name "ok" finds the button with
  // text " OK", whose click replaces the form's submit event. The entity ended by a semicolon is
  // stored as it came.
  SubmitPostedData(*form, {"session.FormHandle=1", "cbOK=on", "Radio1=rbLarge", "notes=a&amp;b"}, "ok");
  EXPECT_EQ(TakeOutput(), "clicked\n");
  EXPECT_EQ(Run("? cbOK.checked, rbSmall.value, rbLarge.value, notes.value"), "true false true a&amp;b\n");
}

// The post moves the choice to rbLarge, and rbSmall's onChange then closes and releases the form
// in the middle of the submit. The notes entry and the submit event must not reach it afterwards,
// so "released" is the whole output. The form pointer is not used again after the submit.
TEST_F(ServedSubmitTest, AChangeEventThatReleasesTheFormEndsTheSubmitCleanly) {
  for (const char *line : {"f = new Form()", "rbSmall = new Radio(f, \"rbSmall\")", "rbLarge = new Radio(f, \"rbLarge\")",
                           "notes = new TextArea(f, \"notes\")", "rbSmall.value = true",
                           "rbSmall.onChange = {; f.close(); f.release(); ? \"released\"}",
                           "f.onServerSubmit = {; ? \"submitted\"}", "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  CDefWind *form = GetFormWindowAt(0);
  ASSERT_NE(form, nullptr);
  TakeOutput();
  SubmitPostedData(*form, {"session.FormHandle=1", "Radio1=rbLarge", "notes=after"}, "");
  EXPECT_EQ(TakeOutput(), "released\n") << "a released form takes no submit";
}

}  // namespace
