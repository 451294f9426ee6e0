// Tables that hold through velmo as users run it: killed midway through a
// commit, a copy, a sort or a PACK; one table named through links; several
// velmos adding to one record under automatic locks. A kill test first runs
// its command once under strace to list the system calls that change a file
// of the tables' folder, then runs it again killed (SIGKILL, by strace's
// fault injection) at each of them in turn, and checks what the next open
// finds: the table as before the command or as after it, whole, sound for
// `dbfdump --check`, and no scratch file or journal left. A kill before any
// other call leaves the files as a kill before the next changing one does,
// so these calls are every state a kill can leave.
//
// CI kills at a fixed stride through each list and runs few increments; by
// hand: table_hold_tests --stride 1 (every call) --increments 20000.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/platform/temp_dir.h"

extern char **environ;

namespace {

int gStride = 0;      // 0: each test's own CI stride
int gIncrements = 0;  // 0: CI's count

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string BinDirectory() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1);
}

bool HaveStrace() { return access("/usr/bin/strace", X_OK) == 0; }

// A program started with its output going to two files, not yet waited for.
class Started {
 public:
  Started(const std::vector<std::string> &arguments, const std::string &directory, char *const *environment,
          const std::string &outputs)
      : out_(outputs + ".out"), err_(outputs + ".err") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // Whatever goes wrong, no run outlives two minutes.
    std::vector<std::string> all = {"/usr/bin/timeout", "-s", "KILL", "120"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environment) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  Outcome Finish() {
    Outcome run;
    int status = 0;
    if (pid_ && waitpid(pid_, &status, 0) == pid_) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = 0;
    run.out = Slurp(out_);
    run.err = Slurp(err_);
    return run;
  }
  ~Started() {
    if (pid_) Finish();
  }
  static std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

 private:
  pid_t pid_ = 0;
  std::string out_, err_;
};

// One system call of a traced run: its name, which of its name's calls it
// is (from 1, as strace counts them for injection) and strace's line.
struct Call {
  std::string name;
  int occurrence;
  std::string line;
};

const std::set<std::string> kChanging = {"write",  "pwrite64",  "pwritev",   "pwritev2",  "fsync",
                                         "fdatasync", "ftruncate", "rename",    "renameat",  "renameat2",
                                         "unlink", "unlinkat",  "openat",    "copy_file_range", "fallocate",
                                         "link",   "linkat",    "symlink",   "symlinkat"};

