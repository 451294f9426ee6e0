// The Paradox password prompt as the data layer asks it when a table shut
// by a password is opened: OK waits for a text, a cancelled prompt or a
// wrong password leaves the engine's refusal, the right one opens the table.
// The table-security dialog sets a password typed twice the same (a retype
// in another case is refused) and removes it again.
#include "ide/dialogs/paradox_password.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
#include "data/access/database_object.h"
#include "ide/dialogs/database_dialogs.h"
#include "ide/dialogs/paradox_security_dialog.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "foundation/error_presenter.h"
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
    previousPresenter_ = SetErrorPresenter(&presenter_);
  }
  void TearDown() override {
    SetErrorPresenter(previousPresenter_);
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
  RecordingPresenter presenter_;
  IErrorPresenter *previousPresenter_ = nullptr;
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

// Through the table-security dialog: the table's own password is asked
// first; a new one typed twice in another case is refused (33581), then
// set, after which a session without it is refused the table until the
// prompt gives it; removed, the table opens without a prompt.
TEST_F(ParadoxPasswordTest, TheSecurityDialogSetsAndRemovesATablesPassword) {
  ASSERT_EQ(MakePasswordParadoxTable(CurrentContext().databases[0]->handle, "vault", "Old-1"), 0);
  ISupports *database = NewSessionDefaultDatabase(0);
  auto replace = [&](HWND modal, int id, const char *text) {
    session_.Click(GetDlgItem(modal, id), {4, 4});
    session_.Key(VK_HOME);
    session_.Key(VK_END, {VK_SHIFT});
    session_.Type(text);
  };
  std::vector<std::function<void(HWND)>> steps = {
      [&](HWND modal) {
        EXPECT_EQ(SendDlgItemMessageA(modal, CParadoxSecurityDialog::kTables, LB_GETCOUNT, 0, 0), 1);
        session_.Click(GetDlgItem(modal, CParadoxSecurityDialog::kPasswordButton), {4, 4});
      },
      [&](HWND) {  // the prompt for the password the table has
        session_.Type("Old-1");
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(modal, CSetPdoxPasswordDialog::kRemove)));
        replace(modal, CSetPdoxPasswordDialog::kPassword, "Vault-9");
        replace(modal, CSetPdoxPasswordDialog::kRetyped, "VAULT-9");
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_EQ(presenter_.boxText, "The two passwords are not the same.");
        replace(modal, CSetPdoxPasswordDialog::kRetyped, "Vault-9");
        session_.Key(VK_RETURN);
      },
      [&](HWND) { session_.Key(VK_ESCAPE); },
  };
  size_t next = 0;
  std::function<void()> queue = [&] {
    session_.OnModal([&](HWND modal) {
      const size_t i = next++;
      if (next < steps.size()) queue();
      steps[i](modal);
    });
  };
  queue();
  {
    CParadoxSecurityDialog dialog(database, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(next, steps.size());
  database->Release();

  // A session without the new password: the prompt asks for it.
  StopTestDatabaseLayer(previous_);
  previous_ = StartTestDatabaseLayer();
  SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  session_.OnModal([&](HWND) {
    session_.Type("Old-1");
    session_.Key(VK_RETURN);
  });
  EXPECT_EQ(OpenVault(), kEngPasswordRequired) << "the old password opens it no more";
  session_.OnModal([&](HWND) {
    session_.Type("Vault-9");
    session_.Key(VK_RETURN);
  });
  EXPECT_EQ(OpenVault(), 0);
  ReleaseAreaDriver(0);

  // Removed: a session without any password opens it unasked.
  steps = {[&](HWND modal) { session_.Click(GetDlgItem(modal, CParadoxSecurityDialog::kPasswordButton), {4, 4}); },
           [&](HWND modal) { session_.Click(GetDlgItem(modal, CSetPdoxPasswordDialog::kRemove), {4, 4}); },
           [&](HWND) { session_.Key(VK_ESCAPE); }};
  next = 0;
  queue();
  database = NewSessionDefaultDatabase(0);
  {
    CParadoxSecurityDialog dialog(database, nullptr);
    dialog.DoModal();
  }
  EXPECT_EQ(next, steps.size());
  database->Release();
  StopTestDatabaseLayer(previous_);
  previous_ = StartTestDatabaseLayer();
  SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  EXPECT_EQ(OpenVault(), 0) << "no password, no prompt";
}

}  // namespace
