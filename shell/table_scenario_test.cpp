// Tables under real use, played against a model. From a seed, random steps
// run through velmo as a user would write them: appends, scoped REPLACE,
// DELETE with PACK, ZAP, every copy command (onto other tables and onto the
// table itself), APPEND FROM the table itself, SORT, transactions rolled
// back or committed, a Paradox table written and copied onto itself, two
// work areas on one table, memos written and copied, conditions that close,
// move or re-scope their own area, live edits and requeries through data
// objects, master links, local SQL over several tables, a wide SQLite text
// column, a second velmo appending at the same time or holding a lock.
// After each step: velmo ended as the step expects (the error it must give,
// else none), no step overran its time, `dbfdump --check` finds every table
// sound (memo pointers, .mdx tags against the records), and the records of
// each table equal what the model says, so that no table lost or gained a
// record but by the step's own doing. A failure names its seed and the
// steps from the start up to the one that failed (the shortest prefix that
// fails, since every shorter one passed its checks), plays them again to
// show the failure repeats, and then names the fewest of them it found
// that still fail alike.
//
// CI runs seed 1; by hand: table_scenario_tests --seed N [--minutes M]
// (with minutes, seeds N, N+1, ... until the time is up) [--shrink-minutes
// M] (how long a failure's steps are shrunk; 4 unless given).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/engine/testing/koral_files.h"
#include "tests/support/platform/temp_dir.h"

extern char **environ;

namespace {

uint32_t gFirstSeed = 0;
double gMinutes = 0;
double gShrinkMinutes = 4;
constexpr int kStepTimeoutMs = 60000;

// ---- Running programs ----

struct Run {
  int status = -1;
  bool overran = false;
  std::string out, err;
};

std::string ScenarioBinDirectory() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1);
}

// A started program whose output is collected until it ends, or is killed
// once it has run past the step's time.
class Started {
 public:
  Started(const std::vector<std::string> &arguments, const std::string &directory, char *const *environment = environ) {
    if (pipe(out_) != 0 || pipe(err_) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_[1], 2);
    posix_spawn_file_actions_addclose(&actions, out_[0]);
    posix_spawn_file_actions_addclose(&actions, err_[0]);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<char *> argv;
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environment) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out_[1]);
    close(err_[1]);
    fds_[0] = {out_[0], POLLIN, 0};
    fds_[1] = {err_[0], POLLIN, 0};
    start_ = std::chrono::steady_clock::now();
  }
  ~Started() {
    if (pid_) Finish();
  }
  // Collects output until the program has printed `text`; false when it
  // ended or overran first.
  bool WaitFor(const std::string &text) {
    while (run_.out.find(text) == std::string::npos)
      if (!Pump()) return false;
    return true;
  }
  Run Finish() {
    if (!pid_) return run_;
    while (Pump()) {
    }
    if (run_.overran) kill(pid_, SIGKILL);
    for (pollfd &fd : fds_)
      if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run_;
  }

 private:
  // Reads what the program wrote next; false once both outputs ended or the
  // program overran its time.
  bool Pump() {
    if (open_ == 0 || run_.overran) return false;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    const int left = kStepTimeoutMs - static_cast<int>(spent.count());
    if (left <= 0 || poll(fds_, 2, left) <= 0) {
      run_.overran = true;
      return false;
    }
    for (pollfd &fd : fds_) {
      if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fd.fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fd.fd);
        fd.fd = -1;
        --open_;
        continue;
      }
      (fd.fd == out_[0] ? run_.out : run_.err).append(buffer, static_cast<size_t>(n));
    }
    return open_ > 0;
  }

  pid_t pid_ = 0;
  int out_[2] = {-1, -1}, err_[2] = {-1, -1};
  pollfd fds_[2] = {{-1, 0, 0}, {-1, 0, 0}};
  int open_ = 2;
  Run run_;
  std::chrono::steady_clock::time_point start_;
};

// ---- Tables as the files hold them ----

struct StoredRecord {
  bool deleted = false;
  std::vector<std::string> values;  // trimmed texts, in field order
};

// The records of a .dbf, read straight from its bytes; false when the file
// cannot be read as one.
bool ReadDbf(const std::string &path, std::vector<StoredRecord> &records) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 32) return false;
  auto u16 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
  const uint32_t count = static_cast<uint32_t>(u16(4) | u16(6) << 16);
  const size_t headerLength = u16(8), recordLength = u16(10);
  std::vector<size_t> widths;
  for (size_t at = 32; at + 32 <= headerLength && bytes[at] != 0x0D; at += 32) widths.push_back(static_cast<uint8_t>(bytes[at + 16]));
  if (headerLength + size_t(count) * recordLength > bytes.size()) return false;
  records.clear();
  for (uint32_t n = 0; n < count; ++n) {
    const size_t at = headerLength + n * recordLength;
    StoredRecord r;
    r.deleted = bytes[at] == '*';
    size_t offset = at + 1;
    for (size_t width : widths) {
      std::string value = bytes.substr(offset, width);
      value.erase(value.find_last_not_of(' ') + 1);
      value.erase(0, value.find_first_not_of(' ') == std::string::npos ? value.size() : value.find_first_not_of(' '));
      r.values.push_back(value);
      offset += width;
    }
    records.push_back(r);
  }
  return true;
}

