// Tables under real use, played against a model. From a seed, random steps
// run through velmo as a user would write them: appends, scoped REPLACE,
// DELETE with PACK, ZAP, every copy command (onto other tables and onto the
// table itself), APPEND FROM the table itself, SORT, rollbacks, a Paradox
// table written and copied onto itself, two work areas on one table, memos
// written, conditions that close, move or re-scope their own area, and a
// second velmo appending at the same time.
// After each step: velmo ended as the step expects (the error it must give,
// else none), no step overran its time, `dbfdump --check` finds every table
// sound (memo pointers, .mdx tags against the records), and the records of
// each table equal what the model says, so that no table lost or gained a
// record but by the step's own doing. A failure names its seed and the
// steps from the start up to the one that failed: the shortest prefix that
// fails, since every shorter one passed its checks.
//
// CI runs seeds 1 and 2; by hand: table_scenario_tests --seed N [--minutes M]
// (with minutes, seeds N, N+1, ... until the time is up).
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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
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
constexpr int kStepsPerSeed = 16;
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
  Started(const std::vector<std::string> &arguments, const std::string &directory) {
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
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out_[1]);
    close(err_[1]);
    start_ = std::chrono::steady_clock::now();
  }
  Run Finish() {
    Run run;
    if (!pid_) return run;
    pollfd fds[2] = {{out_[0], POLLIN, 0}, {err_[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
      const int left = kStepTimeoutMs - static_cast<int>(spent.count());
      if (left <= 0 || poll(fds, 2, left) <= 0) {
        run.overran = true;
        kill(pid_, SIGKILL);
        break;
      }
      for (pollfd &fd : fds) {
        if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP))) continue;
        char buffer[4096];
        const ssize_t n = read(fd.fd, buffer, sizeof buffer);
        if (n <= 0) {
          close(fd.fd);
          fd.fd = -1;
          --open;
          continue;
        }
        (fd.fd == out_[0] ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      }
    }
    for (pollfd &fd : fds)
      if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid_, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

 private:
  pid_t pid_ = 0;
  int out_[2] = {-1, -1}, err_[2] = {-1, -1};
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
  std::vector<Person> people, tagged;  // the two tables the steps change
  std::vector<std::pair<std::string, std::string>> memos;
  uint32_t paradox = 0;  // records of pdx.db
  int serial = 0;
  std::vector<Person> &Of(const std::string &table) { return table == "people" ? people : tagged; }
};

struct Step {
  std::string what;
  std::string script;
  std::string expectedError;  // a text velmo's error must hold; empty: no error
  std::function<void(Model &)> effect = [](Model &) {};
  std::string expectedOut;  // when not empty, what velmo must print
  std::string concurrent;   // a second velmo's script, run at the same time
};

const char *const kStates[] = {"TX", "CA", "NY"};
const char kInUse[] = "Table is locked by another user";
const char kWhileJudged[] = "Not allowed while a filter or command is being evaluated";
const char kOntoItself[] = "cannot be copied onto itself";

