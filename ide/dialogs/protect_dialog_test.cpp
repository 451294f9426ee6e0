// PROTECT played as an administrator would, over the real engine and the
// window layer's test session: keys typed and buttons clicked in each modal
// dialog in turn. The security database made on first use, users added,
// changed and deleted, a table protected with field rights, and what each
// user may then open; a protect the engine refuses; the password edits'
// pictures and that no file keeps a password or a record in the clear.
#include "ide/dialogs/protect_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/access/koral_table_rights.h"
#include "data/engine/database_layer.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/database_layer_services.h"
#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "ide/dialogs/protect_logon_dialog.h"
#include "ide/dialogs/table_security_dialog.h"
#include "ide/dialogs/user_dialog.h"
#include "platform/engine/include/corda/properties.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

std::string FileBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ItemText(HWND dialog, int id) {
  char text[128] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

std::vector<std::string> ListItems(HWND list, bool combo = false) {
  std::vector<std::string> items;
  const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, get = combo ? CB_GETLBTEXT : LB_GETTEXT;
  for (LRESULT i = 0, n = SendMessageA(list, count, 0, 0); i < n; ++i) {
    char text[128] = {};
    SendMessageA(list, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

class ProtectDialogTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previousServices_ = StartTestDatabaseLayer();
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    SetDbSystemPath(WindowsName(temp_ / "DBSYSTEM.DB"));
    previousPresenter_ = SetErrorPresenter(&presenter_);
  }
  void TearDown() override {
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
    LogOn(nullptr, nullptr, nullptr);
    SetErrorPresenter(previousPresenter_);
    SetDbSystemPath("");
    StopTestDatabaseLayer(previousServices_);
    session_.Pump();
    ValueRuntimeTest::TearDown();
  }

  // A level-5 table in the clear: NAME and SALARY.
  void WriteStaffTable(const char *name = "staff.dbf") {
    std::string staff = KoralTableBytes({{"NAME", 'C', 12, 0}, {"SALARY", 'N', 8, 0}},
                                        {{"Quentinella", "  734519"}, {"Zephyrine", "  100200"}});
    staff[29] = 1;  // a language driver: a level the engine can protect
    std::ofstream(temp_ / name, std::ios::binary) << staff;
  }

  // Whether the texts form a logon; nothing else changes.
  bool Verifies(const char *group, const char *user, const char *password) {
    CDbSystem *system = NewDbSystem();
    DbSystemUser logon{};
    std::strncpy(logon.group, group, sizeof logon.group - 1);
    std::strncpy(logon.user, user, sizeof logon.user - 1);
    std::strncpy(logon.password, password, sizeof logon.password - 1);
    const bool verified = system->CheckUserLogon(logon);
    system->Release();
    return verified;
  }
  // Makes the texts the session's logon when they verify (null: none);
  // answers whether they did.
  bool LogOn(const char *group, const char *user, const char *password) {
    CDbSystem *system = NewDbSystem();
    bool verified = false;
    if (!user) {
      system->ClearSessionLogon();
    } else {
      DbSystemUser logon{};
      std::strncpy(logon.group, group, sizeof logon.group - 1);
      std::strncpy(logon.user, user, sizeof logon.user - 1);
      std::strncpy(logon.password, password, sizeof logon.password - 1);
      verified = system->CheckUserLogon(logon);
      if (verified) system->SetSessionLogon(logon);
    }
    system->Release();
    return verified;
  }
  std::string SessionUser() { return GetSessionLogonText(CurrentContext(), kPropSessionLogonUser); }

  // The engine's result of opening staff in area 0, the table left open.
  uint16_t OpenStaff() {
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName("staff", request, kKoralFileType, 0, kChooseTableTitle));
    SelectWorkArea(0);
    const uint16_t result = OpenTableInArea(request, 0, 0, -1, false);
    PendingRuntimeError() = {};
    return result;
  }
  std::string FirstSalary() {
    auto &driver = GetAreaTableDriver(0);
    driver.GoToRecord(1, false);
    const CVar *salary = driver.FindFieldReference("SALARY");
    return salary ? driver.GetFieldRawText(*salary) : "(no field)";
  }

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
  void ClickItem(HWND dialog, int id) { session_.Click(GetDlgItem(dialog, id), {4, 4}); }
  // Replaces an edit's text by typing: a click into it, its text selected
  // with the keys, the new text typed over it. In a driver the input is
  // queued, so the clicks move the focus in turn.
  void TypeInto(HWND dialog, int id, const std::string &text) {
    ClickItem(dialog, id);
    session_.Key(VK_HOME);
    session_.Key(VK_END, {VK_SHIFT});
    session_.Type(text);
  }
  void ClickTab(HWND dialog, int tab) {
    HWND tabs = GetDlgItem(dialog, CProtectDialog::kTabs);
    RECT r{};
    SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
    session_.Click(tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // The user dialog's steps for a new user.
  std::function<void(HWND)> AddUser(const char *user, const char *group, const char *password, const char *level) {
    return [=, this](HWND modal) {
      TypeInto(modal, CUserDialog::kLevel, level);
      TypeInto(modal, CUserDialog::kUser, user);
      TypeInto(modal, CUserDialog::kGroup, group);
      TypeInto(modal, CUserDialog::kPassword, password);
      session_.Key(VK_RETURN);
    };
  }
  std::function<void(HWND)> Click(int id) {
    return [=, this](HWND modal) { ClickItem(modal, id); };
  }

  TempDir temp_;
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  RecordingPresenter presenter_;
  IDatabaseLayerServices *previousServices_ = nullptr;
  IErrorPresenter *previousPresenter_ = nullptr;
  std::vector<std::function<void(HWND)>> steps_;
};

// The first PROTECT of a folder: the administrator password typed twice
// makes the security database (a retype in another case is refused), three
// users are added and staff.dbf is protected for SALES, read level 5, with
// SALARY hidden at level 5. Each user then opens it as the rights say.
TEST_F(ProtectDialogTest, AFirstProtectMakesTheSecurityDatabaseAndProtectsATable) {
  WriteStaffTable();
  Drive({
      [&](HWND modal) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, IDOK))) << "OK waits for a password";
        session_.Type("Admin-1");
      },
      [&](HWND modal) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(modal, IDOK)));
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_EQ(ItemText(modal, CLogonToProtectDialog::kRequest),
                  "Type the new administrator password again to confirm it.");
        session_.Type("ADMIN-1");
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_EQ(presenter_.boxText, "The two passwords are not the same.");
        EXPECT_FALSE(std::filesystem::exists(temp_ / "DBSYSTEM.DB"));
        session_.Key(VK_RETURN);  // the first password is still there
      },
      [&](HWND modal) {
        session_.Type("Admin-1");
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_TRUE(std::filesystem::exists(temp_ / "DBSYSTEM.DB"));
        EXPECT_EQ(ListItems(GetDlgItem(modal, CProtectDialog::kUsers)).size(), 0u);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, CProtectDialog::kModifyUser)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, CProtectDialog::kDeleteUser)));
        ClickItem(modal, CProtectDialog::kNewUser);
      },
      AddUser("anna", "sales", "Anna-Pass", "1"),
      Click(CProtectDialog::kNewUser),
      AddUser("ben", "sales", "Ben-Pass", "5"),
      Click(CProtectDialog::kNewUser),
      // A level out of range is refused when the field is left.
      [&](HWND modal) {
        TypeInto(modal, CUserDialog::kLevel, "9");
        session_.Key(VK_TAB);
      },
      [&](HWND modal) {
        EXPECT_NE(presenter_.boxText.find('8'), std::string::npos) << presenter_.boxText;
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), CUserDialog::kLevel);
        AddUser("carl", "staff", "Carl-Pass", "1")(modal);
      },
      [&](HWND modal) {
        EXPECT_EQ(ListItems(GetDlgItem(modal, CProtectDialog::kUsers)),
                  (std::vector<std::string>{"ANNA\tSALES", "BEN\tSALES", "CARL\tSTAFF"}));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(modal, CProtectDialog::kModifyUser)));
        ClickTab(modal, CProtectDialog::kTablesPage);
      },
      [&](HWND modal) {
        EXPECT_EQ(ListItems(GetDlgItem(modal, CProtectDialog::kTables)), (std::vector<std::string>{"staff.dbf"}));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(modal, CProtectDialog::kTables)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(modal, CProtectDialog::kUsers)));
        ClickItem(modal, CProtectDialog::kRights);
      },
      [&](HWND modal) {
        EXPECT_EQ(ListItems(GetDlgItem(modal, CTableSecurityDialog::kGroup), true),
                  (std::vector<std::string>{"SALES", "STAFF"}))
            << "each group once";
        EXPECT_EQ(ListItems(GetDlgItem(modal, CTableSecurityDialog::kFields)),
                  (std::vector<std::string>{"NAME", "SALARY"}));
        EXPECT_EQ(ItemText(modal, CTableSecurityDialog::kRead), "8") << "a table not yet protected: everyone";
        TypeInto(modal, CTableSecurityDialog::kRead, "5");
        ClickItem(modal, CTableSecurityDialog::kFields);
        session_.Key(VK_DOWN);  // SALARY
        ClickItem(modal, CTableSecurityDialog::kFirstChoice + 3 * 4 + kFieldRightNone);
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_EQ(presenter_.boxes, 2) << presenter_.boxText;
        session_.Key(VK_ESCAPE);
      },
  });
  RunProtectDialog();
  EXPECT_EQ(SessionUser(), "") << "PROTECT leaves the session's logon alone";

  // No file of the folder holds a password or a record in the clear.
  for (const auto &entry : std::filesystem::directory_iterator(temp_.path())) {
    const std::string bytes = FileBytes(entry.path());
    for (const char *secret : {"Admin-1", "Anna-Pass", "Ben-Pass", "Carl-Pass", "Quentinella", "734519"})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path() << " holds " << secret;
  }

  struct Case {
    const char *what, *group, *user, *password;
    bool logsOn;
    uint16_t open;  // 0 opens
    bool seesSalary;
  } cases[] = {
      {"no logon", nullptr, nullptr, nullptr, false, 0x2907, false},
      {"BEN, level 5", "SALES", "BEN", "Ben-Pass", true, 0, false},
      {"ANNA, level 1", "sales", "anna", "Anna-Pass", true, 0, true},
      {"CARL of STAFF", "STAFF", "CARL", "Carl-Pass", true, 0x271F, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LogOn(c.group, c.user, c.password), c.logsOn);
    EXPECT_EQ(OpenStaff(), c.open);
    if (c.open == 0 && IsAreaInUse(0)) {
      EXPECT_EQ(FirstSalary() == "  734519", c.seesSalary) << FirstSalary();
    }
  }
  EXPECT_FALSE(Verifies("SALES", "BEN", "BEN-PASS")) << "a password keeps its case";
}

