// The notices a rowset sends the objects bound to it, played by a recording
// notifiee: a question before each operation that a refusal stops, a notice
// after it, notices held back while notifyControls is off until
// refreshControls sends the latest, and the last notices as the rowset goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/access/rowset.h"
#include "data/access/rowset_notify.h"
#include "foundation/interface_ids.h"
#include "reports/table_script_fixture.h"

namespace {

class RecordingNotifiee : public IRowSetNotifiee {
 public:
  RecordingNotifiee() = default;
  // Also writes each code it hears into a log shared with others.
  explicit RecordingNotifiee(std::vector<int32_t> *log) : m_log(log) {}
  int32_t Notify(int32_t code) override {
    heard.push_back(code);
    if (m_log) m_log->push_back(code);
    return code == refused ? 0 : 1;
  }
  std::vector<int32_t> Take() {
    std::vector<int32_t> taken;
    taken.swap(heard);
    return taken;
  }
  std::vector<int32_t> heard;
  int32_t refused = -1;

 private:
  std::vector<int32_t> *m_log = nullptr;
};

class RowsetNoticesTest : public TableScriptTest {
 protected:
  IRowSetNotify &Notices(const char *expression) {
    IRowSetNotify *notify = Native<IRowSetNotify>(
        expression, [](ISupports *object) { return GetInterfaceAs<IRowSetNotify>(object, IID_IRowSetNotify); });
    EXPECT_NE(notify, nullptr);
    return *notify;
  }
};

TEST_F(RowsetNoticesTest, EachOperationIsAskedAndTold) {
  RunCases({{"q = new Query(\"select * from people\"); r = q.rowset", ""}});
  RecordingNotifiee control;
  Notices("r").AddNotifiee(&control, false);
  struct Case {
    const char *script, *shown;
    std::vector<int32_t> heard;
  };
  const Case cases[] = {
      {"? r.next()", "true\n", {6, 18}},
      {"? r.beginEdit()", "true\n", {3, 15}},
      {"r.fields[\"name\"].value = \"Al\"; ? r.save()", "true\n", {7, 19}},
      {"? r.beginAppend()", "true\n", {2, 14}},
      {"? r.abandon()", "true\n", {4, 16}},
      {"? r.beginLocate()", "true\n", {8, 20}},
      {"? r.beginFilter()", "true\n", {9, 21}},
      {"? r.abandon()", "true\n", {4, 16}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(c.script), c.shown) << c.script;
    EXPECT_EQ(control.Take(), c.heard) << c.script;
  }
  // A refusal stops the operation where it stands.
  control.refused = 6;
  RunCases({{"? r.next() + \" \" + r.fields[\"name\"].value", "false Al\n"}});
  EXPECT_EQ(control.Take(), (std::vector<int32_t>{6}));
  control.refused = 7;
  RunCases({{"r.fields[\"name\"].value = \"Bo\"; ? r.save()", "false\n"}});
  control.refused = -1;
  control.Take();
  Notices("r").RemoveNotifiee(&control);
  RunCases({{"? r.next()", "true\n"}});
  EXPECT_TRUE(control.Take().empty());
}

TEST_F(RowsetNoticesTest, NoticesWaitWhileNotifyControlsIsOff) {
  RunCases({{"q = new Query(\"select * from people\"); r = q.rowset", ""},
            {"? r.refreshControls()", "true\n"}});
  RecordingNotifiee control;
  Notices("r").AddNotifiee(&control, false);
  RunCases({{"r.notifyControls = false; r.next(); r.next()", ""}});
  EXPECT_EQ(control.Take(), (std::vector<int32_t>{6, 6})) << "questions are always asked";
  RunCases({{"? r.refreshControls()", "true\n"}});
  EXPECT_EQ(control.Take(), (std::vector<int32_t>{18})) << "only the latest notice waited";
  RunCases({{"? r.refreshControls()", "true\n"}});
  EXPECT_EQ(control.Take(), (std::vector<int32_t>{kRowsetNoticeRefresh}));
  control.refused = kRowsetNoticeRefresh;
  RunCases({{"? r.refreshControls()", "false\n"}});
  Notices("r").RemoveNotifiee(&control);
}

TEST_F(RowsetNoticesTest, TheRowsetSaysWhenItGoes) {
  RunCases({{"q = new Query(\"select * from people\"); r = q.rowset", ""}});
  std::vector<int32_t> order;
  RecordingNotifiee control(&order), closing(&order);
  Notices("r").AddNotifiee(&control, false);
  Notices("r").AddNotifiee(&control, false);
  Notices("r").AddNotifiee(&closing, true);
  RunCases({{"r = null; q = null", ""}});
  EXPECT_EQ(control.Take(), (std::vector<int32_t>{kRowsetNoticeFieldsGone})) << "listed once";
  EXPECT_EQ(closing.Take(), (std::vector<int32_t>{kRowsetNoticeDestroyed}));
  EXPECT_EQ(order, (std::vector<int32_t>{kRowsetNoticeDestroyed, kRowsetNoticeFieldsGone}));
}

// A field object answers for its rowset, so what is bound to a field hears
// the rowset; fields built anew for another structure say 24 once and leave
// the list empty, while a reopen with the same fields keeps it.
TEST_F(RowsetNoticesTest, AFieldObjectRegistersWithItsRowsetUntilTheFieldsChange) {
  RunCases({{"q = new Query(\"select * from people\"); r = q.rowset; a = r.fields[\"name\"]", ""}});
  RecordingNotifiee control;
  Notices("a").AddNotifiee(&control, false);
  RunCases({{"? r.next()", "true\n"}});
  EXPECT_EQ(control.Take(), (std::vector<int32_t>{6, 18}));
  RunCases({{"q.active = false; q.active = true", ""}});
  EXPECT_EQ(control.Take(), (std::vector<int32_t>{1, 13, 12}));
  RunCases({{"q.active = false; q.sql = \"select name, age from people\"; q.active = true", ""}});
  std::vector<int32_t> heard = control.Take();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), kRowsetNoticeFieldsGone), 1);
  RunCases({{"? r.next()", "true\n"}});
  EXPECT_TRUE(control.Take().empty()) << "the list was emptied";
}

