// The main function of the tests that need an X server: started by CTest (or
// by hand) it starts itself again on a private Xvfb through
// run_under_xvfb.sh, which skips the run with a message where Xvfb is not
// installed; started there, it runs its cases once the window manager the
// runner started has settled.
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool XvfbProbeViewable(xcb_connection_t *connection, xcb_window_t window) {
  xcb_get_window_attributes_reply_t *attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  return viewable;
}

// Whether a window manager has taken the window into a frame of its own.
bool XvfbProbeFramed(xcb_connection_t *connection, xcb_window_t window, xcb_window_t root) {
  xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
  const bool framed = tree && tree->parent != root;
  std::free(tree);
  return framed;
}

// Whether the process still runs (an ended one is gone or a zombie).
bool XvfbManagerRuns(const char *pid) {
  std::ifstream stat(std::string("/proc/") + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] != 'Z';
}

// The window manager starts beside the tests and takes the screen a moment
// later, or takes it and then gives up (twm exits when it finds none of its
// fonts). A window mapped meanwhile could have its map request taken by a
// manager that then exits, and stay unmapped for good. So the tests wait
// until the manager maps a probe window into a frame of its own, or has
// ended and no longer redirects the probe's map.
void AwaitSettledWindowManager(const char *managerPid) {
  xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
  if (!xcb_connection_has_error(connection)) {
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool settled = false;
    while (!settled && std::chrono::steady_clock::now() < end) {
      const bool runs = managerPid && XvfbManagerRuns(managerPid);
      // A map request a manager took and never answered is lost: it is made again.
      xcb_map_window(connection, probe);
      for (int wait = 0; wait < 10 && !settled; ++wait) {
        settled = XvfbProbeViewable(connection, probe) && (!runs || XvfbProbeFramed(connection, probe, screen->root));
        if (!settled) usleep(10000);
      }
    }
    if (!settled) std::fprintf(stderr, "the X server's window manager did not settle; the tests go on\n");
    xcb_destroy_window(connection, probe);
  }
  xcb_disconnect(connection);
}

}  // namespace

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
  AwaitSettledWindowManager(std::getenv("VELMORA_X11_TEST_MANAGER"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
