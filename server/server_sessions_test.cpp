// Sessions and their forms with stand-in form objects: which form becomes
// current when one goes, the handles pages carry, and the references the
// lists hold.
#include "server/server_sessions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"

namespace {

// A form's script object; `window` false stands for a form object that is
// no form window (a report).
class StandInForm : public CSupports {
 public:
  explicit StandInForm(bool window = true) : m_window(window) {}
  void *GetInterface(int id) override { return id == IID_CDefWind && m_window ? this : nullptr; }
  int32_t Count() const { return m_refCount; }

 private:
  bool m_window;
};

class ServerSessionsTest : public ::testing::Test {
 protected:
  ISupports *Open(StandInForm &form, uint32_t sessionId) {
    sessions.SetCurrentSession(&sessions.Enter(sessionId));
    sessions.FormOpened(&form);
    return &form;
  }

  StandInForm a, b, c, report{false};
  ServerSessions sessions;
};

TEST_F(ServerSessionsTest, AGoneFormGivesWayToTheNearestFormWindowBeforeItElseAfterIt) {
  struct Case {
    const char *what;
    std::vector<StandInForm *> opened;
    StandInForm *destroyed;
    StandInForm *current;  // null: none
  } cases[] = {
      {"the last goes", {&a, &b, &c}, &c, &b},
      {"the first goes", {&a, &b, &c}, &a, &b},
      {"the middle goes", {&a, &b, &c}, &b, &a},
      {"a report before it is passed over", {&a, &report, &c}, &c, &a},
      {"only a report is left", {&report, &a}, &a, nullptr},
      {"the only form goes", {&a}, &a, nullptr},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.what);
    ServerSessions fresh;
    fresh.SetCurrentSession(&fresh.Enter(7));
    for (StandInForm *form : test.opened) fresh.FormOpened(form);
    fresh.FormDestroyed(test.destroyed);
    EXPECT_EQ(fresh.CurrentForm(), test.current);
    EXPECT_EQ(fresh.CurrentHandleOf(test.destroyed), 0u) << "its handle names nothing any more";
  }
  for (StandInForm *form : {&a, &b, &c, &report}) EXPECT_EQ(form->Count(), 1) << "every list let go";
}

TEST_F(ServerSessionsTest, AClosedCurrentFormStaysInTheListButGivesWay) {
  Open(a, 1);
  Open(b, 1);
  sessions.FormClosed(&a);  // not current: nothing changes
  EXPECT_EQ(sessions.CurrentForm(), &b);
  sessions.FormClosed(&b);
  EXPECT_EQ(sessions.CurrentForm(), &a);
  EXPECT_NE(sessions.CurrentHandleOf(&b), 0u);
}

TEST_F(ServerSessionsTest, HandlesResolveOnlyInTheirOwnSession) {
  Open(a, 1);
  const uint32_t handleA = sessions.CurrentHandleOf(&a);
  Open(b, 2);
  const uint32_t handleB = sessions.CurrentHandleOf(&b);
  EXPECT_NE(handleA, 0u);
  EXPECT_NE(handleA, handleB);
  EXPECT_EQ(sessions.FindSessionForm(1, handleA), &a);
  EXPECT_EQ(sessions.CurrentSession(), sessions.Find(1));
  EXPECT_EQ(sessions.FindSessionForm(1, handleB), nullptr) << "another session's form";
  EXPECT_EQ(sessions.FindSessionForm(2, 0), nullptr);
  EXPECT_EQ(sessions.FindSessionForm(3, handleA), nullptr);
  EXPECT_EQ(sessions.CurrentSession(), nullptr) << "an unknown session is none";
  // Opening a form again in the same session keeps its one entry and handle.
  Open(a, 1);
  EXPECT_EQ(sessions.CurrentHandleOf(&a), handleA);
  EXPECT_EQ(sessions.FormsOf(1).size(), 1u);
}

TEST_F(ServerSessionsTest, ListsHoldTheirFormsUntilTheSessionEnds) {
  Open(a, 1);
  Open(b, 1);
  EXPECT_EQ(a.Count(), 2) << "the list's reference";
  EXPECT_EQ(b.Count(), 3) << "the list's and the current form's";
  sessions.Delete(1);
  sessions.Delete(1);  // an unknown id does nothing
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(sessions.CurrentSession(), nullptr);
  sessions.SetCurrentForm(nullptr);
  EXPECT_EQ(b.Count(), 1);
  // With no session current a form only becomes the current one.
  sessions.FormOpened(&c);
  EXPECT_EQ(sessions.CurrentForm(), &c);
  EXPECT_EQ(sessions.CurrentHandleOf(&c), 0u);
}

}  // namespace
