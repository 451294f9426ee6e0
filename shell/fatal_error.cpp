// The fatal-error report, the system-log entry and the server agent's
// restart. Everything the signal handler needs is made before a fault can
// happen: it only writes, forks and execs.
#include "shell/fatal_error.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "foundation/res_string.h"
#include "foundation/startup_switches.h"

namespace {

constexpr UINT kFatalCaption = 33400;
constexpr UINT kFatalQuestion = 33401;
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

struct FatalState {
  std::string caption;
  std::string report;  // what the handler writes: the caption and what happened
  bool restarts = false;
  std::vector<std::string> arguments;
  std::vector<char *> argv;
  std::string directory;  // the replacement's working directory
};
FatalState fatal;

void WriteAll(const std::string &text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void OnFatalError(int) {
  WriteAll(fatal.report);
  if (fatal.restarts) {
    syslog(LOG_ERR, "%s", fatal.caption.c_str());
    if (fork() == 0) {
      if (!fatal.directory.empty() && chdir(fatal.directory.c_str()) != 0) _exit(EXIT_FAILURE);
      execv(fatal.argv[0], fatal.argv.data());
      _exit(EXIT_FAILURE);
    }
  }
  _exit(EXIT_FAILURE);
}

}  // namespace

void PrepareFatalErrorTexts() {
  if (!IsExceptionTrappingOn()) return;
  fatal.caption = LoadResourceText(kFatalCaption, 255);
  // No question can be answered after a fault (the program cannot go on
  // where it stopped): the report keeps the first sentence, which says
  // what happened, and the program ends.
  fatal.report = fatal.caption + ": " + LoadResourceText(kFatalQuestion, 255) + "\n";
}

std::vector<std::string> RestartArguments(const std::string &program, const std::string &settingsDirectory,
                                          int pipeNumber) {
  std::vector<std::string> arguments{program};
  if (!settingsDirectory.empty()) arguments.push_back("-C" + settingsDirectory);
  if (pipeNumber != 0) arguments.push_back("-pn" + std::to_string(pipeNumber));
  arguments.push_back("-pr0");
  arguments.push_back("-pw0");
  return arguments;
}

void InstallFatalErrorHandler(const std::string &program, const std::string &settingsDirectory) {
  if (!IsExceptionTrappingOn()) return;
  fatal.restarts = IsServerAgent();
  if (fatal.restarts) {
    openlog("Velmora", LOG_NDELAY | LOG_PID, LOG_USER);
    fatal.arguments = RestartArguments(program, settingsDirectory, GetPipeNumber());
    fatal.argv.clear();
    for (std::string &argument : fatal.arguments) fatal.argv.push_back(argument.data());
    fatal.argv.push_back(nullptr);
    fatal.directory = program.substr(0, program.find_last_of('/') + 1);
  }
  // A stack overflow faults too: the handler runs on a stack of its own.
  static char alternateStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = OnFatalError;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kFaultSignals) sigaction(signal, &action, nullptr);
}
