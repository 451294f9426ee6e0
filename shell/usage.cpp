// The usage and version answers of velmo. The usage lists the switches the
// start-up reads (each value written straight after its letters) and what
// the argument may be.
#include "shell/usage.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kUsage =
    "Usage: velmo [-C<dir>] [-PN<n>] [-PR<n>] [-PW<n>] [-U] [-X] [--no-display] [argument]\n"
    "\n"
    "  -C<dir>   the folder of the settings file VELMO.INI\n"
    "  -PW<n>    run as a server agent\n"
    "  -PN<n>    the server agent's pipe number\n"
    "  -PR<n>    open the request pipe at once\n"
    "  -U        accepted\n"
    "  -X        do not trap processor faults\n"
    "  --no-display  show no windows: dialogs and message boxes answer at once\n"
    "            and write their text to standard error\n"
    "\n"
    "The argument names a file to open when it is one word with a dot, or any\n"
    "text in double quotes; otherwise its first word names a program to run and\n"
    "the other words become its arguments. Without one, the setting\n"
    "\"CommandSettings\"/\"COMMAND\" runs as a command string.\n"
    "\n"
    "  --help    show this text\n"
    "  --version show the version\n";

constexpr const char *kVersion = "velmo (Velmora) 1.0\n";

}  // namespace

bool AnswerInformationSwitch(const char *argument) {
  const char *answer = std::strcmp(argument, "--help") == 0      ? kUsage
                       : std::strcmp(argument, "--version") == 0 ? kVersion
                                                                 : nullptr;
  if (!answer) return false;
  std::fputs(answer, stdout);
  return true;
}