class TableHold : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char **e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("VELMORA_SETTINGS_DIR=", 0) == 0 ||
          v.rfind("VELMORA_RUN_DIR=", 0) == 0)
        continue;
      variables_.push_back(v);
    }
    variables_.push_back("VELMORA_SETTINGS_DIR=" + settings_.path());
    variables_.push_back("VELMORA_RUN_DIR=" + settings_.path());
    for (std::string &v : variables_) environment_.push_back(v.data());
    environment_.push_back(nullptr);
  }

  // Runs a script in the tables' folder; the script lives in a folder of
  // its own, so that its object file never counts among the tables' files.
  Outcome Velmo(const std::string &script, const std::string &name, const std::vector<std::string> &before = {}) {
    return Start(script, name, before)->Finish();
  }
  std::unique_ptr<Started> Start(const std::string &script, const std::string &name,
                                 const std::vector<std::string> &before = {}) {
    const std::string file = scripts_.write(name, "set talk off\nset safety off\n" + script);
    // An hour old, so that its object file is newer and every run after the
    // first loads it rather than compiling again.
    const timeval old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimes(file.c_str(), old);
    std::vector<std::string> arguments = before;
    arguments.push_back(BinDirectory() + "velmo");
    arguments.push_back("-C" + settings_.path());
    arguments.push_back(file);
    return std::make_unique<Started>(arguments, dir_.path(), environment_.data(), scripts_ / (name + ".run"));
  }
  void MustRun(const std::string &script, const std::string &name) {
    const Outcome run = Velmo(script, name);
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    ASSERT_EQ(run.err, "") << name;
  }

  // The script's system calls, as strace lists them in a whole run.
  std::vector<Call> Calls(const std::string &script, const std::string &name) {
    const std::string log = scripts_ / (name + ".trace");
    Velmo(script, name, {"/usr/bin/strace", "-y", "-s", "256", "-o", log});
    std::vector<Call> calls;
    std::map<std::string, int> seen;
    std::istringstream lines(Started::Slurp(log));
    for (std::string line; std::getline(lines, line);) {
      const size_t paren = line.find('(');
      if (paren == std::string::npos || paren == 0 || !std::islower(static_cast<unsigned char>(line[0]))) continue;
      const std::string call = line.substr(0, paren);
      calls.push_back({call, ++seen[call], line});
    }
    return calls;
  }

  // The calls that change a file of the tables' folder, from the first
  // call that names `marker` on (empty: from the start).
  std::vector<Call> Changing(const std::vector<Call> &calls, const std::string &marker) {
    std::vector<Call> out;
    bool on = marker.empty();
    for (const Call &c : calls) {
      on = on || strcasestr(c.line.c_str(), marker.c_str());
      if (on && kChanging.count(c.name) && c.line.find(dir_.path()) != std::string::npos) out.push_back(c);
    }
    return out;
  }

  // The script killed at the call; false when it ran to its end instead.
  bool KilledAt(const Call &call, const std::string &script, const std::string &name) {
    const std::string log = scripts_ / (name + ".kill");
    Velmo(script, name,
          {"/usr/bin/strace", "-o", log, "-e", "trace=" + call.name, "-e",
           "inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.occurrence)});
    return Started::Slurp(log).find("killed by SIGKILL") != std::string::npos;
  }

  // The calls a test kills at: every stride-th by hand, else about
  // `ciKills` at a fixed stride (and the last, where the command ends).
  static std::vector<Call> Sampled(const std::vector<Call> &calls, int ciKills) {
    const size_t stride = gStride > 0 ? static_cast<size_t>(gStride)
                                      : std::max<size_t>(1, calls.size() / static_cast<size_t>(ciKills));
    std::vector<Call> out;
    for (size_t k = 0; k < calls.size(); k += stride) out.push_back(calls[k]);
    if (!calls.empty() && (calls.size() - 1) % stride) out.push_back(calls.back());
    return out;
  }

  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    if (DIR *d = opendir(dir_.path().c_str())) {
      while (dirent *e = readdir(d))
        if (e->d_type == DT_REG) files[e->d_name] = TempDir::read(dir_ / e->d_name);
      closedir(d);
    }
    return files;
  }
  void Restore(const std::map<std::string, std::string> &files) {
    for (const auto &[name, bytes] : Files()) unlink((dir_ / name).c_str());
    for (const auto &[name, bytes] : files) dir_.write(name, bytes);
  }

  // The name of a file of the tables' folder as the folder spells it
  // (velmo names the tables it makes in its own case).
  std::string OnDisk(const std::string &name) const {
    for (const auto &[file, bytes] : Files())
      if (strcasecmp(file.c_str(), name.c_str()) == 0) return dir_ / file;
    return dir_ / name;
  }

  // Scratch files and rename journals left in the tables' folder.
  std::string Leftovers() const {
    std::string left;
    for (const auto &[name, bytes] : Files()) {
      std::string upper = name;
      for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const bool journal = upper.size() > 4 && (upper.find(".RSJ") != std::string::npos || upper.ends_with(".TUL"));
      if (upper.rfind("VLM", 0) == 0 || journal) left += " " + name;
    }
    return left;
  }

  // "" when dbfdump finds the table sound, else what it says.
  std::string Check(const std::string &table) {
    Started check({BinDirectory() + "dbfdump", "--check", table}, dir_.path(), environment_.data(),
                  scripts_ / "check");
    const Outcome run = check.Finish();
    return run.status == 0 ? "" : run.out + run.err;
  }

  // A table of 300 records, SEQ and a level-4 memo NOTES.
  void MakeMemoTable(const std::string &name) {
    ASSERT_NO_FATAL_FAILURE(MustRun("q = new Query(\"create table " + name +
                                        " (seq numeric(5,0), notes memo)\")\nuse " + name +
                                        " exclusive\nfor (var i = 1; i <= 300; i++) { append blank\n"
                                        "replace seq with i, notes with \"old note of record \" + i\n}\n",
                                    "make" + name + ".js"));
  }
  // Every record of the table in natural order, SEQ and NOTES; the count first.
  std::string ReadAll(const std::string &table, const std::string &open = "") {
    const Outcome run = Velmo("use " + table + " " + open + "\n? \"\" + reccount()\ngo top\n"
                          "while (!eof()) { ? \"\" + seq + \"|\" + notes\nskip\n}\n",
                          "read" + table + ".js");
    return run.status == 0 ? run.out : "(velmo failed: " + run.err + ")";
  }

  // Kills `script` at the sampled calls from `marker` on; after each kill the
  // next open of `table` must find it as `before` or as `after` and leave
  // nothing behind. The kills made.
  int KillThrough(const std::string &script, const std::string &name, const std::string &table,
                  const std::string &marker, int ciKills, const std::string &open = "") {
    const std::map<std::string, std::string> pristine = Files();
    const std::string before = ReadAll(table, open);
    // Once to compile the script and settle velmo's own files, once traced.
    MustRun(script, name);
    Restore(pristine);
    const std::vector<Call> calls = Changing(Calls(script, name), marker);
    const std::string after = ReadAll(table, open);
    EXPECT_NE(before, after) << name << " changed nothing";
    EXPECT_FALSE(calls.empty()) << name << ": no call changed the tables; the trace:\n"
                                << Started::Slurp(scripts_ / (name + ".trace")).substr(0, 3000);
    int kills = 0;
    for (const Call &call : Sampled(calls, ciKills)) {
      Restore(pristine);
      if (!KilledAt(call, script, name)) {
        ADD_FAILURE() << name << " was not killed at " << call.line;
        continue;
      }
      ++kills;
      const std::string found = ReadAll(table, open);
      EXPECT_TRUE(found == before || found == after)
          << name << " killed at " << call.line << " left " << found.substr(0, 200);
      EXPECT_EQ(Check(OnDisk(table + ".dbf")), "") << name << " killed at " << call.line;
      EXPECT_EQ(Leftovers(), "") << name << " killed at " << call.line;
    }
    std::printf("%s: killed at %d of %zu calls that change the tables\n", name.c_str(), kills, calls.size());
    Restore(pristine);
    return kills;
  }

  TempDir dir_, scripts_, settings_;
  std::vector<std::string> variables_;
  std::vector<char *> environment_;
};

