// What a served form over a shared table does with input it cannot store,
// and with the record locks its users leave, end to end through velmosrv and
// real velmo agents. A text that means no value of its field (an impossible
// date, a non-number, a number wider than its field, a character the code
// page lacks, a text longer than the control or field holds) comes back on
// the page with its message, the table untouched and unlocked; a row one
// user left changed without saving holds its lock only until that user's
// next request or the lock timeout.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/engine/testing/koral_files.h"
#include "platform/webfront/testing/http_client.h"
#include "shell/served_front_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Save writes the record (a move onto it does); Look changes nothing.
constexpr char kOrderForm[] =
    "use orders shared\n"
    "f = new Form(\"orders\")\n"
    "f.title = \"Order\"\n"
    "n = new Text(f, \"eName\")\n"
    "n.dataLink = \"name\"\n"
    "q = new Text(f, \"eQty\")\n"
    "q.dataLink = \"qty\"\n"
    "d = new Text(f, \"eDay\")\n"
    "d.dataLink = \"day\"\n"
    "a = new TextArea(f, \"aNotes\")\n"
    "a.dataLink = \"notes\"\n"
    "bSave = new Button(f, \"bSave\")\n"
    "bSave.text = \"Save\"\n"
    "bSave.onServerClick = {; go recno(); this.form.title = \"Saved\"}\n"
    "bLook = new Button(f, \"bLook\")\n"
    "bLook.text = \"Look\"\n"
    "bLook.onServerClick = {; this.form.title = \"Looked\"}\n"
    "f.open()\n";

// The same record through a query's rowset, which locks a row while it is
// edited; Save saves the row, Look leaves it as it is.
constexpr char kOrderQueryForm[] =
    "f = new Form(\"orderq\")\n"
    "f.title = \"Query\"\n"
    "f.orders = new Query()\n"
    "f.orders.sql = \"select * from orders.dbf\"\n"
    "f.orders.active = true\n"
    "n = new Text(f, \"eName\")\n"
    "n.dataLink = f.orders.rowset.fields[\"NAME\"]\n"
    "bSave = new Button(f, \"bSave\")\n"
    "bSave.text = \"Save\"\n"
    "bSave.onServerClick = {; this.form.orders.rowset.save(); this.form.title = \"Saved\"}\n"
    "bLook = new Button(f, \"bLook\")\n"
    "bLook.text = \"Look\"\n"
    "bLook.onServerClick = {; this.form.title = \"Looked\"}\n"
    "f.open()\n";

// A memo file with no memo in it yet: the next free block is 1.
std::string EmptyMemoFile() {
  std::string bytes(512, '\0');
  bytes[0] = 1;
  return bytes;
}

std::string FileBytes(const std::string &path) { return TempDir::read(path); }

// Where two copies of the table first differ, for a short failure message.
std::string FirstDifference(const std::string &a, const std::string &b) {
  if (a == b) return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(at);
}

// NAME, QTY, DAY and the length of NOTES, as dbfread reads the table.
std::string ReadOrder(const std::string &table) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys, dbfread\n"
      "for r in dbfread.DBF(sys.argv[1]): print(r['NAME'], r['QTY'], r['DAY'], len(r['NOTES'] or ''), sep='|')\" '" +
      table + "' 2>&1";
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

class ServedPostedChecksTest : public ServedFrontTest {
 protected:
  void SetUp() override {
    temp_.write("app/orders.jfm", kOrderForm);
    temp_.write("app/orderq.jfm", kOrderQueryForm);
    temp_.write("app/orders.dbf", KoralTableBytes({{"NAME", 'C', 10, 0},
                                                   {"QTY", 'N', 5, 1},
                                                   {"DAY", 'D', 8, 0},
                                                   {"NOTES", 'M', 10, 0}},
                                                  {{"Ann", "  2.5", "20230115", ""}}, 0x83));
    temp_.write("app/orders.dbt", EmptyMemoFile());
    StartFront(2, 43, "[Server]\nRecordLockTimeout=2\n");
  }
  // A new browser session's first page of the form.
  std::string OpenOrder(HttpClient &browser, const char *form = "orders.jfm") {
    const HttpResult page = browser.Get(Url(std::string("/velmosrv.vqx?") + form));
    EXPECT_EQ(page.status, 200) << page.body << Log();
    return page.body;
  }
  HttpResult PostFrom(HttpClient &browser, const std::string &page, const std::string &fields) {
    return browser.Post(Url("/" + ActionOf(page)), "session.FormHandle=" + HandleOf(page) + "&" + fields,
                        {"Content-Type: application/x-www-form-urlencoded"});
  }
  std::string Table() const { return FileBytes(app_ + "/orders.dbf") + FileBytes(app_ + "/orders.dbt"); }
};