// An existing security database: a wrong administrator password is refused
// and a right one opens it; Modify keeps a password left empty and takes a
// typed one; Delete shuts the user out while the group's table stays open to
// the others; the logon-required setting is written when it is clicked. The
// session's logon before PROTECT is the one after it.
TEST_F(ProtectDialogTest, UsersAreChangedAndDeletedAtOnce) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), WindowsName(temp_ / "DBSYSTEM.DB")));
  ASSERT_TRUE(LogOn("SALES", "ANNA", "ANNA-PASS-1"));
  presenter_.boxAnswer = IDYES;
  Drive({
      [&](HWND) {
        session_.Type("admin-pass-1");
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_EQ(presenter_.boxText, "The administrator password is not correct.");
        TypeInto(modal, CLogonToProtectDialog::kPasswordEdit, "ADMIN-PASS-1");
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        session_.Pump();
        ExpectGolden(*CaptureWindow(modal), "ide/dialogs/testdata/protect_users.png", {48, 0.005});
        ClickItem(modal, CProtectDialog::kUsers);
        session_.Key(VK_DOWN);  // BOB
        ClickItem(modal, CProtectDialog::kModifyUser);
      },
      [&](HWND modal) {
        EXPECT_EQ(ItemText(modal, CUserDialog::kUser), "BOB");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(modal, CUserDialog::kUser)));
        EXPECT_EQ(ItemText(modal, CUserDialog::kPassword), "") << "no password is shown";
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), CUserDialog::kPassword);
        EXPECT_EQ(SendDlgItemMessageA(modal, CUserDialog::kPassword, EM_GETPASSWORDCHAR, 0, 0), '*');
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_TRUE(Verifies("SALES", "BOB", "BOB-PASS-1")) << "an empty password keeps the one he has";
        ClickItem(modal, CProtectDialog::kModifyUser);
      },
      [&](HWND) {
        session_.Type("Bob-New-2");
        session_.Key(VK_RETURN);
      },
      [&](HWND modal) {
        EXPECT_FALSE(Verifies("SALES", "BOB", "BOB-PASS-1"));
        EXPECT_TRUE(Verifies("SALES", "BOB", "Bob-New-2"));
        ClickItem(modal, CProtectDialog::kDeleteUser);
      },
      [&](HWND modal) {
        EXPECT_EQ(presenter_.boxText, "Delete the selected user? The user can no longer log on.");
        EXPECT_EQ(ListItems(GetDlgItem(modal, CProtectDialog::kUsers)), (std::vector<std::string>{"ANNA\tSALES"}));
        EXPECT_EQ(SendDlgItemMessageA(modal, CProtectDialog::kUsers, LB_GETCURSEL, 0, 0), 0) << "the last one selected";
        ClickTab(modal, CProtectDialog::kLogonPage);
      },
      [&](HWND modal) {
        EXPECT_EQ(IsDlgButtonChecked(modal, CProtectDialog::kNoLogon), BST_CHECKED);
        ClickItem(modal, CProtectDialog::kLogonRequired);
        session_.Key(VK_ESCAPE);
      },
  });
  RunProtectDialog();
  EXPECT_EQ(SessionUser(), "ANNA") << "the logon in force before PROTECT";
  EXPECT_FALSE(Verifies("SALES", "BOB", "Bob-New-2")) << "a deleted user logs on no more";
  EXPECT_EQ(OpenStaff(), 0) << "the group's table stays open to its other users";
  CDbSystem *system = NewDbSystem();
  EXPECT_EQ(system->GetLogonRequired(), 1);
  system->Release();
}

