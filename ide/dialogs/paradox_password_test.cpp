// The Paradox password prompt as the data layer asks it when a table shut
// by a password is opened: OK waits for a text, a cancelled prompt or a
// wrong password leaves the engine's refusal, the right one opens the table.
#include "ide/dialogs/paradox_password.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/login_sources.h"
#include "data/engine/table_names.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/database_layer_services.h"
#include "foundation/foundation_test_support.h"
#include "ide/dialogs/database_dialogs.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class ParadoxPasswordTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    InstallDatabaseDialogs();
  }
  void TearDown() override {
    SetParadoxPasswordPrompt(nullptr);
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
    StopTestDatabaseLayer(previous_);
    session_.Pump();
    ValueRuntimeTest::TearDown();
  }
  uint16_t OpenVault() {
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName("vault.db", request, kKoralFileType, 0, kChooseTableTitle));
    SelectWorkArea(0);
    const uint16_t result = OpenTableInArea(request, 0, 0, -1, false);
    PendingRuntimeError() = {};
    return result;
  }

  TempDir temp_;
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(ParadoxPasswordTest, ThePromptOpensATableOnlyWithItsPassword) {
  ASSERT_EQ(MakePasswordParadoxTable(CurrentContext().databases[0]->handle, "vault", "Vault-9"), 0);
  struct Case {
    const char *what;
    const char *typed;  // null: cancelled
    uint16_t result;
  } cases[] = {
      {"cancelled", nullptr, kEngPasswordRequired},
      {"another case", "VAULT-9", kEngPasswordRequired},
      {"the password", "Vault-9", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bool asked = false;
    // Input given in a driver is taken when the driver returns: what it
    // did is looked at by the next one.
    session_.OnModal([&](HWND modal) {
      asked = true;
      char caption[64] = {};
      GetWindowTextA(modal, caption, sizeof caption);
      EXPECT_STREQ(caption, "vault.db - Table Password");
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, IDOK))) << "OK waits for a password";
      session_.Type(c.typed ? c.typed : "x");
      session_.OnModal([&](HWND typed) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(typed, IDOK)));
        if (c.typed) {
          session_.Key(VK_RETURN);
          return;
        }
        session_.Key(VK_BACK);
        session_.OnModal([&](HWND emptied) {
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(emptied, IDOK))) << "and is off again when the edit is emptied";
          session_.Key(VK_ESCAPE);
        });
      });
    });
    EXPECT_EQ(OpenVault(), c.result);
    EXPECT_TRUE(asked);
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
  }
}

}  // namespace