Step MakeStep(std::mt19937 &random, Model &model) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  const std::string t = pick(2) ? "people" : "tagged";
  const std::string name = "X" + std::to_string(++model.serial);
  const std::string state = kStates[pick(3)];
  const int age = pick(90);
  int kind = pick(24);
  // A condition of an empty table is never judged: such a table gets a record first.
  if (kind >= 13 && kind <= 17 && model.Of(kind == 17 ? "tagged" : t).empty()) kind = 0;
  switch (kind) {
    case 0:
    case 1:
      return {"append to " + t,
              "use " + t + "\nappend blank\nreplace name with \"" + name + "\", state with \"" + state +
                  "\", age with " + std::to_string(age) + "\n",
              "", [=](Model &m) { m.Of(t).push_back({name, state, age}); }};
    case 2:
      return {"replace for on " + t, "use " + t + "\nreplace age with age + 1 for state = \"" + state + "\"\n", "",
              [=](Model &m) {
                for (Person &p : m.Of(t))
                  if (p.state == state) ++p.age;
              }};
    case 3: {
      const int above = 30 + pick(60);
      return {"delete and pack " + t,
              "use " + t + " exclusive\ndelete for age > " + std::to_string(above) + "\npack\n", "", [=](Model &m) {
                auto &v = m.Of(t);
                v.erase(std::remove_if(v.begin(), v.end(), [&](const Person &p) { return p.age > above; }), v.end());
              }};
    }
    case 4:
      if (pick(3)) return {"nothing", "? 1\n", "", [](Model &) {}, "         1\n"};
      return {"zap " + t, "use " + t + " exclusive\nzap\n", "", [=](Model &m) { m.Of(t).clear(); }};
    case 5:
      return {"append from itself " + t, "use " + t + "\nappend from " + t + "\n", "", [=](Model &m) {
                auto &v = m.Of(t);
                const std::vector<Person> had = v;
                v.insert(v.end(), had.begin(), had.end());
              }};
    case 6:
      return {"append from itself for " + t, "use " + t + "\nappend from " + t + " for state = \"" + state + "\"\n",
              "", [=](Model &m) {
                auto &v = m.Of(t);
                const std::vector<Person> had = v;
                for (const Person &p : had)
                  if (p.state == state) v.push_back(p);
              }};
    case 7:
      return {"copy onto itself " + t, "use " + t + "\ncopy to " + t + "\n", kInUse};
    case 8:
      return {"copy structure over an open " + t,
              "use " + t + " in 0\nuse memos in 0\nselect memos\ncopy structure to " + t + "\n", kInUse};
    case 9:
      return {"total onto itself " + t, "use " + t + " exclusive\nindex on state to bystate\ntotal on state to " + t + "\n",
              kInUse};
    case 10: {
      std::string upper = t;
      for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return {"copyTable onto itself " + t,
              "_sys.databases[0].copyTable(\"" + t + ".dbf\", \"" + upper + ".DBF\", true)\n", kOntoItself};
    }
    case 11:
      return {"copy out and append back " + t,
              "use " + t + "\ncopy to scratch for state = \"" + state + "\"\nuse " + t + "\nappend from scratch\n", "",
              [=](Model &m) {
                auto &v = m.Of(t);
                const std::vector<Person> had = v;
                for (const Person &p : had)
                  if (p.state == state) v.push_back(p);
              }};
    case 12:
      return {"sort " + t,
              "use " + t + "\nsort on name to sorted\nuse sorted\n? \"\" + reccount()\n", "", [](Model &) {},
              std::to_string(model.Of(t).size()) + "\n"};
    case 13:
      return {"a FOR that closes " + t,
              "function h() { use; return true; }\nuse " + t + "\nreplace age with 0 all for h()\n", kWhileJudged};
    case 14:
      return {"a FOR that counts " + t,
              "function g() { var k = 0; count to k; return true; }\nuse " + t + "\nreplace age with 0 all for g()\n",
              kWhileJudged};
    case 15:
      return {"a WHILE that skips " + t, "function w() { skip; return true; }\nuse " + t + "\ncount while w() to n\n",
              kWhileJudged};
    case 16:
      return {"a filter that skips " + t,
              "function s() { skip; return true; }\nuse " + t + "\nset filter to s()\ngo top\nuse\n", kWhileJudged};
    case 17:
      return {"an index key that closes",
              "function c() { use; return name; }\nuse tagged exclusive\nindex on c() tag cl\n", kWhileJudged};
    case 18:
      return {"rollback on " + t,
              "d = _sys.databases[0]\nuse " + t + "\nd.beginTrans()\nappend blank\nreplace name with \"RB\"\n"
              "d.rollback()\n"};
    case 19:
      return {"two work areas on " + t,
              "use " + t + " in 0 alias one\nuse " + t + " in 0 alias two again\nselect one\nappend blank\n"
              "replace name with \"" + name + "\", state with \"" + state + "\", age with " + std::to_string(age) +
                  "\nselect two\ngo bottom\n? name\n",
              "", [=](Model &m) { m.Of(t).push_back({name, state, age}); }, name + "\n"};
    case 20: {
      std::string notes = "note " + name + " " + std::string(static_cast<size_t>(pick(700)), 'n');
      return {"memo append",
              "use memos\nappend blank\nreplace name with \"" + name + "\", notes with \"" + notes + "\"\n", "",
              [=](Model &m) { m.memos.emplace_back(name, notes); }};
    }
    case 21:
      return {"append to the Paradox table",
              "use pdx.db\nappend blank\nreplace name with \"" + name + "\", age with " + std::to_string(age) + "\n", "",
              [](Model &m) { ++m.paradox; }};
    case 22:
      return {"copy the Paradox table onto itself", "use pdx.db\ncopy to pdx.db\n", kInUse};
    default: {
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
  }
}

// ---- One seed's run ----

class Scenario {
 public:
  explicit Scenario(uint32_t seed) : seed_(seed), random_(seed) {}

