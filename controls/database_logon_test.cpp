// The logon to the security database over the real engine library: the user
// logon dialog typed into under a modal driver (refusals, three failures, a
// logon that becomes the session's, its pinned picture), and the start-up
// check of a security database that cannot be opened, asked and not asked.
#include "controls/database_logon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/engine/database_layer.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_object.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/database_layer_services.h"
#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "platform/engine/include/corda/properties.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Records the boxes and, before answering one, does what the test set.
class HookedPresenter : public RecordingPresenter {
 public:
  int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                 const std::string &helpFile, DWORD helpContext) override {
    if (onBox) onBox();
    return RecordingPresenter::MessageBox(owner, text, caption, style, helpFile, helpContext);
  }
  std::function<void()> onBox;
};

class DatabaseLogonTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previousServices_ = StartTestDatabaseLayer();
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    systemPath_ = WindowsName(temp_ / "DBSYSTEM.DB");
    previousPresenter_ = SetErrorPresenter(&presenter_);
  }
  void TearDown() override {
    SetErrorPresenter(previousPresenter_);
    SetDbSystemPath("");
    StopTestDatabaseLayer(previousServices_);
    ValueRuntimeTest::TearDown();
  }

  // The current session's logon user, "" when nobody is logged on.
  std::string SessionUser() { return GetSessionLogonText(CurrentContext(), kPropSessionLogonUser); }

  // Runs the steps one modal pass each: the input a step gives is taken by
  // the dialog before the next step looks at the result.
  void Drive(std::vector<std::function<void(HWND)>> steps) {
    steps_ = std::move(steps);
    QueueStep(0);
  }
  void QueueStep(size_t i) {
    session_.OnModal([this, i](HWND modal) {
      if (i + 1 < steps_.size()) QueueStep(i + 1);
      steps_[i](modal);
    });
  }
  // Puts one logon into the edits and presses OK.
  void EnterLogon(HWND dialog, const char *group, const char *user, const char *password) {
    SetDlgItemTextA(dialog, CUserLogonDialog::kGroupEdit, group);
    SetDlgItemTextA(dialog, CUserLogonDialog::kUserEdit, user);
    SetDlgItemTextA(dialog, CUserLogonDialog::kPasswordEdit, password);
    session_.Key(VK_RETURN);
  }

  TempDir temp_;
  std::string systemPath_;
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  HookedPresenter presenter_;
  IDatabaseLayerServices *previousServices_ = nullptr;
  IErrorPresenter *previousPresenter_ = nullptr;
  std::vector<std::function<void(HWND)>> steps_;
};

TEST_F(DatabaseLogonTest, TheDialogRefusesMissingTextsAndMakesAVerifiedLogonTheSessions) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath_));
  SetDbSystemPath(systemPath_);
  CDbSystem *system = NewDbSystem();
  CUserLogonDialog dialog(*system);
  struct Case {
    const char *group, *user, *password;
    const char *box;  // the error box's text
    int focus;        // the edit that has the focus after it
  } cases[] = {
      {"", "ANNA", "ANNA-PASS-1", "Please enter your group name.", CUserLogonDialog::kGroupEdit},
      {"SALES", "", "ANNA-PASS-1", "Please enter your user name.", CUserLogonDialog::kUserEdit},
      {"SALES", "ANNA", "", "Please enter your password.", CUserLogonDialog::kPasswordEdit},
      {"SALES", "ANNA", "WRONG", "The group name, user name and password do not form a logon.",
       CUserLogonDialog::kPasswordEdit},
  };
  std::vector<std::function<void(HWND)>> steps;
  for (size_t i = 0; i <= std::size(cases); ++i) {
    steps.push_back([&, i](HWND modal) {
      if (i == 0) {
        char caption[64];
        GetWindowTextA(modal, caption, sizeof caption);
        EXPECT_STREQ(caption, "Security Logon");
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), CUserLogonDialog::kGroupEdit);
      } else {
        const Case &before = cases[i - 1];
        EXPECT_EQ(presenter_.boxText, before.box);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), before.focus) << before.box;
        EXPECT_TRUE(IsWindowVisible(modal)) << "the dialog stays open";
      }
      presenter_.boxText.clear();
      if (i < std::size(cases)) {
        EnterLogon(modal, cases[i].group, cases[i].user, cases[i].password);
        return;
      }
      // Names typed in lower case come out as the security database keeps
      // them, upper case; a password keeps its case.
      for (int id : {CUserLogonDialog::kGroupEdit, CUserLogonDialog::kUserEdit, CUserLogonDialog::kPasswordEdit})
        SetDlgItemTextA(modal, id, "");
      SetFocus(GetDlgItem(modal, CUserLogonDialog::kGroupEdit));
      session_.Type("sales");
      session_.Key(VK_TAB);
      session_.Type("anna");
      session_.Key(VK_TAB);
      session_.Type("ANNA-PASS-1");
      session_.Key(VK_RETURN);
    });
  }
  Drive(std::move(steps));
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  EXPECT_EQ(presenter_.boxText, "") << "the last logon is refused nothing";
  EXPECT_EQ(SessionUser(), "ANNA");
  EXPECT_GT(GetSessionAccessLevel(CurrentContext()), 0) << "the logon verified and holds";
  system->ClearSessionLogon();
  system->Release();
  session_.Pump();
}