TEST_F(TableHold, ACommitKilledAtEachCallKeepsEveryMemoOldOrNew) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  ASSERT_NO_FATAL_FAILURE(MakeMemoTable("t"));
  const std::string commit =
      "d = _sys.databases[0]\nuse t\nd.beginTrans()\n"
      "replace notes with \"a longer new note, written inside the transaction, of record \" + seq all\n"
      "f = new File()\nf.create(\"" + scripts_ / "commit\" + \".marker" + "\")\nf.close()\nd.commit()\n";
  EXPECT_GT(KillThrough(commit, "commit.js", "t", "commit.marker", 4, "exclusive"), 0);
}

TEST_F(TableHold, ASortOrCopyKilledAtEachCallLeavesTheOldTableOrTheNew) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  ASSERT_NO_FATAL_FAILURE(MakeMemoTable("s"));
  MustRun("use s\ncopy to d for seq <= 200\nuse d exclusive\nreplace notes with \"the old d \" + seq all\n",
          "maked.js");
  const struct {
    const char *name, *script;
  } cases[] = {{"copyto.js", "use s\ncopy to d\n"}, {"sortto.js", "use s\nsort on seq descending to d\n"}};
  for (const auto &c : cases) EXPECT_GT(KillThrough(c.script, c.name, "d", "", 4), 0) << c.name;
}