// Three wrong administrator passwords end PROTECT without its dialog.
TEST_F(ProtectDialogTest, ThreeWrongAdministratorPasswordsEndIt) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), WindowsName(temp_ / "DBSYSTEM.DB")));
  auto wrong = [&](HWND modal) {
    TypeInto(modal, CLogonToProtectDialog::kPasswordEdit, "guess");
    session_.Key(VK_RETURN);
  };
  // A PROTECT dialog shown after them would wait with nothing to do, which
  // fails the test.
  Drive({wrong, wrong, wrong});
  RunProtectDialog();
  EXPECT_EQ(presenter_.boxes, 2) << "the third failure ends without a message";
}

// A protect the engine refuses (the table is open elsewhere): the engine's
// error shows, the dialog stays for the user to cancel, and the table and
// its rights are byte for byte as they were.
TEST_F(ProtectDialogTest, ARefusedProtectLeavesTheTableAsItWas) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), WindowsName(temp_ / "DBSYSTEM.DB")));
  WriteStaffTable("plain.dbf");
  const std::string before = FileBytes(temp_ / "plain.dbf");
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("plain", request, kKoralFileType, 0, kChooseTableTitle));
  SelectWorkArea(0);
  ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
  CDbSystem *system = NewDbSystem();
  ASSERT_TRUE(system->OpenAsAdministrator("ADMIN-PASS-1"));
  CTableSecurityDialog dialog(*system, WindowsName(temp_ / "plain.dbf"), {"SALES"});
  Drive({[&](HWND) { session_.Key(VK_RETURN); },
         [&](HWND modal) {
           EXPECT_EQ(presenter_.boxes, 1) << "the engine's error";
           EXPECT_TRUE(IsWindowVisible(modal)) << "the dialog stays";
           session_.Key(VK_ESCAPE);
         }});
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  ReleaseAreaDriver(0);
  EXPECT_EQ(FileBytes(temp_ / "plain.dbf"), before);
  EXPECT_FALSE(CKoralTableRights(system->GetHandle(), WindowsName(temp_ / "plain.dbf").c_str()).IsProtected());
  system->Release();
}

