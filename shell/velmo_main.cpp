// velmo's run: the information switches, or the application object's
// start-up, main loop and destruction.
#include "shell/velmo_main.h"

#include <string>

#include "foundation/interpreter_exceptions.h"
#include "shell/application.h"
#include "shell/usage.h"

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

int RunVelmo(int argc, char **argv) {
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
