// velmo: the program. This is the least of its start-up, enough to run
// script text from the command line: the resource library, the system
// locale and the run time are started, and the start-up argument is run. An
// argument in double quotes, or one word with a dot and no blank, names a
// script file, which runs as DO runs it: from its object file when that is
// current, else compiled into it first; any other argument is run as a
// command string. "?" output goes to standard output; messages go to
// standard error. The windows, the settings file and the switches come with
// the full start-up of the application shell.
//
//   velmo 'x = 0; while (x < 5) x += 1; ? x'
//   velmo samples/tour.js
#include "platform/mfc/exception.h"
#include "reports/output_text.h"
#include "script/compiler/error_presenter.h"
#include "script/compiler/runtime_error.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_exceptions.h"
#include "script/vm/interpreter_host.h"
#include "shell/startup.h"

#include <cstdio>
#include <string>

namespace {

// The shell's answers: without a main frame the end of the application
// unwinds to main, which ends the process.
class CShellHost : public CInterpreterHost {
 public:
  [[noreturn]] void ShutdownApplication() override { throw CEndApplicationException(0); }
};

CShellHost shellHost;

// The start-up argument: the command line after the program's name.
std::string StartupArgument(int argc, char **argv) {
  std::string argument;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) argument += ' ';
    argument += argv[i];
  }
  return argument;
}

// A file to open: an argument in double quotes, or one word with a dot.
bool NamesFile(std::string &argument) {
  if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"') {
    argument = argument.substr(1, argument.size() - 2);
    return true;
  }
  return argument.find(' ') == std::string::npos && argument.find('.') != std::string::npos;
}

int Run(const std::string &argument, bool isFile) {
  if (argument.empty()) return 0;
  if (isFile) return RunProgramFile(argument) ? 0 : 1;
  return RunCommandString(argument.c_str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  std::string argument = StartupArgument(argc, argv);
  const bool isFile = NamesFile(argument);
  StartRunTime(&shellHost);
  int status = 1;
  try {
    status = Run(argument, isFile);
  } catch (const CEndApplicationException &) {
    status = 0;  // the script quit
  } catch (const CUnCaughtException &e) {
    OrvikMessageBox(nullptr, static_cast<const char *>(e.m_strMessage), "", MB_OK | MB_ICONEXCLAMATION, "", 0);
  }
  EndConsoleOutput();
  EndRunTime();
  return status;
}
