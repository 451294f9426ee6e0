// velmo-traced: velmo that writes the application's steps to standard
// error ("step: " and its name), for the tests of the start-up and of the
// order in which the application is taken down.
#include <cstdio>

#include "shell/run_trace.h"
#include "shell/velmo_main.h"

int main(int argc, char **argv) {
  SetRunTraceSink([](const char *step) {
    std::fprintf(stderr, "step: %s\n", step);
    std::fflush(stderr);
  });
  return RunVelmo(argc, argv);
}
