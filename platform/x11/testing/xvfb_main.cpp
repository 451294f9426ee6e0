// The main function of the tests that need an X server: started by CTest (or
// by hand) it starts itself again on a private Xvfb through
// run_under_xvfb.sh, which skips the run with a message where Xvfb is not
// installed; started there, it runs its cases.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (!std::getenv("VELMORA_X11_TEST_SERVER")) {
    const char *source = std::getenv("VELMORA_TEST_SOURCE_DIR");
    if (!source) {
      std::fprintf(stderr, "VELMORA_TEST_SOURCE_DIR must name the source tree (ctest sets it)\n");
      return 1;
    }
    const std::string runner = std::string(source) + "/platform/x11/run_under_xvfb.sh";
    std::vector<char *> arguments{const_cast<char *>(runner.c_str())};
    for (int i = 0; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    execv(runner.c_str(), arguments.data());
    std::perror(runner.c_str());
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
