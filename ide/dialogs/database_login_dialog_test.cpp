// The database login dialog against the tests' private PostgreSQL cluster,
// as the data layer asks it when an alias needs a login: the user edit
// shows the configured user, a wrong password keeps the dialog open with
// the server's error, the right one opens the database, and a cancelled
// login opens nothing.
#include "ide/dialogs/database_login_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "data/engine/testing/database_layer_run.h"
#include "data/engine/work_area_context.h"
#include "data/engine/database_login.h"
#include "foundation/database_layer_services.h"
#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "ide/dialogs/database_dialogs.h"
#include "platform/engine/tests/pg_cluster.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Drives the login dialog from the data layer's side: SetUp describes a SHOP alias in a scratch
// configuration, starts the layer and installs the prompts, and OpenDatabaseByName then brings the
// dialog up. Each test queues its OnModal callback before that call, because the call does not
// return until the dialog has ended. A recording presenter stands in for the error box, so the
// tests can check how often it was shown and with what text.
class DatabaseLoginTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    PgCluster &cluster = PgCluster::Get();
    // Without a cluster the tests are skipped, but one that is there and failed to start counts as
    // a failure.
    if (!cluster.missing().empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.missing();
    ASSERT_EQ(cluster.failure(), "");
    // The alias has a user name but no password, so opening it has to ask, with "postgres" already
    // in the user edit.
    temp_.write("velmora-engine.cfg", "[DATABASES\\SHOP\\INFO]\nTYPE=PGSQL\nCONNINFO=host=" + cluster.socketDirectory() +
                                          " dbname=postgres\n[DATABASES\\SHOP\\DB OPEN]\nUSER NAME=postgres\n");
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    previousPresenter_ = SetErrorPresenter(&presenter_);
    InstallDatabaseDialogs();
  }
  void TearDown() override {
    // When SetUp stopped at the cluster checks, previous_ is still null and the base SetUp has not
    // run, so there is nothing to undo.
    if (!previous_) return;
    SetDatabaseLoginPrompt(nullptr);
    SetErrorPresenter(previousPresenter_);
    StopTestDatabaseLayer(previous_);
    session_.Pump();
    ValueRuntimeTest::TearDown();
  }

  TempDir temp_;
  // Must stay below temp_: members are built in the order they are declared, and this one takes
  // that folder's path.
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  RecordingPresenter presenter_;
  IDatabaseLayerServices *previous_ = nullptr;
  IErrorPresenter *previousPresenter_ = nullptr;
};

TEST_F(DatabaseLoginTest, AWrongPasswordKeepsTheDialogOpenUntilTheRightOne) {
  session_.OnModal([&](HWND modal) {
    char text[64] = {};
    GetDlgItemTextA(modal, COpenDatabase::kUserEdit, text, sizeof text);
    EXPECT_STREQ(text, "postgres") << "the configured user";
    GetDlgItemTextA(modal, COpenDatabase::kDatabaseLabel, text, sizeof text);
    EXPECT_STREQ(text, "shop");
    SetFocus(GetDlgItem(modal, COpenDatabase::kPasswordEdit));
    session_.Type("not-the-password");
    session_.Key(VK_RETURN);
    // The keys given above are taken only after this callback returns, so a second one, queued
    // here, looks at what they did and types the right password.
    session_.OnModal([&](HWND again) {
      EXPECT_EQ(presenter_.boxes, 1);
      EXPECT_NE(presenter_.boxText.find("password"), std::string::npos) << "the server's own text: " << presenter_.boxText;
      EXPECT_EQ(presenter_.boxText.find("not-the-password"), std::string::npos) << "never the password";
      EXPECT_TRUE(IsWindowVisible(again)) << "the dialog stays for another try";
      session_.Type(PgCluster::kPassword);
      session_.Key(VK_RETURN);
    });
  });
  SessionDatabase *shop = OpenDatabaseByName("shop", "", {}, 0);
  ASSERT_NE(shop, nullptr);
  EXPECT_NE(shop->handle, 0u);
}

TEST_F(DatabaseLoginTest, ACancelledLoginOpensNothing) {
  // Escape ends the dialog with IDCANCEL, so RunDatabaseLogin returns false without calling the
  // login callback.
  session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
  EXPECT_EQ(OpenDatabaseByName("shop", "", {}, 0), nullptr);
  // OnOK never ran, so no engine error was reported: giving up is not shown as a failure.
  EXPECT_EQ(presenter_.boxes, 0);
}

}  // namespace
