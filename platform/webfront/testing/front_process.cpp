// Child-process handling for the web front's tests and benchmark.
#include "platform/webfront/testing/front_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

extern char **environ;

FrontProcess::~FrontProcess() { Stop(); }

// Gives the child a pipe as its standard output and reads the address from the first line written
// there. Once the child runs, a failure goes through Stop, so no process is left behind.
bool FrontProcess::Start(const std::string &program, const std::string &applicationDirectory,
                         const std::vector<std::string> &environment, std::string &error,
                         const std::string &logFile, unsigned descriptorLimit) {
  int out[2];
  if (pipe(out) != 0) {
    error = "no pipe";
    return false;
  }
  std::vector<std::string> variables;
  for (char **e = environ; *e; ++e) variables.push_back(*e);
  for (const std::string &extra : environment) variables.push_back(extra);
  std::vector<char *> envp;
  // Pointers are taken only once the list is complete, since a growing vector moves its strings
  // and would leave them dangling.
  for (std::string &v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string programCopy = program, directoryCopy = applicationDirectory;
  char *argv[] = {programCopy.data(), directoryCopy.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (!logFile.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a child that exits early ends the read below at once
  // instead of after the poll timeout.
  close(out[1]);
  if (failed) {
    close(out[0]);
    // Keeps Stop and the destructor from signalling a process that was never started.
    pid_ = -1;
    error = "cannot start " + program;
    return false;
  }
  // Set from outside once it runs: its start-up needs far fewer.
  rlimit limit = {descriptorLimit, descriptorLimit};
  if (descriptorLimit > 0 && prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr) != 0) {
    error = "cannot limit the descriptors of " + program;
    Stop();
    close(out[0]);
    return false;
  }
  // Reads byte by byte up to the newline; the 30 seconds apply to each wait for a byte, not to the
  // whole line.
  std::string line;
  char c;
  pollfd p = {out[0], POLLIN, 0};
  while (poll(&p, 1, 30000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  size_t colon = line.rfind(':');
  size_t at = line.rfind(" at ");
  if (colon == std::string::npos || at == std::string::npos ||
      (port_ = static_cast<unsigned>(atoi(line.c_str() + colon + 1))) == 0) {
    error = "velmosrv did not start: \"" + line + "\"";
    Stop();
    return false;
  }
  base_ = line.substr(at + 4);
  if (!base_.empty() && base_.back() == '/') base_.pop_back();
  return true;
}

// Returns false when nothing is running or a signal ended the child. The wait has no time limit.
// Resetting pid_ makes a second call harmless, since the system may reuse the number.
bool FrontProcess::Stop() {
  if (pid_ <= 0) return false;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The offset 6 skips "VmRSS:"; atol then passes over the blanks and stops before the unit.
long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
  return 0;
}