// Without anyone to ask, PROTECT opens nothing and says so: error 197.
TEST_F(ProtectDialogTest, WithoutADisplayProtectAnswers197) {
  SetNonInteractiveMode(true);
  EXPECT_EQ(RaisedError([] { RunProtectDialog(); }), 197);
  SetNonInteractiveMode(false);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "DBSYSTEM.DB"));
}

// The password edits draw '*' for what is typed and give nothing to copy.
TEST_F(ProtectDialogTest, PasswordEditsShowStarsAndCannotBeCopied) {
  ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), WindowsName(temp_ / "DBSYSTEM.DB")));
  CDbSystem *system = NewDbSystem();
  ASSERT_TRUE(system->OpenAsAdministrator("ADMIN-PASS-1"));
  DbSystemUser user{};
  CUserDialog dialog(*system, CUserDialog::kNew, user);
  Drive({[&](HWND modal) {
           TypeInto(modal, CUserDialog::kUser, "dora");
           TypeInto(modal, CUserDialog::kGroup, "sales");
           TypeInto(modal, CUserDialog::kPassword, "Secret-7");
           session_.Key(VK_HOME);
           session_.Key(VK_END, {VK_SHIFT});
           session_.Key('X', {VK_CONTROL});
         },
         [&](HWND modal) {
           EXPECT_EQ(ItemText(modal, CUserDialog::kPassword), "Secret-7") << "cut takes nothing out";
           session_.Pump();
           ExpectGolden(*CaptureWindow(modal), "ide/dialogs/testdata/user_dialog.png", {48, 0.005});
           session_.Key(VK_ESCAPE);
         }});
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_FALSE(Verifies("SALES", "DORA", "Secret-7")) << "cancelled: no user";
  system->Release();
}

}  // namespace
