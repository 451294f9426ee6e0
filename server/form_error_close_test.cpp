// A run ended from the error dialog takes along the form whose own code
// failed, when it was never opened; a control's failing code, or an error
// the user ignores, leaves the form standing.
#include <gtest/gtest.h>

#include <string>

#include "foundation/runtime_host.h"
#include "reports/table_script_fixture.h"
#include "server/form_error_close.h"
#include "server/server_install.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// The shell's answer to the error dialog's request.
class FormClosingHost : public ScriptTestHost {
 public:
  void CloseFormOfThis() override { closed += CloseFormOfThisAfterError(); }
  int closed = 0;
};

class FormErrorCloseTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    previous_ = SetRuntimeHost(&closingHost);
  }
  void TearDown() override {
    Run("g = null; c = null");
    SetRuntimeHost(previous_);
    TableScriptTest::TearDown();
  }

  FormClosingHost closingHost;

 private:
  IRuntimeHost *previous_ = nullptr;
};

TEST_F(FormErrorCloseTest, TheFormWhoseCodeFailedGoesWithTheEndedRun) {
  struct Case {
    const char *name;
    const char *failing;  // the object whose method fails
    int answer;           // to the error dialog
    int closed;
    const char *titleAfter;
  } cases[] = {
      {"the form's own method, run ended", "g", IDCANCEL, 1, nullptr},
      {"the form's own method, error ignored", "g", IDIGNORE, 0, "Form\n"},
      {"a control's method, run ended", "c", IDCANCEL, 0, "Form\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    closingHost.closed = 0;
    presenter.AwaitDialog(c.answer);
    const std::string program = std::string("g = new Form(); g.title = \"Form\"; c = new Text(g);\n") + c.failing +
                                ".fail = failing; " + c.failing + ".fail();\nfunction failing() { x = nosuchname; }\n";
    // The variables outlive the program that sets them.
    Run("g = null; c = null");
    RunProgram(program);
    EXPECT_EQ(closingHost.closed, c.closed);
    if (c.titleAfter)
      EXPECT_EQ(Run("? g.title"), c.titleAfter);
    else
      EXPECT_EQ(Run("try { ? g.title } catch (Exception e) { ? e.code }"), "       281\n");
    Run("g = null; c = null");
  }
  // Without code running, `this` holds nothing to close.
  EXPECT_EQ(CloseFormOfThisAfterError(), 0);
}

}  // namespace