TEST_F(TableHold, APackKilledAtEachCallLeavesNoScratchAfterTheNextOpen) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  ASSERT_NO_FATAL_FAILURE(MakeMemoTable("t"));
  MustRun("use t exclusive\nindex on seq tag seq\ndelete for seq > 150\n", "deletes.js");
  EXPECT_GT(KillThrough("use t exclusive\npack\n", "pack.js", "t", "", 5, "exclusive"), 0);
}

// INDEX ON makes its file durable itself: the close after it may find
// nothing else changed and sync nothing.
TEST_F(TableHold, IndexOnSyncsTheNewIndexFile) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  ASSERT_NO_FATAL_FAILURE(MakeMemoTable("t"));
  const std::vector<Call> calls = Calls("use t exclusive\nindex on seq tag seq\nindex on seq to seqs\n", "index.js");
  for (const char *file : {"T.MDX", "SEQS.NDX"}) {
    bool synced = false;
    for (const Call &c : calls)
      synced = synced || ((c.name == "fsync" || c.name == "fdatasync") && strcasestr(c.line.c_str(), file));
    EXPECT_TRUE(synced) << file << " was never synced";
  }
}

// Velmos adding one to one record at once, each under automatic locks:
// every increment lands.
TEST_F(TableHold, AutomaticLocksLoseNoIncrement) {
  const int each = gIncrements > 0 ? gIncrements : 300;
  MustRun("q = new Query(\"create table c (cnt numeric(10,0))\")\nuse c\nappend blank\nreplace cnt with 0\n",
          "makec.js");
  for (int processes : {2, 4}) {
    MustRun("use c\nreplace cnt with 0\n", "zero.js");
    std::vector<std::unique_ptr<Started>> writers;
    for (int p = 0; p < processes; ++p)
      writers.push_back(Start("set reprocess to 100000\nuse c\nfor (var i = 0; i < " + std::to_string(each) +
                                  "; i++) { go 1\nreplace cnt with cnt + 1\n}\n",
                              "add" + std::to_string(p) + ".js"));
    for (auto &w : writers) {
      const Outcome run = w->Finish();
      EXPECT_EQ(run.status, 0) << run.err;
    }
    const Outcome total = Velmo("use c\n? \"\" + cnt\n", "total.js");
    EXPECT_EQ(std::atof(total.out.c_str()), processes * each) << processes << " processes: " << total.out;
  }
}

// One file by two names is one table: an append from itself through a
// link reads the records it had; a copy, sort or total onto it is refused
// while it is open, and leaves it as it was.
TEST_F(TableHold, OneFileThroughALinkIsOneTable) {
  MustRun("q = new Query(\"create table p (name char(10), n numeric(5,0))\")\nuse p\n"
          "for (var i = 1; i <= 10; i++) { append blank\nreplace name with \"N\" + i, n with i\n}\n",
          "makep.js");
  const std::map<std::string, std::string> pristine = Files();
  const struct {
    const char *what, *script;
    int count;  // the records of p after it
    bool refused;
  } cases[] = {
      {"append from a hard link", "use p\nappend from hard\n", 20, false},
      {"append from a symbolic link", "use p\nappend from soft\n", 20, false},
      {"append from a link for a condition", "use p\nappend from soft for n > 5\n", 15, false},
      {"copy onto a hard link", "use p\ncopy to hard\n", 10, true},
      {"copy onto a symbolic link", "use p\ncopy to soft\n", 10, true},
      {"sort onto a link", "use p\nsort on name to soft\n", 10, true},
      {"copy structure onto a link", "use p\ncopy structure to hard\n", 10, true},
      {"total onto a link", "use p exclusive\nindex on name tag name\ntotal on name to soft\n", 10, true},
  };
  int n = 0;
  for (const auto &c : cases) {
    ++n;
    Restore(pristine);
    unlink((dir_ / "soft.dbf").c_str());
    const std::string table = OnDisk("p.dbf");
    ASSERT_EQ(link(table.c_str(), (dir_ / "hard.dbf").c_str()), 0);
    ASSERT_EQ(symlink(table.c_str(), (dir_ / "soft.dbf").c_str()), 0);
    // A script of its own each: an object file newer than its source is used as it is.
    const Outcome run = Velmo(c.script, "link" + std::to_string(n) + ".js");
    if (c.refused)
      EXPECT_NE(run.err, "") << c.what << " was not refused";
    else
      EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(Velmo("use p\n? \"\" + reccount()\n", "count.js").out, std::to_string(c.count) + "\n") << c.what;
    EXPECT_EQ(Check(OnDisk("p.dbf")), "") << c.what;
  }
}