// ---- The model ----

struct Person {
  std::string name, state;
  int age;
  std::string Key() const { return name + "|" + state + "|" + std::to_string(age); }
};

struct Model {
  std::vector<Person> people, tagged;  // the two tables the steps change most
  std::vector<std::pair<std::string, std::string>> memos;
  uint32_t paradox = 0;  // records of pdx.db
  uint32_t wide = 0;     // rows of the SQLite table wide
  int serial = 0;
  std::vector<Person> &Of(const std::string &table) { return table == "people" ? people : tagged; }
  const std::vector<Person> &Of(const std::string &table) const { return table == "people" ? people : tagged; }
};

struct Step {
  std::string what{};
  std::string script{};
  std::string expectedError{};  // a text velmo's error must hold; empty: no error
  std::function<void(Model &)> effect = [](Model &) {};
  // What velmo must print, from the model as the step finds it; unset: not checked.
  std::function<std::string(const Model &)> expectedOut{};
  std::string concurrent{};  // a second velmo's script, run at the same time
  std::string first{};       // a script run alone before the step and its second velmo
  std::string linked{};      // a table reached for the step through hl.dbf (hard) and sl.dbf (symbolic) too
  // A second velmo's script that prints "held" once it holds a lock and
  // lets go when release.flag appears; the step runs while it holds.
  std::string holder{};
};

const char *const kStates[] = {"TX", "CA", "NY"};
const char kInUse[] = "Table is locked by another user";
const char kRecordLocked[] = "Record is locked by another user";
const char kWhileJudged[] = "Not allowed while a filter or command is being evaluated";
const char kOntoItself[] = "cannot be copied onto itself";
const char kEmptySql[] = "SQL statement is empty";
const char kUndefined[] = "Variable undefined";
constexpr int kKinds = 42;

std::string Line(size_t n) { return std::to_string(n) + "\n"; }

size_t CountOf(const std::vector<Person> &people, const std::string &state) {
  return static_cast<size_t>(std::count_if(people.begin(), people.end(), [&](const Person &p) { return p.state == state; }));
}

std::string AppendScript(const Person &p) {
  return "append blank\nreplace name with \"" + p.name + "\", state with \"" + p.state + "\", age with " +
         std::to_string(p.age) + "\n";
}

