// The program from the command line: the built velmo runs a command string
// or a script file given as its argument and prints to standard output; a
// script file is compiled into its object file, which later runs use while
// it is current.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>


#include <cstdio>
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
std::string VelmoPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1) + "velmo";
}

// Runs velmo with the arguments, in the folder `directory` when one is
// given.
Result RunVelmo(const std::vector<std::string> &arguments, const std::string &directory = "") {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  const std::string program = VelmoPath();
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

TEST(Velmo, RunsTheArgumentAsACommandString) {
  const Result result = RunVelmo({"x = 0; while (x < 5) x += 1; ? x"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "         5\n");
  EXPECT_EQ(result.err, "");
}

TEST(Velmo, RunsAScriptFile) {
  TempDir dir;
  const std::string path =
      dir.write("greet.js", "function greet(name) { return \"Hello, \" + name }\n? greet(\"world\")\n");
  const Result result = RunVelmo({path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Hello, world\n");
}

TEST(Velmo, RunsClassesThatExtendEachOther) {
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

TEST(Velmo, CompilesAScriptIntoItsObjectFileAndRunsThatWhileItIsCurrent) {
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

TEST(Velmo, AScriptWithErrorsLeavesNoObjectFileAndItsErrorIsReportedWithItsLine) {
  TempDir dir;
  dir.write("bad.js", "? \"never\"\nx = 1 + * 2\n");
  const Result result = RunVelmo({"bad.js"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("Expression expected"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("line 2"), std::string::npos) << result.err;
  EXPECT_EQ(ObjectFile(dir, "bad"), "");
}

TEST(Velmo, ReportsAnErrorOnStandardErrorAndFails) {
  const Result result = RunVelmo({"? 1; ? missing"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "         1\n");
  EXPECT_NE(result.err.find("Variable undefined:  missing"), std::string::npos) << result.err;
}

// The final clean-up unloads the plug-in libraries, which get their exit
// call, however the run ended.
TEST(Velmo, UnloadsPluginLibrariesAtExit) {
  TempDir dir;
  setenv("VELMORA_TEST_PLUGIN_LOG", (dir / "log").c_str(), 1);
  const char *declaration = "extern int AddInts(int, int) \"testplugin.so\"; ? AddInts(1, 2)";
  for (const std::string ending : {"", "; quit", "; ? missing"}) {
    const Result result = RunVelmo({declaration + ending});
    EXPECT_EQ(result.out, "         3\n") << ending << result.err;
    EXPECT_EQ(TempDir::read(dir / "log"), "init testplugin\nexit testplugin\n") << ending;
    std::remove((dir / "log").c_str());
  }
  unsetenv("VELMORA_TEST_PLUGIN_LOG");
}

TEST(Velmo, AMissingFileIsReported) {
  const Result result = RunVelmo({"/nonexistent/none.js"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("none.js"), std::string::npos) << result.err;
}

}  // namespace