// A query whose masterSource is another's rowset (or the query itself) runs
// again whenever the master moves, its parameters taking the master's
// fields of their names; past the master's rows they are blank.
TEST_F(RowsetNoticesTest, AQueryFollowsItsMasterSource) {
  constexpr const char *kDetailNames =
      "s = \"\"; d = q2.rowset; d.first(); while (!d.endOfSet) { s = s + d.fields[\"name\"].value + \"|\"; "
      "d.next() }; ? s + \"#\"";
  RunCases({
      {"q1 = new Query(\"select * from people\"); m = q1.rowset", ""},
      {"q2 = new Query(); q2.sql = \"select name from people where state = :state order by name\"", ""},
      {"q2.params[\"state\"] = \"NY\"; q2.masterSource = m; q2.active = true", ""},
      {"? q2.masterSource == m", "true\n"},
      {kDetailNames, "Ann|Cy|#\n"},
      {"m.next()", ""},
      {kDetailNames, "Bob|#\n"},
      {"m.last(); m.next(); ? m.endOfSet", "true\n"},
      {kDetailNames, "#\n"},
      // Without a master the params entry counts again.
      {"q2.masterSource = null; q2.requery()", ""},
      {kDetailNames, "Bob|#\n"},
      {"q2.masterSource = q1; m.first(); ? q2.masterSource == m", "true\n"},
      {kDetailNames, "Ann|Cy|#\n"},
      {"q2.masterSource = new TableDef()", Error(60)},
      {"q2.AutoRequery = 1; ? q2.AutoRequery", "         1\n"},
      // The master goes: the detail forgets it and stays as it is.
      {"q2.masterSource = q1; q1 = null; m = null", ""},
      {"? q2.masterSource == null", "true\n"},
  });
}

}  // namespace