Step MakeStep(int kind, std::mt19937 &random, Model &model) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  const std::string t = pick(2) ? "people" : "tagged";
  const std::string other = t == "people" ? "tagged" : "people";
  const std::string name = "X" + std::to_string(++model.serial);
  const std::string state = kStates[pick(3)];
  const int age = pick(90);
  const Person fresh{name, state, age};
  // A condition of an empty table is never judged: such a table gets a record first.
  const std::string judged = kind == 16 ? "tagged" : t;
  const bool seed = ((kind >= 12 && kind <= 16) || kind == 37) && model.Of(judged).empty();
  const std::string seeding = seed ? "use " + judged + "\n" + AppendScript(fresh) : "";
  const auto seeded = [=](Model &m) {
    if (seed) m.Of(judged).push_back(fresh);
  };
  switch (kind) {
    case 0:
      return {"append to " + t, "use " + t + "\n" + AppendScript(fresh), "",
              [=](Model &m) { m.Of(t).push_back(fresh); }};
    case 1:
      return {"replace for on " + t, "use " + t + "\nreplace age with age + 1 for state = \"" + state + "\"\n", "",
              [=](Model &m) {
                for (Person &p : m.Of(t))
                  if (p.state == state) ++p.age;
              }};
    case 2: {
      const int above = 30 + pick(60);
      return {"delete and pack " + t,
              "use " + t + " exclusive\ndelete for age > " + std::to_string(above) + "\npack\n", "", [=](Model &m) {
                auto &v = m.Of(t);
                v.erase(std::remove_if(v.begin(), v.end(), [&](const Person &p) { return p.age > above; }), v.end());
              }};
    }
    case 3:
      if (pick(3)) return {"nothing", "? 1\n", "", [](Model &) {}, [](const Model &) { return std::string("         1\n"); }};
      return {"zap " + t, "use " + t + " exclusive\nzap\n", "", [=](Model &m) { m.Of(t).clear(); }};
    case 4:
      return {"append from itself " + t, "use " + t + "\nappend from " + t + "\n", "", [=](Model &m) {
                auto &v = m.Of(t);
                const std::vector<Person> had = v;
                v.insert(v.end(), had.begin(), had.end());
              }};
    case 5:
      return {"append from itself for " + t, "use " + t + "\nappend from " + t + " for state = \"" + state + "\"\n",
              "", [=](Model &m) {
                auto &v = m.Of(t);
                const std::vector<Person> had = v;
                for (const Person &p : had)
                  if (p.state == state) v.push_back(p);
              }};
    case 6:
    case 35:
    case 36: {
      const std::string command = kind == 6    ? "copy to " + t
                                  : kind == 35 ? "sort on name to " + t
                                               : "copy structure to " + t + " extended";
      return {"onto itself: " + command, "use " + t + "\n" + command + "\n", kInUse};
    }
    case 7:
      return {"copy structure over an open " + t,
              "use " + t + " in 0\nuse memos in 0\nselect memos\ncopy structure to " + t + "\n", kInUse};
    case 8:
      return {"total onto itself " + t, "use " + t + " exclusive\nindex on state to bystate\ntotal on state to " + t + "\n",
              kInUse};
    case 9: {
      std::string upper = t;
      for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return {"copyTable onto itself " + t,
              "_sys.databases[0].copyTable(\"" + t + ".dbf\", \"" + upper + ".DBF\", true)\n", kOntoItself};
    }
    case 10:
      return {"copy out and append back " + t,
              "use " + t + "\ncopy to scratch for state = \"" + state + "\"\nuse " + t + "\nappend from scratch\n", "",
              [=](Model &m) {
                auto &v = m.Of(t);
                const std::vector<Person> had = v;
                for (const Person &p : had)
                  if (p.state == state) v.push_back(p);
              }};
    case 11:
      return {"sort " + t, "use " + t + "\nsort on name to sorted\nuse sorted\n? \"\" + reccount()\n", "",
              [](Model &) {}, [=](const Model &m) { return Line(m.Of(t).size()); }};
    case 12:
      return {"a FOR that closes " + t,
              "function h() { use; return true; }\n" + seeding + "use " + t + "\nreplace age with 0 all for h()\n",
              kWhileJudged, seeded};
    case 13:
      return {"a FOR that counts " + t,
              "function g() { var k = 0; count to k; return true; }\n" + seeding + "use " + t +
                  "\nreplace age with 0 all for g()\n",
              kWhileJudged, seeded};
    case 14:
      return {"a WHILE that skips " + t,
              "function w() { skip; return true; }\n" + seeding + "use " + t + "\ncount while w() to n\n", kWhileJudged,
              seeded};
    case 15:
      return {"a filter that skips " + t,
              "function s() { skip; return true; }\n" + seeding + "use " + t + "\nset filter to s()\ngo top\nuse\n",
              kWhileJudged, seeded};
    case 16:
      return {"an index key that closes",
              "function c() { use; return name; }\n" + seeding + "use tagged exclusive\nindex on c() tag cl\n",
              kWhileJudged, seeded};
    case 17: {
      // Several changes over both tables in one transaction: a rollback
      // takes them all back; a commit keeps them.
      const std::string second = kStates[pick(3)];
      const bool commit = pick(3) == 0;
      return {std::string(commit ? "commit" : "rollback") + " of several changes",
              "d = _sys.databases[0]\nuse people in 0\nuse tagged in 0\nd.beginTrans()\nselect " + t + "\n" +
                  AppendScript(fresh) + "replace age with age + 1 for state = \"" + second + "\"\nselect " + other +
                  "\n" + AppendScript({name + "o", second, age}) +
                  (commit ? "" : "replace age with 0 all\ndelete for state = \"" + state + "\"\n") +
                  (commit ? "d.commit()\n" : "d.rollback()\n"),
              "", [=](Model &m) {
                if (!commit) return;
                m.Of(t).push_back(fresh);
                for (Person &p : m.Of(t))
                  if (p.state == second) ++p.age;
                m.Of(other).push_back({name + "o", second, age});
              }};
    }
    case 18:
      return {"two work areas on " + t,
              "use " + t + " in 0 alias one\nuse " + t + " in 0 alias two again\nselect one\n" + AppendScript(fresh) +
                  "select two\ngo bottom\n? name\n",
              "", [=](Model &m) { m.Of(t).push_back(fresh); }, [=](const Model &) { return name + "\n"; }};
    case 19: {
      std::string notes = "note " + name + std::string(static_cast<size_t>(pick(700)), 'n');
      return {"memo append",
              "use memos\nappend blank\nreplace name with \"" + name + "\", notes with \"" + notes + "\"\n", "",
              [=](Model &m) { m.memos.emplace_back(name, notes); }};
    }
    case 20:
      return {"append to the Paradox table",
              "use pdx.db\nappend blank\nreplace name with \"" + name + "\", age with " + std::to_string(age) + "\n", "",
              [](Model &m) { ++m.paradox; }};
    case 21:
      return {"copy the Paradox table onto itself", "use pdx.db\ncopy to pdx.db\n", kInUse};
    case 22: {
      Step step{"a second velmo appends to " + t + " meanwhile",
                "use " + t + "\nfor (var i = 0; i < 3; i++) { append blank\nreplace name with \"A" + name +
                    "\", state with \"CA\", age with i\n}\n",
                "", [=](Model &m) {
                  for (int i = 0; i < 3; ++i) {
                    m.Of(t).push_back({"A" + name, "CA", i});
                    m.Of(t).push_back({"B" + name, "NY", i});
                  }
                }};
      step.concurrent = "use " + t + "\nfor (var i = 0; i < 3; i++) { append blank\nreplace name with \"B" + name +
                        "\", state with \"NY\", age with i\n}\n";
      return step;
    }
    case 23:
      // Rows edited, one appended and one edit abandoned, all through a live rowset.
      return {"live edits through a query on " + t,
              "q = new Query(\"select * from " + t + "\")\nr = q.rowset\nr.first()\n"
              "while (!r.endOfSet) { if (r.fields[\"state\"].value == \"" + state +
                  "\") { r.fields[\"age\"].value = r.fields[\"age\"].value + 1; r.save() }\nr.next() }\n"
                  "r.beginAppend()\nr.fields[\"name\"].value = \"" + name + "\"\nr.fields[\"state\"].value = \"" +
                  state + "\"\nr.fields[\"age\"].value = " + std::to_string(age) +
                  "\nr.save()\nr.first()\nr.fields[\"age\"].value = 999\nr.abandon()\n? \"\" + r.count()\n",
              "",
              [=](Model &m) {
                for (Person &p : m.Of(t))
                  if (p.state == state) ++p.age;
                m.Of(t).push_back(fresh);
              },
              [=](const Model &m) { return Line(m.Of(t).size() + 1); }};
    case 24:
      // Local SQL over both tables, one statement failing on a table that
      // does not exist; the update after it works on its own table.
      return {"SQL over both tables, then an update of " + t,
              "qa = new Query(\"select * from " + t + " where age >= 0\")\n? \"\" + qa.rowset.count()\n"
              "try { qb = new Query(\"select * from nosuch where 1 = 1\") } catch (Exception e) { ? \"none\" }\n"
              "qc = new Query(\"select * from " + other + " where age >= 0\")\n? \"\" + qc.rowset.count()\n"
              "qd = new Query(\"update " + t + " set age = age + 1 where state = '" + state + "'\")\n",
              "",
              [=](Model &m) {
                for (Person &p : m.Of(t))
                  if (p.state == state) ++p.age;
              },
              [=](const Model &m) { return Line(m.Of(t).size()) + "none\n" + Line(m.Of(other).size()); }};
    case 25:
      // A rowset that refuses to close keeps its rows and its pending
      // append through a requery; once closed, nothing holds the table.
      return {"requery refused on " + t,
              "q = new Query(\"select * from " + t + "\")\nr = q.rowset\nr.canClose = {|| false}\n"
              "r.beginAppend()\nr.fields[\"name\"].value = \"" + name + "\"\nr.fields[\"state\"].value = \"" + state +
                  "\"\nr.fields[\"age\"].value = " + std::to_string(age) +
                  "\n? q.requery()\nr.canClose = null\n? r.save()\nq.active = false\nq = null; r = null\n"
                  "use " + t + " exclusive\n? \"\" + reccount()\n",
              "", [=](Model &m) { m.Of(t).push_back(fresh); },
              [=](const Model &m) { return "false\ntrue\n" + Line(m.Of(t).size() + 1); }};
    case 26:
      return {"a database made inactive closes its query on " + t,
              "d = new Database(\"scen\")\nq = new Query()\nq.database = d\nq.sql = \"select * from " + t +
                  "\"\nq.active = true\n? \"\" + q.rowset.count()\nd.active = false\n? q.active\nuse " + t +
                  " exclusive\n? \"\" + reccount()\n",
              "", [](Model &) {},
              [=](const Model &m) { return Line(m.Of(t).size()) + "false\n" + Line(m.Of(t).size()); }};
    case 27:
      // Memos copy with the table; a text file leaves them out.
      return {"copy the memo table",
              "use memos\ncopy to mcopy\ncopy to mtext sdf\nuse mcopy\n? \"\" + reccount()\ngo bottom\n"
              "? name\nx = \"\" + notes\n? \"\" + x.length\n",
              "", [](Model &) {},
              [](const Model &m) {
                return Line(m.memos.size()) + m.memos.back().first + "\n" + Line(m.memos.back().second.size());
              }};
    case 28:
      return {"copyTable of " + t, "? _sys.databases[0].copyTable(\"" + t + ".dbf\", \"ctab.dbf\", true)\nuse ctab\n"
                                   "? \"\" + reccount()\n",
              "", [](Model &) {}, [=](const Model &m) { return "true\n" + Line(m.Of(t).size()); }};
    case 29:
      // A detail rowset over tagged's state tag shows each master row's
      // rows; two rowsets made each other's master are refused (208) when
      // the second link is made.
      return {"master links from " + t,
              "qm = new Query(\"select * from " + t + "\")\nm = qm.rowset\nqd = new Query(\"select * from tagged\")\n"
              "dd = qd.rowset\ndd.masterRowset = m\ndd.masterFields = \"state\"\nn = 0\nm.first()\n"
              "while (!m.endOfSet) { n = n + dd.count(); m.next() }\n? \"\" + n\ndd.masterFields = \"\"\n"
              "qa = new Query(\"select * from tagged\")\na = qa.rowset\nqb = new Query(\"select * from tagged\")\n"
              "b = qb.rowset\na.masterRowset = b\nb.masterRowset = a\na.masterFields = \"state\"\n"
              "try { b.masterFields = \"state\" } catch (Exception e) { ? \"\" + e.code }\n"
              "a.next()\nb.next()\nb.masterRowset = null\na.masterRowset = null\n",
              "", [](Model &) {},
              [=](const Model &m) {
                size_t n = 0;
                for (const Person &p : m.Of(t)) n += CountOf(m.tagged, p.state);
                return Line(n) + "208\n";
              }};
    case 30: {
      const bool navigate = pick(2);
      return {"a handler code block that fails on " + t,
              navigate ? "q = new Query(\"select * from " + t + "\")\nq.rowset.canNavigate = {|| nosuchvar}\n"
                         "q.rowset.next()\n? \"after\"\n"
                       : "q = new Query()\nq.canOpen = {|| nosuchvar}\nq.sql = \"select * from " + t +
                             "\"\nq.active = true\n? \"after\"\n",
              kUndefined, [](Model &) {}, [](const Model &) { return std::string("after\n"); }};
    }
    case 31: {
      const char *const texts[] = {"   ", "-- c", ";"};
      return {"an empty SQL text", "q = new Query()\nq.sql = \"" + std::string(texts[pick(3)]) + "\"\nq.active = true\n",
              kEmptySql};
    }
    case 32: {
      const int length = 256 + pick(444);
      return {"a wide text field",
              "use :lite:wide\nappend blank\nreplace name with \"" + std::string(static_cast<size_t>(length), 'W') +
                  "\"\ngo bottom\nx = name\n? \"\" + x.length\n? \"\" + reccount()\ncopy to widetext sdf\n",
              "", [](Model &m) { ++m.wide; },
              [=](const Model &m) { return Line(static_cast<size_t>(length)) + Line(m.wide + 1); }};
    }
    case 37:
      // A filter that passes its trial and closes its table only later,
      // when the engine judges it for a move.
      return {"a filter armed after it is set on " + t,
              "var armed = false\nfunction closer() { if (armed) { use; } return true; }\n" + seeding + "use " + t +
                  "\nset filter to closer()\narmed = true\ngo top\n",
              kWhileJudged, seeded};
    case 33:
      return {"an APPEND FROM ARRAY condition that closes " + t,
              "function h() { use; return true; }\nuse " + t + "\na = {\"Dee\", \"TX\", 40}; a.resize(1, 3)\n"
              "append from array a for h()\n",
              kWhileJudged};
    case 38:
      // Both land whole over a table already there, and leave no scratch.
      return {"copy and sort over an existing table",
              "use " + t + "\ncopy to over for state = \"" + state + "\"\nuse " + t + "\nsort on name to over\n"
                  "use over\n? \"\" + reccount()\n",
              "", [](Model &) {}, [=](const Model &m) { return Line(m.Of(t).size()); }};
    case 39: {
      Step step{"append from " + t + " through a hard and a symbolic link", "use " + t + "\nappend from hl\nappend from sl\n",
                "", [=](Model &m) {
                  auto &v = m.Of(t);
                  for (int twice = 0; twice < 2; ++twice) {
                    const std::vector<Person> had = v;
                    v.insert(v.end(), had.begin(), had.end());
                  }
                }};
      step.linked = t;
      return step;
    }
    case 40:
      return {"a text joined to an empty memo",
              "use memos\nappend blank\nreplace name with \"" + name + "\", notes with notes + \"x\"\n? \"\" + notes\n", "",
              [=](Model &m) { m.memos.emplace_back(name, "x"); }, [](const Model &) { return std::string("x\n"); }};
    case 41: {
      // Each velmo adds 100 to one record under automatic locks: both land.
      const std::string adds = "set reprocess to 100000\nuse " + t + "\nlocate for name = \"" + name +
                               "\"\nfor (var i = 0; i < 100; i++) { replace age with age + 1\n}\n";
      Step step{"two velmos add to one record of " + t, adds, "", [=](Model &m) { m.Of(t).push_back({name, state, 200}); }};
      step.first = "use " + t + "\n" + AppendScript({name, state, 0});
      step.concurrent = adds;
      return step;
    }
    case 34: {
      Step step{"an append under another velmo's table lock on " + t,
                "set reprocess to 1\nuse " + t + "\nappend blank\n", kRecordLocked};
      step.holder = "use " + t + "\nif (flock()) { ? \"held\" }\nf = new File()\nwhile (!f.exists(\"release.flag\")) { }\nunlock\n";
      return step;
    }
  }
  return {"nothing", "? 1\n", "", [](Model &) {}, [](const Model &) { return std::string("         1\n"); }};
}