TEST_F(DatabaseLogonTest, TheThirdFailedLogonCancelsTheDialogAndLeavesNoLogon) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath_));
  SetDbSystemPath(systemPath_);
  CDbSystem *system = NewDbSystem();
  CUserLogonDialog dialog(*system);
  // Another user's password is no better than a wrong one, nor the right
  // one in another case.
  const char *passwords[] = {"BOB-PASS-2", "ANNA-PASS-1", "bob-pass-1"};
  std::vector<std::function<void(HWND)>> steps;
  for (size_t i = 0; i < std::size(passwords); ++i) {
    steps.push_back([&, i](HWND modal) {
      EXPECT_EQ(presenter_.boxes, static_cast<int>(i));
      EXPECT_TRUE(IsWindowVisible(modal));
      EnterLogon(modal, "SALES", "BOB", passwords[i]);
    });
  }
  Drive(std::move(steps));
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_EQ(presenter_.boxes, 3);
  EXPECT_EQ(SessionUser(), "");
  system->Release();
  session_.Pump();
}

TEST_F(DatabaseLogonTest, TheLogonDialogLooksAsPinned) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath_));
  SetDbSystemPath(systemPath_);
  CDbSystem *system = NewDbSystem();
  CUserLogonDialog dialog(*system);
  Drive({[&](HWND) {
           session_.Type("sales");
           session_.Key(VK_TAB);
           session_.Type("anna");
           session_.Key(VK_TAB);
           session_.Type("secret");
         },
         [&](HWND modal) {
           session_.Pump();
           ExpectGolden(*CaptureWindow(modal), "controls/testdata/logon_dialog.png", {48, 0.005});
           session_.Key(VK_ESCAPE);
         }});
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  system->Release();
  session_.Pump();
}

// A security database that cannot be opened: asked, No ends the start-up
// and Yes tries again (here with the file made right meanwhile); not asked,
// the log says why protected tables stay closed and the start-up goes on.
TEST_F(DatabaseLogonTest, TheStartUpCheckRetriesAnUnreadableSecurityDatabaseOnlyWhenItCanAsk) {
  EXPECT_TRUE(CheckDatabaseSystem(nullptr, true)) << "no security database: nothing to check";
  EXPECT_EQ(presenter_.boxes, 0);

  temp_.write("DBSYSTEM.DB", "not a security database");
  SetDbSystemPath(systemPath_);
  presenter_.boxAnswer = IDNO;
  EXPECT_FALSE(CheckDatabaseSystem(nullptr, true));
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_EQ(presenter_.boxText, "The security database cannot be opened. Try again?");
  EXPECT_EQ(presenter_.boxStyle & MB_DEFMASK, MB_DEFBUTTON1) << "Yes is the default";

  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(CheckDatabaseSystem(nullptr, false));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("cannot be opened: the tables it protects stay closed"), std::string::npos) << log;
  EXPECT_EQ(presenter_.boxes, 1) << "nothing is asked";

  // Yes tries again: the file is a security database by then.
  presenter_.boxAnswer = IDYES;
  presenter_.onBox = [&] {
    std::remove((temp_ / "DBSYSTEM.DB").c_str());
    ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath_));
  };
  presenter_.boxes = 0;
  EXPECT_TRUE(CheckDatabaseSystem(nullptr, true));
  EXPECT_EQ(presenter_.boxes, 1);
  presenter_.onBox = nullptr;
  EXPECT_TRUE(CheckDatabaseSystem(nullptr, true));
  EXPECT_EQ(presenter_.boxes, 1) << "a readable security database asks nothing";
}

