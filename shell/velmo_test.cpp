// The program from the command line: the built velmo starts with a settings
// directory of the test's own (-C), runs a script file, a program with
// arguments or the "COMMAND" setting, prints to standard output, reports
// errors on standard error and answers an exit status that says whether the
// start-up work failed. A script file is compiled into its object file,
// which later runs use while it is current.
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/named_pipe.h"
#include "shell/recent_file_menu.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>


#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// velmo lies beside this test program.
std::string BinDirectory() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1);
}

// Runs a program with the arguments, in the folder `directory` when one is
// given.
Result Spawn(const std::string &program, const std::vector<std::string> &arguments,
             const std::string &directory) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  Result result;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) return result;
  result.out = ReadAll(out[0]);
  result.err = ReadAll(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs a program that stays until it is asked to close (a server agent):
// once `marker` has appeared on its standard output or error it gets
// SIGTERM, and what it writes until it ends is collected. A program that
// shows no marker within 60 s, or does not end, is killed and fails. Without
// a marker it is only watched: one that stops writing for 60 s without
// ending is killed.
Result RunUntilThenClose(const std::string &program, const std::vector<std::string> &arguments,
                         const std::string &marker, const std::string &directory = "") {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  Result result;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) return result;
  bool closing = marker.empty();
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, 60000) <= 0) {
      ADD_FAILURE() << "no marker or no end: " << result.err;
      kill(pid, SIGKILL);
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
      (fd.fd == out[0] ? result.out : result.err).append(buffer, static_cast<size_t>(n));
    }
    if (!closing && (result.out + result.err).find(marker) != std::string::npos) {
      closing = true;
      kill(pid, SIGTERM);
    }
  }
  for (pollfd &fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Each test's velmo reads and writes its settings in a folder of its own,
// and runs without a display: on one it would show its frame and wait for a
// person to close it.
class Velmo : public ::testing::Test {
 protected:
  ScopedEnv noDisplay{"DISPLAY", nullptr};
  TempDir settings;

  // velmo -C<settings> with the arguments.
  Result RunVelmo(const std::vector<std::string> &arguments, const std::string &directory = "") {
    std::vector<std::string> all{"-C" + settings.path()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return Spawn(BinDirectory() + "velmo", all, directory);
  }
  // The settings file, and velmo run without an argument: its "COMMAND".
  void WriteSettings(const std::string &text) { settings.write("VELMO.INI", text); }
  Result RunCommand(const std::string &command) {
    WriteSettings("[CommandSettings]\nCOMMAND=" + command + "\n");
    return RunVelmo({});
  }
};

TEST_F(Velmo, WithoutAnArgumentTheCommandSettingRuns) {
  const Result result = RunCommand("x = 0; while (x < 5) x += 1; ? x");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "         5\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(Velmo, RunsAScriptFileFromAFreshSettingsDirectory) {
  TempDir dir;
  const std::string path = dir.write("hello.js", "function greet(name) { return \"Hello, \" + name }\n"
                                                 "? greet(\"world\")\n");
  const Result result = RunVelmo({path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Hello, world\n");
  EXPECT_EQ(result.err, "");
}

// A run that shows no window never loads the X libraries nor cairo: they
// load when a display is opened or something is first drawn. The loader's
// own trace names every library it loads.
TEST_F(Velmo, ARunWithoutWindowsLoadsNoXLibraryNorCairo) {
  TempDir dir;
  const std::string path = dir.write("count.js", "x = 0; while (x < 3) x += 1; ? x\n");
  struct Case {
    const char *what;
    const char *display;  // null: unset
    std::vector<std::string> arguments;
  } cases[] = {
      {"no DISPLAY", nullptr, {path}},
      {"--no-display", ":0", {"--no-display", path}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv trace("LD_DEBUG", "files");
    const Result result = RunVelmo(c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "         3\n");
    ASSERT_NE(result.err.find("file=libc.so.6"), std::string::npos) << "the loader's trace is missing";
    for (const char *library : {"libxcb", "libX11", "libxkbcommon", "libcairo", "libfontconfig"})
      EXPECT_EQ(result.err.find(std::string("file=") + library), std::string::npos) << library << " was loaded";
  }
}

TEST_F(Velmo, TheApplicationObjectAnswersForInsertModeAndTheFramesBars) {
  WriteSettings("[Desktop]\nStatusBar=0\n");
  TempDir dir;
  const std::string path = dir.write("app.js",
                                     "? _sys.Insert\n_sys.Insert = false\n? _sys.Insert\n"
                                     "? _sys.statusBar\n_sys.statusBar = true\n? _sys.statusBar\n"
                                     "? _sys.speedBar\n_sys.speedBar = true\n"
                                     "? \"[\" + _sys.DdeServiceName + \"]\"\n_sys.DdeServiceName = \"X\"\n"
                                     "? \"[\" + _sys.DdeServiceName + \"]\"\n? _sys.frameWin == null\n");
  const Result result = RunVelmo({path});
  EXPECT_EQ(result.status, 0) << result.err;
  // The status bar starts hidden as the settings ask; no tool bar exists,
  // so none shows, and the wish is kept for it.
  EXPECT_EQ(result.out, "true\nfalse\nfalse\ntrue\nfalse\n[]\n[]\nfalse\n") << "the frame has its script object";
  EXPECT_NE(TempDir::read(settings.path() + "/VELMO.INI").find("[Toolbars]\nStandard=1"), std::string::npos);
}

// The value of a key in a settings file's section, or "<none>".
std::string SettingIn(const std::string &ini, const std::string &section, const std::string &key) {
  size_t at = ini.find("[" + section + "]\n");
  if (at == std::string::npos) return "<none>";
  const size_t end = ini.find("\n[", at);
  for (at = ini.find('\n', at); at < end && at != std::string::npos; at = ini.find('\n', at + 1))
    if (ini.compare(at + 1, key.size() + 1, key + "=") == 0)
      return ini.substr(at + key.size() + 2, ini.find('\n', at + 1) - at - key.size() - 2);
  return "<none>";
}

TEST_F(Velmo, TheFrameKeepsTheDesktopForTheNextStartWhenItCloses) {
  struct Case {
    const char *settings;
    const char *maximized, *position;
  } cases[] = {
      // A first start: a maximised frame over 90% by 80% of the screen.
      {"", "1", "51 77 972 691"},
      {"[Desktop]\nMaximized=0\nPosition=10 20 410 320\n", "0", "10 20 410 320"},
  };
  for (const Case &c : cases) {
    WriteSettings(std::string(c.settings) + "[CommandSettings]\nCOMMAND=? 1\n");
    const Result result = RunVelmo({});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string ini = TempDir::read(settings / "VELMO.INI");
    EXPECT_EQ(SettingIn(ini, "Desktop", "Maximized"), c.maximized) << ini;
    EXPECT_EQ(SettingIn(ini, "Desktop", "Position"), c.position) << ini;
    // No Script Pad and no navigator exist to be open.
    EXPECT_EQ(SettingIn(ini, "ScriptPad", "Open"), "0") << ini;
    EXPECT_EQ(SettingIn(ini, "VelmoraExplorer", "Open"), "0") << ini;
  }
}

// The application's session is the scripts' own, the default session:
// running, without a logon, and the same object each time.
TEST_F(Velmo, TheApplicationsSessionIsTheDefaultSession) {
  TempDir dir;
  const std::string path = dir.write("session.js",
                                     "s = _sys.session\n? s.className + \" \" + (s.handle != 0) + \" \" + s.access()\n"
                                     "? s == _sys.session\n? s.login(\"x\", \"ann\", \"sales\")\n");
  const Result result = RunVelmo({path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Session true 0\ntrue\nfalse\n");
}

// The application's database list holds the default session's standard
// database: no name, open.
TEST_F(Velmo, TheApplicationsDatabasesHoldTheDefaultSessionsStandardDatabase) {
  TempDir dir;
  const std::string path =
      dir.write("databases.js",
                "d = _sys.databases[0]\n? _sys.databases.length + \" \" + d.className + \" [\" + d.databaseName + "
                "\"] \" + d.active + \" \" + (d.handle != 0)\n");
  const Result result = RunVelmo({path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "1 Database [] true true\n");
}

TEST_F(Velmo, RunsAProgramWithItsArguments) {
  TempDir dir;
  // A program whose main code only declares runs its function of the
  // program's name (the file's, which resolves upper-cased) with the
  // arguments.
  dir.write("greet.js", "function GREET(a, b, c) { ? a, b, c }\n");
  // The words after the program's name: a plain one becomes a string (its
  // quotes and backslashes kept), a quoted one stays as written.
  const Result result = RunVelmo({"greet", "it\"s\\", "'two words'", "3"}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "it\"s\\ two words 3\n");
}

TEST_F(Velmo, RunsClassesThatExtendEachOther) {
  TempDir dir;
  const std::string path = dir.write("shapes.js",
                                     "class Shape {\n  function describe() { return \"shape\" }\n}\n"
                                     "class Box extends Shape {\n"
                                     "  function describe() { return \"box of \" + super::describe() }\n}\n"
                                     "b = new Box()\n? b.describe()\n");
  const Result result = RunVelmo({path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "box of shape\n");
}

// A form as a script class: defined, made, given properties in its scale
// unit, opened in its window, replaced (and closed) by a new form of its
// name and released.
TEST_F(Velmo, RunsFormsAsScriptClasses) {
  TempDir dir;
  const std::string path = dir.write(
      "orders.js",
      "class Orders extends Form(\"orders\") {\n"
      "  this.title = \"Orders\"\n"
      "  this.metric = 6\n"
      "  this.width = 480\n"
      "  function describe() { return this.title + \" \" + this.width }\n"
      "}\n"
      "f = new Orders()\n"
      "? f.describe()\n"
      "f.metric = 1\n"
      "f.width = 1440\n"
      "f.metric = 6\n"
      "? f.width\n"
      "? \"open\", f.open()\n"
      "try { f.gridLineWidth = -3 } catch (Exception e) { ? \"grid\", e.code }\n"
      "g = new Form(\"orders\")\n"
      "try { ? f.title } catch (Exception e) { ? \"released\", e.code }\n"
      "? g.release()\n");
  const Result result = RunVelmo({path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Orders 480.00\n        96.00\nopen true\ngrid        192\nreleased        281\ntrue\n");
}

// Without a display nobody can close a form the script left open: the run
// ends, and the form with it.
TEST_F(Velmo, AFormLeftOpenEndsWithTheRunWithoutADisplay) {
  TempDir dir;
  const std::string path = dir.write("left.js",
                                     "f = new Form(\"left\")\n"
                                     "b = new Button(f, \"ok\")\n"
                                     "? f.open()\n");
  const Result result = RunVelmo({path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "true\n");
}

// The object file of a program of the folder, found without regard to case
// (the system names it after the source's resolved, upper-cased name).
std::string ObjectFile(const TempDir &dir, const std::string &program) {
  std::string found;
  DIR *folder = opendir(dir.path().c_str());
  while (dirent *entry = folder ? readdir(folder) : nullptr)
    if (strcasecmp(entry->d_name, (program + ".jo").c_str()) == 0) found = dir / entry->d_name;
  if (folder) closedir(folder);
  return found;
}

struct stat Stat(const std::string &path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info;
}

void SetAge(const std::string &path, int secondsAgo) {
  timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= secondsAgo;
  times[1] = times[0];
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

TEST_F(Velmo, CompilesAScriptIntoItsObjectFileAndRunsThatWhileItIsCurrent) {
  TempDir dir;
  dir.write("helper.js", "function helper(x) { return x * 2 }\n");
  const std::string source = dir.write("prog.js", "? \"twice\", helper(21)\n");
  Result result = RunVelmo({"prog.js"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "twice         42\n");
  const std::string object = ObjectFile(dir, "prog");
  ASSERT_NE(object, "") << "the object file is left";
  ASSERT_NE(ObjectFile(dir, "helper"), "");
  const struct stat compiled = Stat(object);

  // The second run reads the object file: it is the same file, untouched.
  result = RunVelmo({"prog.js"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "twice         42\n");
  const struct stat reused = Stat(object);
  EXPECT_EQ(reused.st_ino, compiled.st_ino);
  EXPECT_EQ(reused.st_mtim.tv_sec, compiled.st_mtim.tv_sec);
  EXPECT_EQ(reused.st_mtim.tv_nsec, compiled.st_mtim.tv_nsec);

  // A source changed after its object file was written is compiled again
  // (compile-on-change is on by default).
  dir.write("prog.js", "? \"changed\", helper(2)\n");
  SetAge(object, 100);
  SetAge(source, 50);
  result = RunVelmo({"prog.js"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "changed          4\n");
  EXPECT_NE(Stat(ObjectFile(dir, "prog")).st_ino, compiled.st_ino) << "written anew";
}

TEST_F(Velmo, AScriptWithErrorsLeavesNoObjectFileAndItsErrorIsReportedWithItsLine) {
  TempDir dir;
  dir.write("bad.js", "? \"never\"\nx = 1 + * 2\n");
  const Result result = RunVelmo({"bad.js"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Expression expected"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("line 2"), std::string::npos) << result.err;
  EXPECT_EQ(ObjectFile(dir, "bad"), "");
}

TEST_F(Velmo, ReportsAnErrorOnStandardErrorAndFails) {
  const Result result = RunCommand("? 1; ? missing");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "         1\n");
  EXPECT_NE(result.err.find("Variable undefined:  missing"), std::string::npos) << result.err;
}

// The final clean-up unloads the plug-in libraries, which get their exit
// call, however the run ended.
TEST_F(Velmo, UnloadsPluginLibrariesAtExit) {
  TempDir dir;
  setenv("VELMORA_TEST_PLUGIN_LOG", (dir / "log").c_str(), 1);
  const char *declaration = "extern int AddInts(int, int) \"testplugin.so\"; ? AddInts(1, 2)";
  for (const std::string ending : {"", "; quit", "; ? missing"}) {
    const Result result = RunCommand(declaration + ending);
    EXPECT_EQ(result.out, "         3\n") << ending << result.err;
    EXPECT_EQ(TempDir::read(dir / "log"), "init testplugin\nexit testplugin\n") << ending;
    std::remove((dir / "log").c_str());
  }
  unsetenv("VELMORA_TEST_PLUGIN_LOG");
}

TEST_F(Velmo, AMissingFileIsReported) {
  const Result result = RunVelmo({"/nonexistent/none.js"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("none.js"), std::string::npos) << result.err;
}

// A rowset's event handler given as a code block that fails is reported as
// a named handler's failure is, and the program goes on.
TEST_F(Velmo, AFailingHandlerCodeBlockIsReportedAndTheRunGoesOn) {
  TempDir dir;
  dir.write("people.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}}));
  const std::string path = dir.write("handler.js",
                                     "q = new Query(\"select * from people\")\n"
                                     "q.rowset.canNavigate = {|| nosuchvar}\n"
                                     "q.rowset.next()\n"
                                     "? \"after\"\n");
  const Result result = RunVelmo({path}, dir.path());
  EXPECT_EQ(result.out, "after\n");
  EXPECT_NE(result.err.find("Variable undefined:  nosuchvar"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("Fatal"), std::string::npos) << result.err;
}

// Two programs on one shared table: while the first holds a record's lock,
// the second can read the record but not lock it, however often it tries.
TEST_F(Velmo, ASecondProgramCannotLockARecordTheFirstHolds) {
  TempDir dir;
  dir.write("people.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}}));
  const std::string holder = dir.write("holder.js",
                                       "use people\n"
                                       "? rlock()\n"
                                       "f = new File()\n"
                                       "f.create(\"locked.flag\")\n"
                                       "f.close()\n"
                                       "while (!f.exists(\"release.flag\")) {}\n");
  const std::string other = dir.write("other.js",
                                      "use people\n"
                                      "set reprocess to 3\n"
                                      "? name\n"
                                      "? rlock()\n"
                                      "skip\n"
                                      "? rlock()\n");
  TempDir holderSettings;
  const std::string velmo = BinDirectory() + "velmo";
  const std::string settingsArgument = "-C" + holderSettings.path();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char *argv[] = {const_cast<char *>(velmo.c_str()), const_cast<char *>(settingsArgument.c_str()),
                  const_cast<char *>(holder.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, velmo.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  struct stat flag {};
  for (int wait = 0; wait < 600 && stat((dir.path() + "/locked.flag").c_str(), &flag) != 0; ++wait) usleep(50000);
  const Result result = RunVelmo({other}, dir.path());
  dir.write("release.flag", "");
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Ann\nfalse\ntrue\n");
}

}  // namespace

// ---- The settings file and the switches ----

// velmo copied beside its libraries into a folder of its own, run without
// -C from another folder.
TEST(VelmoSettings, TheSettingsFileIsFoundInTheCurrentDirectoryElseBesideTheProgram) {
  ScopedEnv noDisplay("DISPLAY", nullptr);
  TempDir home, work;
  for (const char *file : {"velmo", "VELM0009.DLL", "ZLW32.DLL"})
    std::filesystem::copy_file(BinDirectory() + file, home / file);
  home.write("VELMO.INI", "[CommandSettings]\nCOMMAND=? \"beside the program\"\n");
  Result result = Spawn(home / "velmo", {}, work.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "beside the program\n");
  // A file in the current directory wins.
  work.write("VELMO.INI", "[CommandSettings]\nCOMMAND=? \"in the current directory\"\n");
  result = Spawn(home / "velmo", {}, work.path());
  EXPECT_EQ(result.out, "in the current directory\n") << result.err;
}

TEST_F(Velmo, TheRecentFilesGoBackIntoTheSettingsFile) {
  TempDir dir;
  dir.write("first.js", "? 1\n");
  dir.write("second.js", "? 2\n");
  WriteSettings("[MRU_Files]\nMaximumSize=3\n");
  ASSERT_EQ(RunVelmo({"first.js"}, dir.path()).status, 0);
  ASSERT_EQ(RunVelmo({"second.js"}, dir.path()).status, 0);
  const std::string ini = TempDir::read(settings / "VELMO.INI");
  // Most recent first: the second run read the first's list and added its
  // own file in front.
  EXPECT_NE(ini.find("Order=ba"), std::string::npos) << ini;
  EXPECT_NE(ini.find("SECOND.JS"), std::string::npos) << ini;
  EXPECT_NE(ini.find("FIRST.JS"), std::string::npos) << ini;
  EXPECT_NE(ini.find("MaximumSize=3"), std::string::npos) << ini;
}

// The list a real run reads, keeps and writes back: each run's script goes
// first in a free slot, the oldest entry leaves when the list is full, and
// the entries a run does not touch keep their text, so the next start opens
// them as recorded (a mode out of range as 3, a type outside the table by
// the extension).
TEST_F(Velmo, RecentFilesKeepTheirRecordsAcrossRealRuns) {
  TempDir dir;
  dir.write("new.js", "? 1\n");
  dir.write("more.js", "? 2\n");
  const std::string longName =
      "/srv/applications/accounting/year_end/reports_of_the_whole_year/summary_by_region.jrp";
  WriteSettings("[MRU_Files]\nMaximumSize=4\nOrder=abc\na=/srv/app/q.qry,2,9\nb=" + longName +
                ",10,3\nc=/srv/app/odd.js,99,3\n");
  ASSERT_EQ(RunVelmo({"new.js"}, dir.path()).status, 0);
  std::string ini = TempDir::read(settings / "VELMO.INI");
  EXPECT_EQ(SettingIn(ini, "MRU_Files", "Order"), "dabc");
  EXPECT_NE(SettingIn(ini, "MRU_Files", "d").find("NEW.JS,12,0"), std::string::npos) << ini;

  ASSERT_EQ(RunVelmo({"more.js"}, dir.path()).status, 0);
  ini = TempDir::read(settings / "VELMO.INI");
  EXPECT_EQ(SettingIn(ini, "MRU_Files", "Order"), "cdab") << "the oldest left, its slot reused";
  EXPECT_NE(SettingIn(ini, "MRU_Files", "c").find("MORE.JS,12,0"), std::string::npos) << ini;
  EXPECT_EQ(SettingIn(ini, "MRU_Files", "a"), "/srv/app/q.qry,2,9");
  EXPECT_EQ(SettingIn(ini, "MRU_Files", "b"), longName + ",10,3");

  struct Case {
    const char *slot;
    int type;
    int mode;
  } cases[] = {{"a", 2, 3}, {"b", 10, 3}, {"c", 12, 3}};  // modes 9 and 0 are out of range
  for (const Case &c : cases) {
    const RecentFileOpen open = ParseRecentFileEntry(SettingIn(ini, "MRU_Files", c.slot));
    EXPECT_EQ(open.type, c.type) << c.slot;
    EXPECT_EQ(open.mode, c.mode) << c.slot;
  }
  EXPECT_EQ(ParseRecentFileEntry("/srv/app/odd.js,99,3").type, 12) << "a type outside the table: the extension's";
}

// Nobody can be asked to retry without a display: the log says why
// protected tables stay closed, and the start-up work runs.
TEST_F(Velmo, AnUnreadableSecurityDatabaseIsLoggedAndTheStartUpGoesOn) {
  settings.write("security/DBSYSTEM.DB", "not a security database");
  WriteSettings("[CommandSettings]\nDbSystem=security\nCOMMAND=? \"started\"\n");
  const Result result = RunVelmo({});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "started\n");
  EXPECT_NE(result.err.find("DBSYSTEM.DB cannot be opened: the tables it protects stay closed."), std::string::npos)
      << result.err;
}

TEST_F(Velmo, AServerAgentReadsItsOwnSettingsFileAndStaysUntilItIsClosed) {
  WriteSettings("[CommandSettings]\nCOMMAND=? \"designer\"\n");
  settings.write("VELMOSRV.INI", "[CommandSettings]\nCOMMAND=? \"server agent\"\n");
  const std::string velmo = BinDirectory() + "velmo";
  Result result = RunUntilThenClose(velmo, {"-C" + settings.path(), "-pn2", "-pw0"}, "server agent");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "server agent\n");
  // -PR opens the request pipe of the -PN number in the run directory; one
  // that another server holds cannot be opened: the agent says so and ends.
  TempDir run;
  ScopedEnv runDirectory("VELMORA_RUN_DIR", run.path().c_str());
  result = RunUntilThenClose(velmo, {"-C" + settings.path(), "-pn2", "-pw0", "-pr0"}, "server agent");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("request pipe"), std::string::npos) << result.err;
  const HANDLE held = CreateNamedPipeA("\\\\.\\pipe\\VELMO2", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  result = RunUntilThenClose(velmo, {"-C" + settings.path(), "-pn2", "-pw0", "-pr0"}, "");
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("The request pipe \\\\.\\pipe\\VELMO2 cannot be opened."), std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "") << "nothing ran";
  CloseHandle(held);
}

TEST_F(Velmo, AServerAgentReachesItsLoopAndClosesInTheApplicationsOrder) {
  settings.write("VELMOSRV.INI", "[CommandSettings]\nCOMMAND=? \"ready\"\n");
  const Result result =
      RunUntilThenClose(BinDirectory() + "velmo-traced", {"-C" + settings.path(), "-PW1"}, "step: main loop\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "ready\n");
  EXPECT_EQ(result.err,
            "step: started\n"
            "step: main loop\n"
            "step: quit\n"
            "step: main frame\n"
            "step: recent files\n"
            "step: printer object\n"
            "step: _sys objects\n"
            "step: program directory and system table\n"
            "step: message queue\n"
            "step: plug-in libraries\n"
            "step: run time and database layer\n"
            "step: low-level files\n"
            "step: locale\n"
            "step: console\n"
            "step: resource library\n");
}

TEST_F(Velmo, TheDesignerShowsTheSplashScreenUnlessTheSettingsSayNot) {
  struct Case {
    const char *settings;
    bool splash;
  } cases[] = {
      {"[CommandSettings]\nCOMMAND=? \"ready\"\n", true},
      {"[CommandSettings]\nCOMMAND=? \"ready\"\n[Desktop]\nSplashScreen=0\n", false},
  };
  for (const Case &c : cases) {
    WriteSettings(c.settings);
    const Result result =
        RunUntilThenClose(BinDirectory() + "velmo-traced", {"-C" + settings.path()}, "step: main loop\n");
    EXPECT_EQ(result.err.rfind("step: splash screen\nstep: started\n", 0) == 0, c.splash) << c.settings << result.err;
  }
}

// The application's printer object is `_sys.printer`: the default printer
// of the profile's "windows" section with its setup, or none.
TEST_F(Velmo, TheApplicationsPrinterIsTheProfilesDefaultPrinter) {
  settings.write("win.ini", "[windows]\ndevice=Laser,winspool,LPT1:\n[devices]\nLaser=winspool,LPT1:\n");
  setenv("VELMORA_SETTINGS_DIR", settings.path().c_str(), 1);
  Result result = RunCommand("? _sys.printer.className, _sys.printer.HiddenPrinterName, _sys.printer.portName");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "PRINTER Laser LPT1:\n");
  settings.write("win.ini", "[devices]\nLaser=winspool,LPT1:\n");
  result = RunCommand("_sys.printer.printerName = \"Laser\"; ? _sys.printer.HiddenPrinterName, _sys.printer.copies == 1");
  unsetenv("VELMORA_SETTINGS_DIR");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Laser true\n");
}

// ---- Exit statuses ----

TEST_F(Velmo, TheExitStatusSaysWhetherTheStartUpWorkFailed) {
  TempDir dir;
  dir.write("fails.js", "? \"before\"\n? missing\n? \"after\"\n");
  dir.write("quits.js", "? \"bye\"\nquit\n? \"never\"\n");
  dir.write("throws.js", "throw new Exception()\n");
  dir.write("notes.txt", "text\n");
  dir.write("classes.jco", "");
  struct Case {
    const char *file;
    int status;
    const char *out;
    const char *err;  // a part of the messages
  } cases[] = {
      {"fails.js", 1, "before\n", "Variable undefined:  missing"},
      {"quits.js", 0, "bye\n", ""},
      {"throws.js", 1, "", "Velmora"},
      // A text opens in the editor, which nobody sees without a display.
      {"notes.txt", 0, "", "Editor window not shown: notes.txt - Text"},
      {"classes.jco", 1, "", "classes.jco cannot be opened"},
      {"none.js", 1, "", "File not found"},
      {"a_start_up_name_of_over_255_characters_is_no_valid_name_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.js", 1, "",
       "Invalid file name"},
  };
  for (const Case &c : cases) {
    const Result result = RunVelmo({c.file}, dir.path());
    EXPECT_EQ(result.status, c.status) << c.file << result.err;
    EXPECT_EQ(result.out, c.out) << c.file;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << c.file << ": " << result.err;
  }
}

// ---- The main loop ----

// The handler lives in a custom-class file, whose functions stay callable
// after the start-up command that set the timer has ended.
TEST_F(Velmo, RunsUntilTheTimersItLeftRunningStop) {
  TempDir dir;
  dir.write("ticker.cc", "function tick() {\n  this.count++\n"
                         "  if (this.count == 3) { this.enabled = false; ? \"ticked\", this.count }\n}\n");
  WriteSettings("[CustomClasses]\ncc0=ticker.cc\n[CommandSettings]\n"
                "COMMAND=t = new Timer(); t.interval = 0.02; t.count = 0; t.onTimer = tick; t.enabled = true; "
                "? \"started\"\n");
  const Result result = RunVelmo({}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "started\nticked          3\n");
}

TEST_F(Velmo, CustomClassesLoadBeforeTheStartUpArgumentAndAFailureIsReported) {
  TempDir dir;
  dir.write("shapes.cc", "class Square { function area(s) { return s * s } }\n");
  dir.write("names.cc", "class Greeter { function hello() { return \"hello\" } }\n");
  WriteSettings("[CustomClasses]\ncc0=shapes.cc\ncc1=missing.cc\ncc5=names.cc\n"
                "[CommandSettings]\nCOMMAND=? new Square().area(4), new Greeter().hello()\n");
  const Result result = RunVelmo({}, dir.path());
  EXPECT_EQ(result.out, "        16 hello\n");
  EXPECT_NE(result.err.find("File not found:  missing.cc"), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 1) << "a custom class failed";
}

TEST_F(Velmo, ScriptsReachTheSysObjects) {
  TempDir dir;
  const std::string out = dir / "ran.txt";
  const Result result = RunCommand("? _sys.scripts.className, _sys.os.className; _sys.scriptOut.writeln(\" to\", 1); "
                                   "? _sys.os.exec(\"" + BinDirectory() + "run_probe " + out + " x\", true)");
  EXPECT_EQ(result.status, 0) << result.err;
  // "?" starts a line before its values; writeln ends one after them.
  EXPECT_EQ(result.out, "scripts os to          1\n\n         0\n");
  EXPECT_EQ(TempDir::read(out), "x\n");
}

// The bundled sample, copied into a folder of the test's own, with its
// report written into another.
TEST_F(Velmo, RunsTheBundledSample) {
  TempDir dir, output;
  const char *source = std::getenv("VELMORA_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::filesystem::copy_file(std::string(source) + "/samples/orders.js", dir / "orders.js");
  setenv("TMPDIR", output.path().c_str(), 1);
  const Result result = RunVelmo({"orders.js"}, dir.path());
  unsetenv("TMPDIR");
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string report = "  Ada owes 120 by 2024-2-14\n  Brook owes 75 by 2024-3-6 (rush)\n"
                             "  Cyd owes 42 by 2025-1-19\n  3 orders, 237 in all\n";
  EXPECT_EQ(result.out, "Report written to " + output.path() + "/VELMORA-ORDERS.TXT:\n" + report);
  EXPECT_EQ(TempDir::read(output / "VELMORA-ORDERS.TXT"),
            "Ada owes 120 by 2024-2-14\r\nBrook owes 75 by 2024-3-6 (rush)\r\nCyd owes 42 by 2025-1-19\r\n"
            "3 orders, 237 in all\r\n");
}

// A file named on the command line is the one in the folder velmo was
// started in, though the settings remember another folder from the last
// run; a run without one goes on in the folder the last run ended in.
TEST_F(Velmo, AFileNamedOnTheCommandLineIsFoundWhereTheRunStarted) {
  TempDir first, second;
  first.write("prog.js", "? \"first\"\n");
  second.write("prog.js", "? \"second\"\n");
  Result result = RunVelmo({"prog.js"}, first.path());
  EXPECT_EQ(result.out, "first\n") << result.err;
  result = RunVelmo({"prog.js"}, second.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "second\n") << result.err;
  result = RunVelmo({"prog"}, first.path());
  EXPECT_EQ(result.out, "first\n") << "a program named by its name, too: " << result.err;
  // The last run's folder is remembered for a run that names nothing.
  const std::string ini = TempDir::read(settings / "VELMO.INI");
  settings.write("VELMO.INI", ini + "[CommandSettings]\nCOMMAND=prog()\n");
  result = RunVelmo({}, second.path());
  EXPECT_EQ(result.out, "first\n") << result.err;

  // A path below the start folder, as from a checkout.
  const char *source = std::getenv("VELMORA_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  TempDir checkout;
  std::filesystem::create_directory(checkout / "samples");
  std::filesystem::copy_file(std::string(source) + "/samples/tour.js", checkout / "samples/tour.js");
  result = RunVelmo({"samples/tour.js"}, checkout.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Fibonacci numbers:"), std::string::npos) << result.out << result.err;
}

// "Desktop"/"LogFile" sends the output to the log file as well; the file is
// complete, with its end-of-file mark, when the program has ended.
TEST_F(Velmo, TheLogFileTakesTheOutputToo) {
  const std::string log = settings / "run.log";
  WriteSettings("[Desktop]\nLogFile=1\nLogFileName=" + log + "\n[CommandSettings]\nCOMMAND=? \"logged\"\n");
  const Result result = RunVelmo({});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "logged\n");
  EXPECT_EQ(TempDir::read(log), "\r\nlogged\x1A");
}

// ---- Nobody to answer ----

// A protected table in the folder velmo runs in, with its security database
// in the settings folder: opening the table without a logon asks for one in
// the logon dialog, which nobody can answer unless a display shows it.
class VelmoWithoutAPerson : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    std::filesystem::create_directories(settings / "security");
    IDatabaseLayerServices *previous = StartTestDatabaseLayer();
    SetSessionDirectory(CurrentContext(), WindowsName(work.path()).c_str());
    const bool made = MakeProtectedStaffTable(work.path(), WindowsName(settings / "security/DBSYSTEM.DB"));
    StopTestDatabaseLayer(previous);
    ASSERT_TRUE(made);
    const std::string common = "[CommandSettings]\nDbSystem=security\n";
    settings.write("VELMO.INI", common);
    settings.write("VELMOSRV.INI", common + "COMMAND=open_staff()\n");
    // The open fails; what follows it shows whether the run went on.
    work.write("open_staff.js", "try {\n  use staff\n} catch (Exception e) {\n  ? \"not opened\"\n}\n? \"went on\"\n");
  }

  TempDir settings, work;
};

// The logon dialog answers Cancel at once and says so on standard error
// instead of waiting for ever: the open fails as a refused logon does, in a
// run without DISPLAY and in one told --no-display.
TEST_F(VelmoWithoutAPerson, ALogonDialogIsCancelledAtOnceWithoutADisplay) {
  struct Case {
    const char *what;
    const char *display;  // null: unset
    std::vector<std::string> arguments;
  } cases[] = {
      {"no DISPLAY", nullptr, {"open_staff.js"}},
      {"--no-display", ":0", {"--no-display", "open_staff.js"}},
      {"--no-display among the switches", ":0", {"-X", "--no-display", "-U", "open_staff.js"}},
      {"a DISPLAY no server answers", ":97531", {"open_staff.js"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv display("DISPLAY", c.display);
    std::vector<std::string> arguments{"-C" + settings.path()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Result result = RunUntilThenClose(BinDirectory() + "velmo", arguments, "", work.path());
    EXPECT_EQ(result.out, "not opened\nwent on\n") << result.err;
    EXPECT_NE(result.err.find("answered Cancel (non-interactive)"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("The display :97531 cannot be used") != std::string::npos,
              std::string(c.what) == "a DISPLAY no server answers")
        << result.err;
  }
  // A script that ends on the refused open fails the run.
  work.write("use_staff.js", "use staff\n? \"never\"\n");
  ScopedEnv display("DISPLAY", nullptr);
  const Result result = RunUntilThenClose(BinDirectory() + "velmo", {"-C" + settings.path(), "use_staff.js"}, "",
                                          work.path());
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "");
}

// A server agent never has a person in front of it, display or not: its
// start-up work gets past the dialog and the agent waits for what comes next.
TEST_F(VelmoWithoutAPerson, AServerAgentGetsPastTheLogonDialog) {
  ScopedEnv display("DISPLAY", ":0");
  const Result result = RunUntilThenClose(BinDirectory() + "velmo", {"-C" + settings.path(), "-PW1"}, "went on",
                                          work.path());
  EXPECT_EQ(result.out, "not opened\nwent on\n") << result.err;
  EXPECT_NE(result.err.find("answered Cancel (non-interactive)"), std::string::npos) << result.err;
}

// --help and --version answer at once, before any settings file or program
// is looked for, and leave nothing behind in the current folder.
TEST(VelmoInformationSwitches, AnswerAndExitZero) {
  struct Case {
    const char *argument;
    const char *expected;
  } cases[] = {{"--help", "Usage: velmo [-C<dir>]"}, {"--version", "velmo (Velmora) 1.0\n"}};
  for (const Case &c : cases) {
    TempDir dir;
    const Result result = Spawn(BinDirectory() + "velmo", {c.argument}, dir.path());
    EXPECT_EQ(result.status, 0) << c.argument << result.err;
    EXPECT_EQ(result.out.rfind(c.expected, 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.argument;
  }
}