// ---- Taking steps ----

// A table's hard link hl.dbf and symbolic link sl.dbf (with its .mdx's),
// while a step runs.
class Linked {
 public:
  Linked(const TempDir &dir, const std::string &table) : dir_(dir), table_(table) {
    if (table_.empty()) return;
    for (const char *extension : {".dbf", ".mdx"}) {
      if (access((dir_ / (table_ + extension)).c_str(), F_OK) != 0) continue;
      link((dir_ / (table_ + extension)).c_str(), (dir_ / (std::string("hl") + extension)).c_str());
      symlink((table_ + extension).c_str(), (dir_ / (std::string("sl") + extension)).c_str());
    }
  }
  ~Linked() {
    if (table_.empty()) return;
    for (const char *name : {"hl.dbf", "hl.mdx", "sl.dbf", "sl.mdx"}) unlink((dir_ / name).c_str());
  }
  Linked(const Linked &) = delete;
  Linked &operator=(const Linked &) = delete;

 private:
  const TempDir &dir_;
  std::string table_;
};

// One run of steps from the fixtures, each checked against the model.
class Trial {
 public:
  // The fixtures, checked; the failure, or empty.
  std::string Prepare() {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 5; ++i) {
      const Person p{"P" + std::to_string(i), kStates[i % 3], 10 * i + 5};
      rows.push_back({p.name, p.state, std::to_string(p.age)});
      model_.people.push_back(p);
    }
    const std::string bytes = KoralTableBytes({{"NAME", 'C', 10, 0}, {"STATE", 'C', 2, 0}, {"AGE", 'N', 4, 0}}, rows);
    dir_.write("people.dbf", bytes);
    // The same records at level 5 (the ANSI language driver in the header), which takes .mdx tags.
    std::string level5 = bytes;
    level5[29] = 0x03;
    dir_.write("tagged.dbf", level5);
    model_.tagged = model_.people;
    // A level-3 memo table as another program writes it, and an SQLite
    // table with a text column wider than a table field can be.
    const std::string make =
        "/usr/bin/python3 -c 'import dbf,sqlite3,sys; t=dbf.Table(sys.argv[1], \"name C(10); notes M\", "
        "dbf_type=\"db3\"); t.open(dbf.READ_WRITE); t.append((\"first\", \"a memo\")); t.close(); "
        "c=sqlite3.connect(sys.argv[2]); c.execute(\"create table wide(name VARCHAR(700))\"); "
        "c.execute(\"insert into wide values (?)\", (\"A\" * 400,)); c.commit()' " +
        dir_ / "memos.dbf" + " " + dir_ / "lite.sqlite";
    if (std::system(make.c_str()) != 0) return "python3 could not make memos.dbf and lite.sqlite";
    model_.memos.emplace_back("first", "a memo");
    model_.wide = 1;
    std::string folder = "C:" + dir_.path();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    settings_.write("velmora-engine.cfg", "[DATABASES\\SCEN\\INFO]\nTYPE=STANDARD\nPATH=" + folder +
                                              "\n[DATABASES\\LITE\\INFO]\nTYPE=SQLITE\nPATH=" + folder + "\\lite.sqlite\n");
    const Run made = Velmo("use tagged exclusive\nindex on name tag name\nindex on state tag state\n"
                           "use people\ncopy to pdx.db\n", "prepare.js");
    model_.paradox = 5;
    if (made.status != 0 || !made.err.empty()) return "the tagged table could not be made: " + made.err;
    return Check();
  }

  Model &model() { return model_; }

  std::string Take(const Step &step, size_t k) {
    const std::string file = "step" + std::to_string(k + 1) + ".js";
    if (!step.first.empty())
      if (const Run first = Velmo(step.first, "first" + file); first.status != 0 || !first.err.empty())
        return "the step's first script failed: " + first.err;
    const Linked linked(dir_, step.linked);
    std::unique_ptr<Started> second, holder;
    if (!step.concurrent.empty()) second = StartSecond(step.concurrent, "second" + file);
    if (!step.holder.empty()) {
      holder = StartSecond(step.holder, "holder" + file);
      if (!holder->WaitFor("held")) return "the second velmo never held its lock: " + holder->Finish().err;
    }
    const Run run = Velmo(step.script, file);
    for (std::unique_ptr<Started> *started : {&second, &holder}) {
      if (!*started) continue;
      if (started == &holder) dir_.write("release.flag", "");
      const Run other = (*started)->Finish();
      unlink((dir_ / "release.flag").c_str());
      if (other.overran) return "the second velmo overran its time";
      if (other.status != 0 || !other.err.empty()) return "the second velmo failed: " + other.err;
    }
    if (run.overran) return "step " + std::to_string(k + 1) + " overran its time";
    if (run.err.find("Sanitizer") != std::string::npos) return "a sanitizer report:\n" + run.err;
    if (step.expectedError.empty() && (run.status != 0 || !run.err.empty()))
      return "an error where none was due: " + run.err;
    if (!step.expectedError.empty() && run.err.find(step.expectedError) == std::string::npos)
      return "\"" + step.expectedError + "\" was due, not: " + run.err;
    if (step.expectedOut) {
      const std::string due = step.expectedOut(model_);
      if (run.out != due) return "printed \"" + run.out + "\", not \"" + due + "\"";
    }
    step.effect(model_);
    return Check();
  }

 private:
  Run Velmo(const std::string &script, const std::string &file) {
    dir_.write(file, "set talk off\nset safety off\n" + script);
    return Started({ScenarioBinDirectory() + "velmo", "-C" + settings_.path(), file}, dir_.path(), Environment())
        .Finish();
  }

  // The environment velmo runs in: the engine reads its aliases from the
  // trial's own settings folder.
  char *const *Environment() {
    if (environment_.empty()) {
      const std::string setting = "VELMORA_SETTINGS_DIR=";
      for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, setting.c_str(), setting.size()) != 0) variables_.push_back(*e);
      variables_.push_back(setting + settings_.path());
      for (std::string &v : variables_) environment_.push_back(v.data());
      environment_.push_back(nullptr);
    }
    return environment_.data();
  }

  std::unique_ptr<Started> StartSecond(const std::string &script, const std::string &file) {
    dir_.write(file, "set talk off\n" + script);
    return std::make_unique<Started>(
        std::vector<std::string>{ScenarioBinDirectory() + "velmo", "-C" + settings_.path(), file}, dir_.path(),
        Environment());
  }

  // The file's name as the folder spells it (velmo names the files it
  // makes in its own case).
  std::string OnDisk(const std::string &name) {
    if (DIR *d = opendir(dir_.path().c_str())) {
      while (dirent *e = readdir(d))
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
          std::string found = e->d_name;
          closedir(d);
          return found;
        }
      closedir(d);
    }
    return name;
  }

  std::string Check() {
    // The three checks run side by side: each is a program of its own.
    const char *const tables[] = {"people.dbf", "tagged.dbf", "memos.dbf"};
    std::vector<std::unique_ptr<Started>> checks;
    for (const char *table : tables)
      checks.push_back(std::make_unique<Started>(
          std::vector<std::string>{ScenarioBinDirectory() + "dbfdump", "--check", OnDisk(table)}, dir_.path()));
    for (size_t k = 0; k < checks.size(); ++k) {
      const Run check = checks[k]->Finish();
      if (check.status != 0) return std::string("dbfdump --check ") + tables[k] + ":\n" + check.out + check.err;
    }
    for (const char *table : {"people", "tagged"}) {
      std::vector<StoredRecord> stored;
      if (!ReadDbf(dir_ / OnDisk(std::string(table) + ".dbf"), stored)) return std::string(table) + ".dbf is unreadable";
      std::vector<std::string> have, want;
      for (const StoredRecord &r : stored) {
        if (r.deleted) return std::string(table) + " holds a deleted record no step left";
        have.push_back(r.values[0] + "|" + r.values[1] + "|" + r.values[2]);
      }
      for (const Person &p : model_.Of(table)) want.push_back(p.Key());
      std::sort(have.begin(), have.end());
      std::sort(want.begin(), want.end());
      if (have != want) {
        std::string text = std::string(table) + " holds " + std::to_string(have.size()) + " records, the model " +
                           std::to_string(want.size()) + ":";
        for (const std::string &h : have) text += " " + h;
        return text;
      }
    }
    // Copies, sorts and PACK leave no scratch file or journal behind.
    if (DIR *d = opendir(dir_.path().c_str())) {
      std::string left;
      while (dirent *e = readdir(d)) {
        const std::string entry = e->d_name;
        if (strncasecmp(entry.c_str(), "VLM", 3) == 0 || strcasestr(entry.c_str(), ".rsj") ||
            strcasestr(entry.c_str(), ".tul"))
          left += " " + entry;
      }
      closedir(d);
      if (!left.empty()) return "left behind:" + left;
    }
    // A Paradox table's header holds its record count at byte 6.
    std::ifstream pdx(dir_ / OnDisk("pdx.db"), std::ios::binary);
    uint8_t count[10] = {};
    pdx.read(reinterpret_cast<char *>(count), sizeof count);
    const uint32_t paradox = count[6] | count[7] << 8 | count[8] << 16 | uint32_t(count[9]) << 24;
    if (!pdx || paradox != model_.paradox)
      return "pdx.db holds " + std::to_string(paradox) + " records, the model " + std::to_string(model_.paradox);
    std::vector<StoredRecord> memos;
    if (!ReadDbf(dir_ / OnDisk("memos.dbf"), memos) || memos.size() != model_.memos.size())
      return "memos.dbf holds " + std::to_string(memos.size()) + " records, the model " +
             std::to_string(model_.memos.size());
    return "";
  }

  Model model_;
  TempDir dir_, settings_;
  std::vector<std::string> variables_;
  std::vector<char *> environment_;
};

