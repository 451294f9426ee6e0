// velmo's run: the information switches, or the application object's
// start-up, main loop and destruction.
#include "shell/velmo_main.h"

#include <string>
#include <vector>

#include "foundation/interpreter_exceptions.h"
#include "shell/application.h"
#include "shell/display_choice.h"
#include "shell/usage.h"

namespace {

// The command line as a Windows program receives it after its name: the
// arguments joined by blanks, as the user typed them before the shell took
// the quotes away.
std::string CommandLineOf(const std::vector<std::string> &words) {
  std::string line;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    line += words[i];
  }
  return line;
}

}  // namespace

int RunVelmo(int argc, char **argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  const bool displayRefused = TakeNoDisplaySwitch(words);
  if (words.size() == 1 && AnswerInformationSwitch(words[0].c_str())) return 0;
  const std::string commandLine = CommandLineOf(words);
  int status = 0;
  {
    CTheApp app;
    try {
      app.InitInstance(commandLine.c_str(), displayRefused);
      status = app.Run();
    } catch (const CEndApplicationException &) {
      status = app.ExitStatus();  // the application ended during start-up
    }
  }
  ReleaseDisplay();
  return status;
}
