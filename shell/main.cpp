// velmo: the program. It starts as the application does (switches, settings
// file, resource library, locale, run time, `_sys` objects, custom classes)
// and runs its start-up argument: a file to open (in double quotes, or one
// word with a dot), a program with arguments, or without one the
// "CommandSettings"/"COMMAND" setting. The exit status is 0 when all of it
// ran to its end and 1 when something failed. "?" output goes to standard
// output; messages go to standard error.
//
//   velmo -C/etc/velmora          (runs the COMMAND setting of /etc/velmora/VELMO.INI)
//   velmo samples/tour.js
//   velmo report a 'b c'
#include "foundation/interpreter_exceptions.h"
#include "shell/application.h"
#include "shell/usage.h"

#include <string>

namespace {

// The command line as a Windows program receives it after its name: the
// arguments joined by blanks, as the user typed them before the shell took
// the quotes away.
std::string CommandLineOf(int argc, char **argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && AnswerInformationSwitch(argv[1])) return 0;
  const std::string commandLine = CommandLineOf(argc, argv);
  CTheApp app;
  try {
    app.InitInstance(commandLine.c_str());
    return app.Run();
  } catch (const CEndApplicationException &) {
    return app.ExitStatus();  // the application ended during start-up
  }
}