TEST_F(TableHold, JoiningATextToAMemoGivesBoth) {
  ASSERT_NO_FATAL_FAILURE(MakeMemoTable("t"));
  const Outcome run = Velmo("use t\nappend blank\nreplace notes with notes + \"x\"\n? \"[\" + notes + \"]\"\n"
                        "replace notes with notes + \"y\"\n? \"[\" + notes + \"]\"\ngo 1\n"
                        "replace notes with notes + \"!\"\n? \"[\" + notes + \"]\"\n",
                        "join.js");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "[x]\n[xy]\n[old note of record 1!]\n");
}

// A refusal names its cause: who holds a table, which setting of which
// file the engine cannot follow, which field of a damaged table is at fault.
TEST_F(TableHold, EachRefusalNamesItsCause) {
  MustRun("q = new Query(\"create table p (name char(10), notes memo)\")\nuse p\nappend blank\n"
          "replace name with \"A\", notes with \"a note\"\n",
          "makep.js");
  std::unique_ptr<Started> holder = Start("use p exclusive\n? \"held\"\nf = new File()\n"
                                          "while (!f.exists(\"" + scripts_ / "release.flag" + "\")) { }\n",
                                          "holder.js");
  for (int waited = 0; Started::Slurp(scripts_ / "holder.js.run.out").find("held") == std::string::npos; ++waited) {
    ASSERT_LT(waited, 600) << "the holder never opened the table";
    usleep(50000);
  }
  const Outcome byAnother = Velmo("use p\n", "other.js");
  scripts_.write("release.flag", "");
  holder->Finish();
  EXPECT_NE(byAnother.err.find("Another program has it open"), std::string::npos) << byAnother.err;

  const Outcome byThis = Velmo("use p\ncopy to p2\nuse p2 in 0\nselect p\ncopy to p2\n", "this.js");
  EXPECT_NE(byThis.err.find("It is open in this program"), std::string::npos) << byThis.err;

  // Record 1's memo pointer (the 10 bytes after the deleted mark and NAME) past any block.
  std::string table = TempDir::read(OnDisk("p.dbf"));
  const size_t header = static_cast<uint8_t>(table[8]) | static_cast<uint8_t>(table[9]) << 8;
  table.replace(header + 1 + 10, 10, "9999999999");
  dir_.write(OnDisk("p.dbf").substr(dir_.path().size() + 1), table);
  const Outcome damaged = Velmo("use p\nx = \"\" + notes\n", "damaged.js");
  EXPECT_NE(damaged.err.find("memo pointer of field NOTES"), std::string::npos) << damaged.err;

  settings_.write("velmora-engine.cfg", "[ENGINE]\nFSYNC=always\n");
  const Outcome fsync = Velmo("use p\n", "fsync.js");
  EXPECT_NE(fsync.err.find("velmora-engine.cfg:2: FSYNC=always"), std::string::npos) << fsync.err;
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--stride") == 0) gStride = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--increments") == 0) gIncrements = std::atoi(argv[++i]);
  }
  return RUN_ALL_TESTS();
}
