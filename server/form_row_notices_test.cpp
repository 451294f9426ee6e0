// The record notices an open form hears from the work areas it shows: told
// at once outside a queued script task, put off inside one until the task
// ends (each kind once, the move last) unless the form refreshes always;
// and whether the record may be left, which the form's CanNavigate decides.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "foundation/name_table.h"
#include "objects/extern_function.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "script/compiler/variable_area.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "server/server_install.h"
#include "server/table_list.h"
#include "tests/support/objects/script_runtime.h"

namespace {

constexpr uint16_t kNoticeArea = 3;
constexpr uint32_t kMayLeave = 3024;
constexpr uint32_t kMoved = 3025;
constexpr uint32_t kWritten = 3027;
constexpr uint32_t kReread = 3035;

// What the data layer would send while a script moves through a table: up
// to three notices, 0 for none.
void SendRowNotices(int32_t first, int32_t second, int32_t third) {
  for (int32_t message : {first, second, third})
    if (message) GetTableList().NotifyTableWindows(kNoticeArea, static_cast<uint32_t>(message), 0);
}

class FormRowNotices : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    static constexpr int32_t types[] = {kTypeVoid, kTypeInt32, kTypeInt32, kTypeInt32};
    sendNotices = static_cast<uint16_t>(
        DeclareNativeFunction("SendRowNotices", kCallLeftToRight, NativeEntryOf(&SendRowNotices), 4, types, 0, 0));
    // The form's events write what they saw into `seen`.
    Run("seen = \"\"; f = new Form(); f.MDI = false");
    Run("f.OnNavigate = {|n| seen = seen + \"n\" + n}; f.onChange = {|| seen = seen + \"c\"}");
    form = GetFormWindowAt(FormWindowCount() - 1);
    Run("f.open()");
    ASSERT_TRUE(form->HasWindow());
    GetTableList().AddWindow(kNoticeArea, form);
  }
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    Run("f = null");
    FormWindowScriptTest::TearDown();
  }
  // A queued task of the form that sends the notices, run as the main loop
  // runs it.
  void RunTaskSending(uint32_t first, uint32_t second, uint32_t third) {
    IKoralSchedule *queue = GetTaskQueue();
    TaskArguments arguments = queue->AllocArgCells(3);
    CVar::SetInt(*arguments[0], static_cast<int32_t>(first));
    CVar::SetInt(*arguments[1], static_cast<int32_t>(second));
    CVar::SetInt(*arguments[2], static_cast<int32_t>(third));
    queue->Post(form->ScriptObject(), sendNotices, std::move(arguments), nullptr);
    queue->RunAll();
  }
  // The posted notices dispatched and the events they queued run, as the
  // main loop would.
  void Settle() {
    for (int round = 0; round < 3; ++round) {
      session.Pump();
      GetTaskQueue()->RunAll();
    }
  }
  // What the events wrote so far, without letting anything more run.
  std::string Seen() { return Run("? seen + \"|\""); }

  uint16_t sendNotices = 0;
};

TEST_F(FormRowNotices, MovesInsideATaskShowOnceAtItsEndUnlessTheFormRefreshesAlways) {
  struct Case {
    const char *name;
    bool refreshAlways;
    bool inTask;
    const char *seen;
  };
  // A put-off move is shown for every area (0xFFFF + 1 in 16 bits: 0).
  const Case cases[] = {
      {"in a task, put off", false, true, "n0|\n"},
      {"in a task, refreshing always", true, true, "n4n4n4|\n"},
      {"outside a task", false, false, "n4n4n4|\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Run(std::string("seen = \"\"; f.RefreshAlways = ") + (c.refreshAlways ? "true" : "false"));
    if (c.inTask)
      RunTaskSending(kMoved, kMoved, kMoved);
    else
      SendRowNotices(kMoved, kMoved, kMoved);
    Settle();
    EXPECT_EQ(Seen(), c.seen);
  }
}

TEST_F(FormRowNotices, PutOffNoticesShowEachKindOnceTheMoveLast) {
  Run("f.RefreshAlways = false; f.OnAppend = {|| seen = seen + \"a\"}");
  struct Case {
    const char *name;
    uint32_t first, second, third;
    const char *seen;
  };
  const Case cases[] = {
      {"written then moved", kWritten, kMoved, 0, "cn0|\n"},
      {"moved then written", kMoved, kWritten, 0, "cn0|\n"},
      {"written three times", kWritten, kWritten, kWritten, "c|\n"},
      // The re-read shows what was written; a put-off re-read is no append.
      {"written, moved, re-read", kWritten, kMoved, kReread, "n0|\n"},
      {"a re-read alone", kReread, 0, 0, "|\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Run("seen = \"\"");
    RunTaskSending(c.first, c.second, c.third);
    EXPECT_EQ(Seen(), c.seen);
    Settle();
    EXPECT_EQ(Seen(), c.seen) << "nothing was left to come";
  }
  // Outside a task the re-read after an append is told as such.
  Run("seen = \"\"");
  GetTableList().NotifyTableWindows(kNoticeArea, kReread, 2);
  Settle();
  EXPECT_EQ(Seen(), "a|\n");
  Run("seen = \"\"");
  form->SendMessage(kReread, kNoticeArea, 2);
  EXPECT_EQ(Seen(), "a|\n");
}

TEST_F(FormRowNotices, WhetherTheRecordMayBeLeft) {
  Run("asked = 0; f.CanNavigate = {|n| asked = asked + 1, allow}");
  struct Case {
    const char *name;
    WPARAM area;
    LPARAM flags;
    bool allow;
    LRESULT answer;
    int asked;
  };
  const Case cases[] = {
      {"every area: allowed without asking", 0xFFFF, 0, false, 1, 0},
      {"refused by CanNavigate", kNoticeArea, 0, false, 0, 1},
      {"allowed by CanNavigate, nothing to save", kNoticeArea, 0, true, 1, 1},
      {"flag 8 asks too", kNoticeArea, 8, false, 0, 1},
      {"another flag does not ask", kNoticeArea, 5, false, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Run(std::string("asked = 0; allow = ") + (c.allow ? "true" : "false"));
    EXPECT_EQ(form->SendMessage(kMayLeave, c.area, c.flags), c.answer);
    EXPECT_EQ(Run("? \"\" + asked"), std::to_string(c.asked) + "\n");
  }
  // Asked through the list, the form's refusal refuses the change.
  Run("allow = false");
  EXPECT_EQ(GetTableList().SendTableWindowsMessage(kNoticeArea, kMayLeave, 0), 0);
}

}  // namespace