// What a failure is, without the counts and names that differ between
// two runs that fail alike.
std::string FailureKind(const std::string &failure) {
  std::string kind = failure.substr(0, failure.find_first_of(":\n"));
  kind.erase(std::remove_if(kind.begin(), kind.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }),
             kind.end());
  return kind;
}

std::string ListSteps(const std::vector<Step> &steps) {
  std::string text;
  for (size_t k = 0; k < steps.size(); ++k) text += "-- step " + std::to_string(k + 1) + ": " + steps[k].what + "\n" + steps[k].script;
  return text;
}

// A seed's steps, and on a failure the steps that show it.
class Scenario {
 public:
  explicit Scenario(uint32_t seed) : seed_(seed), random_(seed) {}

  // The steps until one fails; the failure's report, or empty.
  std::string Play(int steps) {
    Trial trial;
    if (std::string failure = trial.Prepare(); !failure.empty()) return failure;
    std::vector<Step> done;
    std::vector<int> deck;
    for (int k = 0; k < steps; ++k) {
      // Kinds are dealt from a shuffled deck, so that a run of kKinds steps takes each once.
      if (deck.empty()) {
        for (int kind = 0; kind < kKinds; ++kind) deck.push_back(kind);
        std::shuffle(deck.begin(), deck.end(), random_);
      }
      done.push_back(MakeStep(deck.back(), random_, trial.model()));
      deck.pop_back();
      const std::string failure = trial.Take(done.back(), done.size() - 1);
      if (!failure.empty()) return Report(failure, done);
    }
    return "";
  }