  // The steps until one fails; the failure's report, or empty.
  std::string Play(int steps) {
    if (std::string failure = Prepare(); !failure.empty()) return failure;
    for (int k = 0; k < steps; ++k) {
      Step step = MakeStep(random_, model_);
      done_.push_back(step);
      std::string failure = Take(step, k);
      if (!failure.empty()) return Report(failure);
    }
    return "";
  }

 private:
  std::string Report(const std::string &failure) {
    std::ostringstream text;
    text << "seed " << seed_ << ": " << failure << "\nthe shortest failing prefix (" << done_.size() << " steps):\n";
    for (size_t k = 0; k < done_.size(); ++k)
      text << "-- step " << k + 1 << ": " << done_[k].what << "\n" << done_[k].script;
    return text.str();
  }

  Run Velmo(const std::string &script, const std::string &file) {
    dir_.write(file, "set talk off\nset safety off\n" + script);
    return Started({ScenarioBinDirectory() + "velmo", "-C" + settings_.path(), file}, dir_.path()).Finish();
  }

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
    // A level-3 memo table as another program writes it.
    const std::string make = "/usr/bin/python3 -c 'import dbf,sys; t=dbf.Table(sys.argv[1], \"name C(10); notes M\", "
                             "dbf_type=\"db3\"); t.open(dbf.READ_WRITE); t.append((\"first\", \"a memo\")); t.close()' " +
                             dir_ / "memos.dbf";
    if (std::system(make.c_str()) != 0) return "python3-dbf could not make memos.dbf";
    model_.memos.emplace_back("first", "a memo");
    const Run made = Velmo("use tagged exclusive\nindex on name tag name\nindex on state tag state\n"
                           "use people\ncopy to pdx.db\n", "prepare.js");
    model_.paradox = 5;
    if (made.status != 0 || !made.err.empty()) return "the tagged table could not be made: " + made.err;
    return Check();
  }

  std::string Take(const Step &step, int k) {
    const std::string file = "step" + std::to_string(k + 1) + ".js";
    std::unique_ptr<Started> second;
    if (!step.concurrent.empty()) {
      dir_.write("second" + file, "set talk off\n" + step.concurrent);
      second = std::make_unique<Started>(
          std::vector<std::string>{ScenarioBinDirectory() + "velmo", "-C" + settings_.path(), "second" + file},
          dir_.path());
    }
    const Run run = Velmo(step.script, file);
    if (second) {
      const Run other = second->Finish();
      if (other.overran) return "the second velmo overran its time";
      if (other.status != 0 || !other.err.empty()) return "the second velmo failed: " + other.err;
    }
    if (run.overran) return "step " + std::to_string(k + 1) + " overran its time";
    if (run.err.find("Sanitizer") != std::string::npos) return "a sanitizer report:\n" + run.err;
    if (step.expectedError.empty() && (run.status != 0 || !run.err.empty()))
      return "an error where none was due: " + run.err;
    if (!step.expectedError.empty() && run.err.find(step.expectedError) == std::string::npos)
      return "\"" + step.expectedError + "\" was due, not: " + run.err;
    if (!step.expectedOut.empty() && run.out != step.expectedOut)
      return "printed \"" + run.out + "\", not \"" + step.expectedOut + "\"";
    step.effect(model_);
    return Check();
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
    for (const char *table : {"people.dbf", "tagged.dbf", "memos.dbf"}) {
      const Run check = Started({ScenarioBinDirectory() + "dbfdump", "--check", OnDisk(table)}, dir_.path()).Finish();
      if (check.status != 0) return std::string("dbfdump --check ") + table + ":\n" + check.out + check.err;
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

  uint32_t seed_;
  std::mt19937 random_;
  Model model_;
  std::vector<Step> done_;
  TempDir dir_, settings_;
};

TEST(TableScenarios, StepsAgreeWithTheModel) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(gMinutes * 60000));
  uint32_t seed = gFirstSeed ? gFirstSeed : 1;
  int played = 0;
  for (;;) {
    const std::string failure = Scenario(seed).Play(kStepsPerSeed);
    ++played;
    ASSERT_EQ(failure, "");
    ++seed;
    // Without minutes: the seed given alone, else the fixed seeds of CI.
    if (gMinutes <= 0 && (gFirstSeed || played == 2)) break;
    if (gMinutes > 0 && std::chrono::steady_clock::now() >= until) break;
  }
  std::printf("%d seeds of %d steps played from seed %u\n", played, kStepsPerSeed, gFirstSeed ? gFirstSeed : 1u);
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seed") == 0) gFirstSeed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (std::strcmp(argv[i], "--minutes") == 0) gMinutes = std::strtod(argv[++i], nullptr);
  }
  return RUN_ALL_TESTS();
}