TEST_F(ServedPostedChecksTest, BadInputComesBackWithItsMessageAndStoresNothing) {
  struct Case {
    const char *field;
    const char *typed;     // as the browser posts it
    const char *shown;     // as the page must show it again
    const char *message;
  } cases[] = {
      {"eDay", "02/30/2023", "02/30/2023", "The day is not valid for this month."},
      {"eDay", "13/45/2023", "13/45/2023", "The month is not valid."},
      {"eDay", "soon", "soon", "The value is not valid."},
      {"eQty", "abc", "abc", "The value is not valid."},
      {"eQty", "3%2C5", "3,5", "The value is not valid."},
      {"eQty", "1234", "1234", "The value is not valid."},  // N(5,1) holds 999.9 at most
      {"eName", "Snow%E2%98%83", "Snow?", "The value is not valid."},
      {"eName", "Bartholomew", "Bartholomew", "String is too long"},
  };
  // The good values of the page, one of them replaced by the case's.
  const auto postedWith = [](const Case &c) {
    std::string fields;
    for (const auto &[name, value] : std::vector<std::pair<std::string, std::string>>{
             {"eName", "Ann"}, {"eQty", "2.5"}, {"eDay", "01/15/2023"}, {"aNotes", ""}})
      fields += name + "=" + (name == c.field ? std::string(c.typed) : value) + "&";
    return fields + "pushbutton=Save";
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.typed);
    const std::string before = Table();
    HttpClient first, second;
    const std::string page = OpenOrder(first);
    const HttpResult refused = PostFrom(first, page, postedWith(c));
    ASSERT_EQ(refused.status, 200) << refused.body << Log();
    EXPECT_EQ(TitleOf(refused.body), "Order") << "no click ran";
    EXPECT_TRUE(Shows(refused.body, c.message)) << refused.body;
    EXPECT_EQ(Find(refused.body, "name=\"" + std::string(c.field) + "\"[^>]*value=\"([^\"]*)\""), c.shown)
        << refused.body;
    EXPECT_EQ(FirstDifference(Table(), before), "") << "nothing stored";

    // Another user saves the record at once: no lock was left.
    const std::string name = "Ok" + std::to_string(++n);
    const HttpResult saved = PostFrom(second, OpenOrder(second),
                                      "eName=" + name + "&eQty=7.5&eDay=02/28/2023&aNotes=x&pushbutton=Save");
    EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body << Log();
    EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), name + "|7.5|2023-02-28|1\n");
  }
}

TEST_F(ServedPostedChecksTest, ATextAreaPastItsLimitComesBackWholeAndOneWithinIsStoredWhole) {
  HttpClient browser;
  const std::string before = Table();
  const std::string page = OpenOrder(browser);
  const std::string tooLong(70000, 'x');
  const HttpResult refused = PostFrom(browser, page, "eName=Zed&eQty=1&eDay=&aNotes=" + tooLong + "&pushbutton=Save");
  ASSERT_EQ(refused.status, 200) << refused.body.substr(0, 2000) << Log();
  EXPECT_EQ(TitleOf(refused.body), "Order");
  EXPECT_TRUE(Shows(refused.body, "String is too long"));
  EXPECT_TRUE(Shows(refused.body, ">" + tooLong + "</TEXTAREA>")) << "the typed text stays in the page";
  // The rest of the form as it was typed, and the table as it was.
  EXPECT_EQ(Find(refused.body, "name=\"eName\"[^>]*value=\"([^\"]*)\""), "Zed");
  EXPECT_EQ(FirstDifference(Table(), before), "");

  const std::string within(32768, 'y');
  const HttpResult saved =
      PostFrom(browser, refused.body, "eName=Zed&eQty=1&eDay=&aNotes=" + within + "&pushbutton=Save");
  EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body.substr(0, 2000) << Log();
  EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), "Zed|1.0|None|32768\n");
}