 private:
  // Every shorter prefix passed, so the steps so far are the shortest
  // failing prefix. They are played again from fresh fixtures to show the
  // failure repeats, and then as many earlier steps are left out as can be
  // while the last step still fails alike.
  std::string Report(const std::string &failure, const std::vector<Step> &prefix) {
    std::ostringstream text;
    text << "seed " << seed_ << ": " << failure << "\nthe shortest failing prefix (" << prefix.size() << " steps):\n"
         << ListSteps(prefix);
    const std::string kind = FailureKind(failure);
    if (!FailsAlike(prefix, kind)) {
      text << "played again from the start, these steps did not fail alike: the failure depends on timing\n";
      return text.str();
    }
    const std::vector<Step> fewest = Shrink(prefix, kind);
    if (fewest.size() < prefix.size())
      text << "the failure stays with these " << fewest.size() << " of them:\n" << ListSteps(fewest);
    return text.str();
  }

  // True when the steps fail at their last step with a failure of this kind.
  static bool FailsAlike(const std::vector<Step> &steps, const std::string &kind) {
    Trial trial;
    if (!trial.Prepare().empty()) return false;
    for (size_t k = 0; k < steps.size(); ++k) {
      const std::string failure = trial.Take(steps[k], k);
      if (!failure.empty()) return k + 1 == steps.size() && FailureKind(failure) == kind;
    }
    return false;
  }

