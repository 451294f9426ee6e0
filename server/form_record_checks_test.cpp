// Before a form closes or leaves its record: its CanClose event, then its
// current control's Valid event; before a table-linked value changes, the
// records of the work areas its controls show are locked.
#include <gtest/gtest.h>

#include <vector>

#include "data/engine/table_driver.h"
#include "data/engine/transaction_log.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "server/form_window.h"
#include "server/linked_control_fixture.h"
#include "server/server_install.h"

namespace {

class FormRecordChecksTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    Run("f = new Form(); c = 0");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
    control = new CLinkedControl(form, kControlEntry, nullptr);
    ISupports *face = MakeControlFace(*control);
    CVar::SetObject(*NameVariable(LookupName("c")), face);
    face->Release();
  }
  void TearDown() override {
    Run("close all");
    Run("c = null; f = null");
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }
  // The customer table open shared in the current area, the control linked
  // to its name field; the area's driver.
  CMerlaDriver *LinkControlToCustomerName() {
    Run("use customer shared");
    ScopedCell link;
    CVar::SetCString(*link, "name");
    control->DataLink(*link, 1);
    return GetAreaDriver(CurrentWorkArea());
  }

  CDefWind *form = nullptr;
  CLinkedControl *control = nullptr;
};

TEST_F(FormRecordChecksTest, TheActiveControlIsAControlOfTheForm) {
  RunCases({
      {"? f.ActiveControl == null", "true\n"},
      {"f.ActiveControl = c", ""},
      {"? f.ActiveControl == c", "true\n"},
      {"f.ActiveControl = f", Error(188, "")},
  });
  EXPECT_EQ(form->CurrentControl(), control);
}

TEST_F(FormRecordChecksTest, CanCloseAndTheCurrentControlsValidDecide) {
  struct Case {
    const char *setup;
    bool canClose;
    int messages;
    bool changedAfter;  // a control that passed Valid is no longer modified
  } cases[] = {
      {"f.CanClose = {|| true}", true, 0, true},
      {"f.CanClose = {|| false}", false, 0, true},
      {"f.CanClose = null; f.ActiveControl = c; c.Valid = {|| false}", false, 1, true},
      {"c.Valid = {|| true}", true, 0, false},
      {"c.When = {|| false}; c.Valid = {|| false}", true, 0, true},
  };
  // An open form fires its events.
  form->SetReady(true);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setup);
    ASSERT_EQ(Run(c.setup), "");
    ErrorHostScope<> boxes;
    control->SetFlag(kControlValueChanged, true);
    EXPECT_EQ(form->CanCloseForm(), c.canClose);
    EXPECT_FALSE(form->IsInsideValidation());
    EXPECT_EQ(boxes.presenter.boxes, c.messages);
    EXPECT_EQ(control->HasFlag(kControlValueChanged), c.changedAfter);
  }
}

TEST_F(FormRecordChecksTest, ATableLinkedValueMayChangeOnceTheRecordsAreLocked) {
  LinkControlToCustomerName();
  const uint16_t area = CurrentWorkArea();
  std::vector<uint16_t> areas;
  form->CollectControlAreas(areas);
  form->CollectControlAreas(areas);
  EXPECT_EQ(areas, std::vector<uint16_t>{area});
  EXPECT_TRUE(control->BeginEditLinked());
  EXPECT_TRUE(control->StoreText("Lee"));
  EXPECT_EQ(Run("? name + \"|\""), "Lee|\n");
  // A control without a link needs no lock.
  auto *plain = new CLinkedControl(form, kControlEntry, nullptr);
  EXPECT_TRUE(plain->BeginEditLinked());
}

// A form made in a session of its own: the session ends with the form when
// nothing else keeps it, and an open transaction goes first.
TEST_F(FormRecordChecksTest, AnOwnSessionsOpenTransactionEndsBeforeTheFormCloses) {
  struct Case {
    const char *name;
    bool ownSession;
    bool persistent;
    bool activeAfter;  // the transaction is still open after the check
  } cases[] = {
      {"the program's session", false, false, true},
      {"a session ending with the form", true, false, false},
      {"a persistent session", true, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t session = 0;
    if (c.ownSession) {
      session = GetFreeSessionNumber();
      CreateSession(session, false);
      ASSERT_EQ(CurrentSession(), session);
      SetSessionDirectory(CurrentContext(), GetDefaultSessionDirectory().c_str());
      if (c.persistent) GetSessionContext(session).keepValue = 1;
    }
    ASSERT_EQ(Run("g = new Form(); use customer; begin transaction; replace name with \"Kim\""), "");
    CDefWind *own = GetFormWindowAt(1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Session(), session);
    own->SetReady(true);
    EXPECT_TRUE(own->CanCloseForm());
    EXPECT_EQ(IsTransactionActive(), c.activeAfter);
    // Committed or still open, the change is there.
    EXPECT_EQ(Run("? name + \"|\""), "Kim|\n");
    if (c.activeAfter) Run("rollback");
    Run("use; g = null");
    if (session > 0) {
      GetSessionContext(session).keepValue = 0;
      SwitchSession(0);
    }
  }
}

TEST_F(FormRecordChecksTest, WithoutTheReportARecordLockHeldAlreadyIsGivenBack) {
  CMerlaDriver *driver = LinkControlToCustomerName();
  ASSERT_NE(driver, nullptr);
  struct Case {
    bool report;
    bool heldAfter;
  } cases[] = {{true, true}, {false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.report);
    ASSERT_EQ(Run("? rlock()"), "true\n");
    ASSERT_TRUE(driver->HoldsRecordLock());
    EXPECT_TRUE(form->LockLinkedRecord(*control, c.report, false));
    EXPECT_EQ(driver->HoldsRecordLock(), c.heldAfter);
    Run("unlock");
  }
  // Locking again takes the lock.
  EXPECT_TRUE(form->LockLinkedRecord(*control, false, false));
  EXPECT_TRUE(driver->HoldsRecordLock());
}

TEST_F(FormRecordChecksTest, ARecordBeingAppendedNeedsNoLock) {
  CMerlaDriver *driver = LinkControlToCustomerName();
  ASSERT_NE(driver, nullptr);
  driver->BeginBufferedRecord();
  const uint32_t attempts = driver->LockAttempts();
  EXPECT_TRUE(form->LockLinkedRecord(*control, true, false));
  EXPECT_EQ(driver->LockAttempts(), attempts);
  EXPECT_FALSE(driver->HoldsRecordLock());
  driver->DropBufferedRecord();
}

}  // namespace