// With "logon required" set, the start-up asks for a logon: three wrong ones
// end it, a right one makes the logon the session's.
TEST_F(DatabaseLogonTest, TheStartUpAsksForALogonWhenTheSecurityDatabaseRequiresOne) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath_));
  SetDbSystemPath(systemPath_);
  CDbSystem *admin = NewDbSystem();
  ASSERT_TRUE(admin->OpenAsAdministrator("ADMIN-PASS-1"));
  ASSERT_TRUE(admin->SetLogonRequired(1));
  admin->Release();
  auto wrong = [&](HWND modal) { EnterLogon(modal, "SALES", "BOB", "nope"); };
  Drive({wrong, wrong, wrong});
  EXPECT_FALSE(CheckDatabaseSystem(nullptr, true));
  EXPECT_EQ(presenter_.boxes, 3);
  EXPECT_EQ(SessionUser(), "");
  session_.Pump();

  Drive({wrong, [&](HWND modal) { EnterLogon(modal, "sales", "bob", "BOB-PASS-1"); }});
  EXPECT_TRUE(CheckDatabaseSystem(nullptr, true));
  EXPECT_EQ(SessionUser(), "BOB");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(CheckDatabaseSystem(nullptr, false)) << "without anyone to ask the start-up goes on";
  ::testing::internal::GetCapturedStderr();
  CDbSystem *system = NewDbSystem();
  system->ClearSessionLogon();
  system->Release();
  session_.Pump();
}

// The engine asks for a logon when a protected table is opened without one:
// the dialog in answer mode hands on what the user typed, unchecked, and
// the engine's own check decides whether the table opens.
TEST_F(DatabaseLogonTest, AnEngineLogonRequestHandsOnWhatTheUserTyped) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath_));
  SetDbSystemPath(systemPath_);
  SetDbfLogonDialog(&AnswerEngineLogonRequest);
  struct Case {
    const char *what;
    const char *password;  // null: the user cancels
    uint16_t result;
    const char *sessionUser;  // null: not looked at
  } cases[] = {
      {"cancelled", nullptr, 0x2907, ""},
      {"a wrong password", "WRONG", 0x2907, nullptr},
      {"the right logon", "ANNA-PASS-1", 0, "ANNA"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CDbSystem *system = NewDbSystem();
    system->ClearSessionLogon();
    system->Release();
    Drive({[&](HWND modal) {
      if (c.password)
        EnterLogon(modal, "SALES", "ANNA", c.password);
      else
        session_.Key(VK_ESCAPE);
    }});
    TableRequest request;
    ASSERT_TRUE(ParseTableOpenName("staff", request, kKoralFileType, 0, kChooseTableTitle));
    EXPECT_EQ(OpenTableInArea(request, 0, 0, -1, false), c.result);
    EXPECT_EQ(presenter_.boxes, 0) << "the dialog itself checks nothing";
    if (c.sessionUser) {
      EXPECT_EQ(SessionUser(), c.sessionUser);
    }
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
  }
  SetDbfLogonDialog(nullptr);
  CDbSystem *system = NewDbSystem();
  system->ClearSessionLogon();
  system->Release();
  session_.Pump();
}

}  // namespace