  // Leaves out runs of earlier steps, halving the run, within a few minutes.
  static std::vector<Step> Shrink(std::vector<Step> steps, const std::string &kind) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(gShrinkMinutes * 60000));
    for (size_t run = std::max<size_t>((steps.size() - 1) / 2, 1);; run /= 2) {
      for (size_t at = 0; at + 1 < steps.size();) {
        if (std::chrono::steady_clock::now() >= until) return steps;
        std::vector<Step> fewer(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at));
        const size_t resume = std::min(at + run, steps.size() - 1);
        fewer.insert(fewer.end(), steps.begin() + static_cast<std::ptrdiff_t>(resume), steps.end());
        if (FailsAlike(fewer, kind)) steps = std::move(fewer);
        else at = resume;
      }
      if (run == 1) return steps;
    }
  }

  uint32_t seed_;
  std::mt19937 random_;
};

// CI: seed 1 for a round of the deck and some, so that every kind of step
// is taken at least once.
constexpr int kCiSteps = kKinds + 10;

TEST(TableScenarios, StepsAgreeWithTheModel) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(gMinutes * 60000));
  uint32_t seed = gFirstSeed ? gFirstSeed : 1;
  int played = 0;
  for (;;) {
    const std::string failure = Scenario(seed).Play(kCiSteps);
    ++played;
    ASSERT_EQ(failure, "");
    ++seed;
    // Without minutes: the seed given alone, else CI's fixed seed.
    if (gMinutes <= 0) break;
    if (std::chrono::steady_clock::now() >= until) break;
  }
  std::printf("%d seeds of %d steps played from seed %u\n", played, kCiSteps, gFirstSeed ? gFirstSeed : 1u);
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // velmo on a display would show its frame and wait for a person.
  unsetenv("DISPLAY");
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seed") == 0) gFirstSeed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (std::strcmp(argv[i], "--minutes") == 0) gMinutes = std::strtod(argv[++i], nullptr);
    else if (std::strcmp(argv[i], "--shrink-minutes") == 0) gShrinkMinutes = std::strtod(argv[++i], nullptr);
  }
  return RUN_ALL_TESTS();
}