TEST_F(ServedPostedChecksTest, ARowLeftChangedHoldsItsLockOnlyUntilItsSessionsNextRequestOrTheTimeout) {
  HttpClient holder, other;
  const std::string holderPage = OpenOrder(holder);
  const std::string otherPage = OpenOrder(other);
  // The holder changes the name and leaves without saving.
  const HttpResult left = PostFrom(holder, holderPage, "eName=Bob&pushbutton=Look");
  EXPECT_EQ(TitleOf(left.body), "Looked") << left.body << Log();
  const HttpResult locked = PostFrom(other, otherPage, "eName=Cid&pushbutton=Save");
  EXPECT_TRUE(Shows(locked.body, "locked")) << locked.body;
  EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), "Ann|2.5|2023-01-15|0\n");

  // The holder's next request gives the lock back; the other user's save
  // then goes through.
  PostFrom(holder, left.body, "pushbutton=Look");
  HttpResult saved = PostFrom(other, otherPage, "eName=Cid&pushbutton=Save");
  EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body << Log();
  EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), "Cid|2.5|2023-01-15|0\n");

  // The holder's page is older than that save: the record is read afresh
  // and the holder told so.
  const HttpResult stale = PostFrom(holder, left.body, "eName=Dan&pushbutton=Look");
  EXPECT_TRUE(Shows(stale.body, "Another user changed this record")) << stale.body;

  // Left changed again, the lock goes by itself after the timeout.
  const HttpResult leftAgain = PostFrom(holder, left.body, "eName=Dan&pushbutton=Look");
  EXPECT_EQ(TitleOf(leftAgain.body), "Looked") << leftAgain.body;
  EXPECT_TRUE(Shows(PostFrom(other, saved.body, "eName=Eve&pushbutton=Save").body, "locked"));
  sleep(4);
  saved = PostFrom(other, saved.body, "eName=Eve&pushbutton=Save");
  EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body << Log();
  EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), "Eve|2.5|2023-01-15|0\n");

  // The holder's own save locks again and reads the record afresh: it is
  // told of the other user's save, and its own goes through after it.
  saved = PostFrom(holder, leftAgain.body, "eName=Fay&pushbutton=Save");
  EXPECT_TRUE(Shows(saved.body, "Another user changed this record")) << saved.body;
  EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), "Fay|2.5|2023-01-15|0\n");
  saved = PostFrom(holder, leftAgain.body, "eName=Gus&pushbutton=Save");
  EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body << Log();
  EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), "Gus|2.5|2023-01-15|0\n");
}

TEST_F(ServedPostedChecksTest, ARowsetRowLeftChangedGivesItsLockBackAtItsSessionsNextRequest) {
  HttpClient holder, other;
  const std::string holderPage = OpenOrder(holder, "orderq.jfm");
  const std::string otherPage = OpenOrder(other, "orderq.jfm");
  const HttpResult left = PostFrom(holder, holderPage, "eName=Bob&pushbutton=Look");
  EXPECT_EQ(TitleOf(left.body), "Looked") << left.body << Log();
  const HttpResult locked = PostFrom(other, otherPage, "eName=Cid&pushbutton=Save");
  EXPECT_TRUE(Shows(locked.body, "locked")) << locked.body;
  EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), "Ann|2.5|2023-01-15|0\n");

  PostFrom(holder, left.body, "pushbutton=Look");
  const HttpResult saved = PostFrom(other, otherPage, "eName=Cid&pushbutton=Save");
  EXPECT_EQ(TitleOf(saved.body), "Saved") << saved.body << Log();
  EXPECT_EQ(ReadOrder(app_ + "/orders.dbf"), "Cid|2.5|2023-01-15|0\n");
}

}  // namespace
