// Many browser sessions over one table through the real velmosrv and two
// real velmo agents: twenty sessions open the same form over a USE'd table,
// each goes to a record of its own and saves there again and again, the
// sessions' requests interleaved at random. Every save must land in the
// record its page showed: the answers say so, and the table read back by
// another program (dbfread) holds each session's last value in its record.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "data/engine/testing/koral_files.h"
#include "platform/webfront/testing/http_client.h"
#include "shell/served_front_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

constexpr int kSessions = 20;
constexpr int kSavesPerSession = 100;  // 2,000 saves in all
constexpr int kClients = 4;            // each drives five sessions

// Go moves the session's own record pointer; Save writes what the page
// posted into the record the page shows (a move onto the record writes it).
constexpr char kOwnRecordForm[] =
    "use people shared\n"
    "f = new Form(\"people\")\n"
    "f.title = \"Record \" + recno()\n"
    "v = new Text(f, \"eValue\")\n"
    "v.dataLink = \"value\"\n"
    "g = new Text(f, \"eGo\")\n"
    "g.value = 0\n"
    "bGo = new Button(f, \"bGo\")\n"
    "bGo.text = \"Go\"\n"
    "bGo.onServerClick = {; go this.form.eGo.value; this.form.title = \"Record \" + recno()}\n"
    "bSave = new Button(f, \"bSave\")\n"
    "bSave.text = \"Save\"\n"
    "bSave.onServerClick = {; go recno(); this.form.title = \"Saved \" + recno()}\n"
    "f.open()\n";

struct PeopleSession {
  int record = 0;  // 1-based, its own
  std::string action, handle;
  int saved = 0;
  bool broken = false;
};

// The VALUE field of every record, one a line, as dbfread reads the file.
std::string ReadValuesWithDbfread(const std::string &table) {
  const std::string command = "/usr/bin/python3 -c \"import sys, dbfread\n"
                              "for r in dbfread.DBF(sys.argv[1], raw=False): print(r['VALUE'])\" '" +
                              table + "' 2>&1";
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

int RunDbfdumpCheck(const std::string &table) {
  return std::system(("'" DBFDUMP_PATH "' --check '" + table + "' >/dev/null 2>&1").c_str());
}

class ServedManyUsersTest : public ServedFrontTest {
 protected:
  void SetUp() override {
    temp_.write("app/people.jfm", kOwnRecordForm);
    std::vector<std::vector<std::string>> records;
    for (int i = 0; i < kSessions; ++i) records.push_back({"none"});
    temp_.write("app/people.dbf", KoralTableBytes({{"VALUE", 'C', 12, 0}}, records));
    StartFront(2, 41);
  }
};

TEST_F(ServedManyUsersTest, EverySaveLandsInTheRecordItsPageShowed) {
  std::vector<PeopleSession> sessions(kSessions);
  std::mutex faultMutex;
  std::string firstFault;
  std::atomic<int> faults{0};
  const auto fault = [&](const std::string &what) {
    ++faults;
    std::lock_guard<std::mutex> hold(faultMutex);
    if (firstFault.empty()) firstFault = what;
  };

  const auto client = [&](int number) {
    HttpClient http;
    std::mt19937 random(1234 + number);
    std::vector<int> mine;
    for (int s = number; s < kSessions; s += kClients) mine.push_back(s);
    const auto post = [&](PeopleSession &session, const std::string &fields) {
      return http.Post(front_.base() + "/" + session.action, "session.FormHandle=" + session.handle + "&" + fields,
                       {"Content-Type: application/x-www-form-urlencoded"});
    };
    for (int s : mine) {
      PeopleSession &session = sessions[s];
      session.record = s + 1;
      const HttpResult page = http.Get(front_.base() + "/velmosrv.vqx?people.jfm");
      session.action = ActionOf(page.body);
      session.handle = HandleOf(page.body);
      if (page.status != 200 || session.action.empty()) {
        fault("opening session " + std::to_string(s) + ": " + page.body);
        session.broken = true;
        continue;
      }
      const HttpResult moved = post(session, "eGo=" + std::to_string(session.record) + "&pushbutton=Go");
      if (TitleOf(moved.body) != "Record " + std::to_string(session.record)) {
        fault("going to record " + std::to_string(session.record) + ": " + moved.body);
        session.broken = true;
      }
    }
    // The client's sessions save in a random order until each saved its share.
    std::vector<int> turns;
    for (int s : mine)
      for (int k = 0; k < kSavesPerSession; ++k) turns.push_back(s);
    std::shuffle(turns.begin(), turns.end(), random);
    for (int s : turns) {
      PeopleSession &session = sessions[s];
      if (session.broken) continue;
      const std::string value = "s" + std::to_string(s) + "v" + std::to_string(++session.saved);
      const HttpResult saved =
          post(session, "eValue=" + value + "&eGo=" + std::to_string(session.record) + "&pushbutton=Save");
      // The field shows its value as the record holds it, padded to its width.
      std::string shown = Find(saved.body, "name=\"eValue\"[^>]*value=\"([^\"]*)\"");
      shown.erase(shown.find_last_not_of(' ') + 1);
      if (saved.status != 200 || TitleOf(saved.body) != "Saved " + std::to_string(session.record) || shown != value) {
        fault("saving " + value + " into record " + std::to_string(session.record) + ": " + saved.body);
        session.broken = true;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0) << firstFault << Log();

  // Each session's last value, in its own record and nowhere else.
  std::string expected;
  for (int s = 0; s < kSessions; ++s) expected += "s" + std::to_string(s) + "v" + std::to_string(kSavesPerSession) + "\n";
  EXPECT_EQ(ReadValuesWithDbfread(app_ + "/people.dbf"), expected);
  EXPECT_EQ(RunDbfdumpCheck(app_ + "/people.dbf"), 0) << "the table stays sound";
}

}  // namespace
