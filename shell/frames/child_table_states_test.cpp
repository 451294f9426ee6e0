// The table commands of a document window on a protected table: each
// command's state follows the right it needs at the logged-on user's level.
#include <gtest/gtest.h>

#include <string>

#include "data/engine/database_layer.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/table_driver.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/foundation_test_support.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "shell/frames/system_mdi_child.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Checks which table commands a document window enables and what its status panes say, with a
// protected table open. The fixture starts a test database layer, makes the table in a temporary
// directory and puts one child in an MDI frame. LogOnAndOpen sets the session's user first and
// then opens the table in work area 0, which it selects because the child's handlers read the
// selected area. Enabled and PaneText send a probe through the child's command routing and return
// what the handler set on it.
class DocumentWindowOnTable : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    // The base runtime is set up first and torn down last, around all that the fixture adds.
    ValueRuntimeTest::SetUp();
    previous = StartTestDatabaseLayer();
    // Lets the bare name "staff" be found in the temporary directory.
    SetSessionDirectory(CurrentContext(), WindowsName(temp.path()).c_str());
    systemPath = WindowsName(temp / "DBSYSTEM.DB");
    ASSERT_TRUE(MakeProtectedStaffTable(temp.path(), systemPath));
    SetDbSystemPath(systemPath);
    frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(999, WS_OVERLAPPEDWINDOW));
    child = new CSystemMDIChildWnd;
    ASSERT_TRUE(child->Create(nullptr, "Staff", WS_CHILD | WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), frame, nullptr));
  }
  void TearDown() override {
    // Takes the child window down with it.
    frame->DestroyWindow();
    session.Pump();
    // Closed while the database layer is still running.
    if (IsAreaInUse(0)) CloseWorkArea(0);
    StopTestDatabaseLayer(previous);
    ValueRuntimeTest::TearDown();
  }
  void LogOnAndOpen(const char *user, const char *password) {
    // A second logon closes the first user's table, so it is opened anew under the new user's
    // rights.
    if (IsAreaInUse(0)) CloseWorkArea(0);
    CDbSystem *system = NewDbSystem();
    DbSystemUser logon{"", "SALES", "", "", 0};
    // Cuts a name that is too long and always ends it with a zero.
    std::snprintf(logon.user, sizeof logon.user, "%s", user);
    std::snprintf(logon.password, sizeof logon.password, "%s", password);
    ASSERT_TRUE(system->CheckUserLogon(logon)) << user;
    system->SetSessionLogon(logon);
    system->Release();
    TableRequest request;
    ASSERT_TRUE(ParseTableOpenName("staff", request, kKoralFileType, 0, kChooseTableTitle));
    ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0) << user;
    SelectWorkArea(0);
  }
  std::string PaneText(UINT id) {
    struct Probe : CCmdUI {
      std::string text;
      void Enable(BOOL) override {}
      // A null text is read as empty, since a std::string cannot be assigned from null.
      void SetText(LPCSTR value) override { text = value ? value : ""; }
    } probe;
    probe.m_nID = id;
    probe.DoUpdate(child, TRUE);
    return probe.text;
  }
  bool Enabled(UINT id) {
    struct Probe : CCmdUI {
      bool enabled = false;
      void Enable(BOOL on) override {
        enabled = on;
        // Tells DoUpdate that a handler has decided. Without it, DoUpdate would call Enable again
        // according to whether a handler exists and overwrite the answer.
        m_bEnableChanged = TRUE;
      }
      void SetText(LPCSTR) override {}
    } probe;
    probe.m_nID = id;
    probe.DoUpdate(child, TRUE);
    return probe.enabled;
  }

  TempDir temp;
  std::string systemPath;
  IDatabaseLayerServices *previous = nullptr;
  ScopedResourceLibrary resources;
  WindowTestSession session;
  CMDIFrameWnd *frame = nullptr;
  CSystemMDIChildWnd *child = nullptr;
};

TEST_F(DocumentWindowOnTable, EachTableCommandNeedsItsRightAtTheUsersLevel) {
  // ANNA (level 3) may append and change but not delete; BOB (level 5)
  // may only read.
  struct Case {
    UINT id;
    bool anna, bob;
  } cases[] = {
      {2170, true, true},    // a table is open
      {2171, true, true},    // an area is in use
      {2151, true, true},    // always
      {2183, true, false},   // append
      {3110, true, false},
      {2152, true, false},   // change
      {3113, true, false},
      {2175, false, false},  // delete
      {3111, false, false},
      {2172, false, false},  // delete and change
      {2173, false, false},  // delete, and recall
      {2174, false, false},  // never
  };
  LogOnAndOpen("ANNA", "ANNA-PASS-1");
  for (const Case &c : cases) EXPECT_EQ(Enabled(c.id), c.anna) << "ANNA " << c.id;
  LogOnAndOpen("BOB", "BOB-PASS-1");
  for (const Case &c : cases) EXPECT_EQ(Enabled(c.id), c.bob) << "BOB " << c.id;
}

// The table's panes: its name, where the record pointer stands and how the
// table is open; without a table all three are empty.
TEST_F(DocumentWindowOnTable, ThePanesShowTheTableItsRecordAndHowItIsOpen) {
  // No table has been opened yet at this point.
  for (UINT pane : {30011u, 30010u, 30009u}) EXPECT_EQ(PaneText(pane), "") << pane;
  LogOnAndOpen("ANNA", "ANNA-PASS-1");
  EXPECT_EQ(PaneText(30010), "Record 1/2");
  EXPECT_EQ(PaneText(30009), "");
  EXPECT_FALSE(PaneText(30011).empty());
  // From record 2, the last, one more step passes the end: the position becomes <EOF> while the
  // count stays 2.
  GetAreaTableDriver(0).GoBottom(false);
  GetAreaTableDriver(0).SkipNext(false);
  EXPECT_EQ(PaneText(30010), "<EOF>/2");
}

}  // namespace
