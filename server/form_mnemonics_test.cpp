// Alt and a letter on an open form, typed through the real input path: the
// button whose caption marks the letter is pressed wherever it lies in the
// list, a check box is toggled and focused, and a letter nobody marks
// changes nothing. The focus the form's own window receives goes on to its
// current control.
#include <gtest/gtest.h>

#include <string>

#include "forms/panel_object.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

class FormMnemonics : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    Run("seen = \"\"; f = new Form(); f.MDI = false; f.width = 30; f.height = 10");
    form = GetFormWindowAt(FormWindowCount() - 1);
    Run("s = new Button(f, \"save\"); s.text = \"&Save\"; s.left = 2; s.top = 1");
    Run("s.onClick = {|| seen = seen + \"s\"}");
    Run("c = new CheckBox(f, \"paid\"); c.text = \"&Paid\"; c.left = 2; c.top = 3");
    Run("q = new Button(f, \"quit\"); q.text = \"Quit\"; q.left = 2; q.top = 5");
    Run("q.onClick = {|| seen = seen + \"q\"}");
    Run("f.open()");
    session.Pump();
  }
};

TEST_F(FormMnemonics, AltAndALetterPressesTheControlThatMarksIt) {
  ASSERT_TRUE(form->HasWindow());
  struct Case {
    const char *name;
    int32_t focusFirst;
    BYTE key;
    const char *seen;
    int32_t focusAfter;
    const char *paid;
  };
  const Case cases[] = {
      {"the button before the current control", 2, 'S', "s|\n", 2, "false\n"},
      {"the check box toggles and takes the focus", 0, 'P', "|\n", 1, "true\n"},
      {"again: back off", 0, 'P', "|\n", 1, "false\n"},
      {"a letter nobody marks", 1, 'Z', "|\n", 1, "false\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Run("seen = \"\"");
    SetFocus(form->GetControl(c.focusFirst)->Window());
    session.Pump();
    session.Key(c.key, {VK_MENU});
    EXPECT_EQ(Seen(), c.seen);
    EXPECT_EQ(Focused(), c.focusAfter);
    EXPECT_EQ(SendMessageA(form->GetControl(1)->Window(), BM_GETCHECK, 0, 0) == BST_CHECKED ? "true\n" : "false\n",
              std::string(c.paid));
  }
}

TEST_F(FormMnemonics, FocusGivenToTheFormGoesToItsCurrentControl) {
  ASSERT_TRUE(form->HasWindow());
  for (int32_t current : {2, 1, 0}) {
    SCOPED_TRACE(current);
    SetFocus(form->GetControl(current)->Window());
    session.Pump();
    SetFocus(form->m_hWnd);
    session.Pump();
    EXPECT_EQ(Focused(), current);
  }
  // A disabled current control keeps the focus on the form.
  SetFocus(form->GetControl(2)->Window());
  session.Pump();
  EnableWindow(form->GetControl(2)->Window(), FALSE);
  SetFocus(form->m_hWnd);
  session.Pump();
  EXPECT_EQ(GetFocus(), form->m_hWnd);
}

}  // namespace
