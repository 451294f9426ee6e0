// velmo on a display (a private Xvfb with a window manager, see
// platform/x11/run_under_xvfb.sh): its main frame shows on the screen as the
// program drew it, stays while its work is done, and a close request of the
// window manager ends the program with 0; a picture named at start shows in
// its viewer.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/testing/koral_files.h"
#include "images/testing_bitmaps.h"
#include "platform/x11/testing/server_pixels.h"
#include "tests/support/platform/temp_dir.h"

extern char **environ;

namespace {

std::string ProgramDirectory() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1);
}

// Runs a program with its output going to a file, without waiting for it.
pid_t Start(const std::vector<std::string> &arguments, const std::string &directory, const std::string &output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char *> argv;
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool WaitFor(const std::function<bool()> &done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    usleep(20000);
  }
  return done();
}

class Screen {
 public:
  Screen() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~Screen() { xcb_disconnect(connection_); }
  bool ok() const { return !xcb_connection_has_error(connection_); }

  xcb_window_t root() const { return root_; }

  // The largest viewable window of the program anywhere in the tree (a
  // window manager puts its frames between), or 0.
  xcb_window_t FindLargestShown(xcb_window_t under) {
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, under), nullptr);
    if (!tree) return 0;
    xcb_window_t found = 0;
    int largest = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_window_t candidate = children[i];
      if (Text(candidate, XCB_ATOM_WM_CLASS).rfind("velmora", 0) != 0 || !Viewable(candidate))
        candidate = FindLargestShown(children[i]);
      int x, y, width = 0, height = 0;
      if (candidate && Place(candidate, &x, &y, &width, &height) && width * height > largest)
        found = candidate, largest = width * height;
    }
    std::free(tree);
    return found;
  }
  // The window's place on the screen.
  bool Place(xcb_window_t window, int *x, int *y, int *width, int *height) {
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    xcb_translate_coordinates_reply_t *corner = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    const bool known = geometry && corner;
    if (known) *x = corner->dst_x, *y = corner->dst_y, *width = geometry->width, *height = geometry->height;
    std::free(geometry);
    std::free(corner);
    return known;
  }
  // Pixels of a rectangle of the window, as 0x00RRGGBB.
  std::vector<uint32_t> Pixels(xcb_window_t window, int x, int y, int width, int height) {
    return ServerPixels(connection_, window, x, y, width, height);
  }
  // Ends the connection of the window's program, as a server that goes
  // away would.
  void KillClientOf(xcb_window_t window) {
    xcb_kill_client(connection_, window);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  // A viewable window of the program other than `except`, or 0.
  xcb_window_t FindOtherShown(xcb_window_t under, xcb_window_t except) {
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, under), nullptr);
    if (!tree) return 0;
    xcb_window_t found = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      if (children[i] != except && Text(children[i], XCB_ATOM_WM_CLASS).rfind("velmora", 0) == 0 &&
          Viewable(children[i]))
        found = children[i];
      else if (children[i] != except)
        found = FindOtherShown(children[i], except);
    }
    std::free(tree);
    return found;
  }
  // The viewable window of the program titled `name` anywhere in the tree,
  // or 0.
  xcb_window_t FindShownNamed(xcb_window_t under, const std::string &name) {
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, under), nullptr);
    if (!tree) return 0;
    xcb_window_t found = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      if (Text(children[i], XCB_ATOM_WM_CLASS).rfind("velmora", 0) == 0 && Viewable(children[i]) &&
          Text(children[i], XCB_ATOM_WM_NAME) == name)
        found = children[i];
      else
        found = FindShownNamed(children[i], name);
    }
    std::free(tree);
    return found;
  }
  // A key pressed and released while the window has the keyboard, as a
  // person who picked the window types it.
  void PressKey(xcb_window_t window, xcb_keysym_t symbol) {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    const xcb_keycode_t code = KeyCode(symbol);
    for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
      xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  void AskToClose(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    xcb_flush(connection_);
  }

 private:
  std::string Text(xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_STRING, 0, 256), nullptr);
    std::string text = reply ? std::string(static_cast<const char *>(xcb_get_property_value(reply)),
                                           static_cast<size_t>(xcb_get_property_value_length(reply)))
                             : std::string();
    std::free(reply);
    return text;
  }
  bool Viewable(xcb_window_t window) {
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
  }
  xcb_keycode_t KeyCode(xcb_keysym_t symbol) {
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode, count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr);
    xcb_keycode_t code = 0;
    if (map) {
      const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map);
      for (int key = 0; key < count && !code; ++key)
        for (int column = 0; column < map->keysyms_per_keycode && !code; ++column)
          if (symbols[key * map->keysyms_per_keycode + column] == symbol) code = static_cast<xcb_keycode_t>(first + key);
    }
    std::free(map);
    return code;
  }
  xcb_atom_t Atom(const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
  }

  xcb_connection_t *connection_;
  xcb_window_t root_;
};

// The screenshot ImageMagick's import takes of the whole screen, as
// 0x00RRGGBB rows of the screen's width.
std::vector<uint32_t> Screenshot(const TempDir &dir, int screenWidth) {
  const std::string file = dir / "screen.rgb";
  const std::string command = "import -window root -depth 8 rgb:" + file + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> pixels;
  for (size_t at = 0; at + 2 < bytes.size(); at += 3)
    pixels.push_back(uint32_t(uint8_t(bytes[at])) << 16 | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                     uint8_t(bytes[at + 2]));
  if (pixels.size() % static_cast<size_t>(screenWidth)) pixels.clear();
  return pixels;
}

// A velmo started in a test's folder, its output going to a file there:
// whether it has ended, and how. One still running when the test ends is
// killed, by its own id, so a failed check leaves nothing behind.
class RunningVelmo {
 public:
  RunningVelmo(const std::vector<std::string> &switches, const TempDir &work) : output_(work / "velmo.out") {
    std::vector<std::string> arguments{ProgramDirectory() + "velmo"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    pid_ = Start(arguments, work.path(), output_);
  }
  ~RunningVelmo() {
    if (pid_ && !HasEnded()) EndNow();
  }
  bool Started() const { return pid_ != 0; }
  bool HasEnded() { return ended_ || (ended_ = waitpid(pid_, &status_, WNOHANG) == pid_); }
  // The largest window shown within a minute; 0 when velmo ended first.
  xcb_window_t WaitForFrame(Screen &screen) {
    xcb_window_t frame = 0;
    WaitFor([&] { return (frame = screen.FindLargestShown(screen.root())) != 0 || HasEnded(); }, 60);
    return frame;
  }
  // True when velmo ends within `seconds`; one that does not is killed.
  bool WaitForEnd(int seconds) {
    if (WaitFor([this] { return HasEnded(); }, seconds)) return true;
    EndNow();
    return false;
  }
  bool EndedWithStatusZero() const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
  std::string Output() const { return TempDir::read(output_); }

 private:
  void EndNow() {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    ended_ = true;
  }

  std::string output_;
  pid_t pid_ = 0;
  int status_ = -1;
  bool ended_ = false;
};

TEST(VelmoOnADisplay, TheMainFrameShowsAndTheWindowManagerClosesIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: this test runs under run_under_xvfb.sh";
  if (std::system("command -v import >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's import is not installed";
  Screen screen;
  ASSERT_TRUE(screen.ok());
  TempDir settings, work;
  const char *source = std::getenv("VELMORA_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::filesystem::copy_file(std::string(source) + "/samples/tour.js", work / "tour.js");
  // Not maximised: the frame lies wholly on the screen below the manager's title.
  settings.write("VELMO.INI", "[Desktop]\nMaximized=0\nSplashScreen=0\n[VelmoraExplorer]\nOpen=0\n");
  RunningVelmo velmo({"-C" + settings.path(), "tour.js"}, work);
  ASSERT_TRUE(velmo.Started());

  const xcb_window_t frame = velmo.WaitForFrame(screen);
  ASSERT_NE(frame, 0u) << velmo.Output();
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(screen.Place(frame, &x, &y, &width, &height));
  EXPECT_EQ(width, 1024 * 9 / 10);
  EXPECT_EQ(height, 768 * 8 / 10);
  // The screenshot shows the frame as the frame's own pixels are; a frame
  // still being drawn gets a moment to settle.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, 1024), bottom = std::min(y + height, 768);
  ASSERT_GT(right - left, 100);
  ASSERT_GT(bottom - top, 100);
  std::vector<uint32_t> shot, own;
  const bool same = WaitFor(
      [&] {
        own = screen.Pixels(frame, left - x, top - y, right - left, bottom - top);
        shot = Screenshot(work, 1024);
        if (own.empty() || shot.size() < static_cast<size_t>(1024 * bottom)) return false;
        for (int row = top; row < bottom; ++row)
          for (int column = left; column < right; ++column)
            if (shot[static_cast<size_t>(row * 1024 + column)] !=
                own[static_cast<size_t>((row - top) * (right - left) + column - left)])
              return false;
        return true;
      },
      20);
  EXPECT_TRUE(same) << "the screenshot differs from the frame's own pixels";
  EXPECT_GT(std::count(own.begin(), own.end(), own.front()), 0);
  EXPECT_LT(std::count(own.begin(), own.end(), own.front()), static_cast<long>(own.size())) << "a blank frame";
  EXPECT_FALSE(velmo.HasEnded()) << "the frame stays while a person may use it";

  screen.AskToClose(frame);
  EXPECT_TRUE(velmo.WaitForEnd(30)) << velmo.Output();
  EXPECT_TRUE(velmo.EndedWithStatusZero()) << velmo.Output();
  EXPECT_NE(velmo.Output().find("Fibonacci numbers:"), std::string::npos) << velmo.Output();
}

// The bounding box of the pixels of one colour in rows of `width` pixels,
// with their count.
struct ColourArea {
  int left = 0, top = 0, right = 0, bottom = 0;
  long count = 0;
};
ColourArea FindColour(const std::vector<uint32_t> &pixels, int width, uint32_t colour) {
  ColourArea area{width, static_cast<int>(pixels.size()) / width, 0, 0, 0};
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] != colour) continue;
    const int x = static_cast<int>(i % static_cast<size_t>(width)), y = static_cast<int>(i / static_cast<size_t>(width));
    area.left = std::min(area.left, x), area.top = std::min(area.top, y);
    area.right = std::max(area.right, x + 1), area.bottom = std::max(area.bottom, y + 1);
    ++area.count;
  }
  return area;
}

// A picture named on the command line opens in the image viewer, whose
// window fits it: the frame shows the whole picture at its own size.
TEST(VelmoOnADisplay, APictureNamedAtStartOpensInAViewerFittedToIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: this test runs under run_under_xvfb.sh";
  Screen screen;
  ASSERT_TRUE(screen.ok());
  TempDir settings, work;
  settings.write("VELMO.INI", "[Desktop]\nMaximized=0\nSplashScreen=0\n[VelmoraExplorer]\nOpen=0\n");
  constexpr uint32_t kLeft = 0xD2691E, kRight = 0x4682B4;
  WriteSplitBmp(work / "photo.bmp", 300, 200, kLeft, kRight);
  RunningVelmo velmo({"-C" + settings.path(), "photo.bmp"}, work);
  ASSERT_TRUE(velmo.Started());
  const xcb_window_t frame = velmo.WaitForFrame(screen);
  ASSERT_NE(frame, 0u) << velmo.Output();
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(screen.Place(frame, &x, &y, &width, &height));
  ColourArea left, right;
  const bool shown = WaitFor(
      [&] {
        const std::vector<uint32_t> own = screen.Pixels(frame, 0, 0, width, height);
        if (own.empty()) return false;
        left = FindColour(own, width, kLeft);
        right = FindColour(own, width, kRight);
        return left.count == 150 * 200 && right.count == 150 * 200;
      },
      30);
  EXPECT_TRUE(shown) << left.count << " and " << right.count << " pixels of the picture\n" << velmo.Output();
  EXPECT_EQ(right.left, left.right) << "the halves side by side";
  EXPECT_EQ(right.right - left.left, 300);
  EXPECT_EQ(left.bottom - left.top, 200);
  EXPECT_EQ(right.top, left.top);
  EXPECT_FALSE(velmo.HasEnded()) << "the viewer stays while a person may look at it";

  screen.AskToClose(frame);
  EXPECT_TRUE(velmo.WaitForEnd(30)) << velmo.Output();
  EXPECT_TRUE(velmo.EndedWithStatusZero()) << velmo.Output();
  EXPECT_EQ(velmo.Output(), "") << "nothing went wrong";
}

constexpr xcb_keysym_t kReturnKey = 0xFF0D, kEscapeKey = 0xFF1B;

// A box the program shows, found by its caption once it is on the screen.
xcb_window_t WaitForBox(Screen &screen, RunningVelmo &velmo, const std::string &caption) {
  xcb_window_t box = 0;
  WaitFor([&] { return (box = screen.FindShownNamed(screen.root(), caption)) != 0 || velmo.HasEnded(); }, 30);
  return box;
}
bool WaitUntilGone(Screen &screen, const std::string &caption) {
  return WaitFor([&] { return screen.FindShownNamed(screen.root(), caption) == 0; }, 30);
}

// A script's alert and confirm are shown to the person at the display and
// wait for their answer: the alert until Enter, confirm's Esc is Cancel and
// Enter OK. The box is as wide as its text needs; nothing of it goes to
// the program's output.
TEST(VelmoOnADisplay, AlertAndConfirmAreShownAndAnsweredWithKeys) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: this test runs under run_under_xvfb.sh";
  Screen screen;
  ASSERT_TRUE(screen.ok());
  TempDir settings, work;
  settings.write("VELMO.INI", "[Desktop]\nMaximized=0\nSplashScreen=0\n[VelmoraExplorer]\nOpen=0\n");
  work.write("boxes.js", "alert(\"hi\")\n"
                         "alert(\"a message of many more words, so that its box is wider\")\n"
                         "? confirm(\"Go on?\")\n"
                         "? confirm(\"Really go on?\")\n");
  RunningVelmo velmo({"-C" + settings.path(), "boxes.js"}, work);
  ASSERT_TRUE(velmo.Started());
  const xcb_window_t frame = velmo.WaitForFrame(screen);
  ASSERT_NE(frame, 0u) << velmo.Output();

  xcb_window_t box = WaitForBox(screen, velmo, "Alert");
  ASSERT_NE(box, 0u) << velmo.Output();
  int x = 0, y = 0, shortWidth = 0, height = 0;
  ASSERT_TRUE(screen.Place(box, &x, &y, &shortWidth, &height));
  // The box is drawn a moment after it shows.
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::vector<uint32_t> pixels = screen.Pixels(box, 0, 0, shortWidth, height);
        return !pixels.empty() && std::count(pixels.begin(), pixels.end(), pixels[pixels.size() / 2]) <
                                      static_cast<long>(pixels.size());
      },
      20))
      << "a blank box";
  usleep(500000);
  EXPECT_EQ(screen.FindShownNamed(screen.root(), "Alert"), box) << "the box waits for its answer";
  EXPECT_EQ(velmo.Output(), "");
  screen.PressKey(box, kReturnKey);

  // The next alert's longer text makes a wider box.
  ASSERT_TRUE(WaitFor(
      [&] {
        box = screen.FindShownNamed(screen.root(), "Alert");
        int wide = 0;
        return box && screen.Place(box, &x, &y, &wide, &height) && wide > shortWidth;
      },
      30))
      << velmo.Output();
  screen.PressKey(box, kReturnKey);

  box = WaitForBox(screen, velmo, "Confirm");
  ASSERT_NE(box, 0u) << velmo.Output();
  screen.PressKey(box, kEscapeKey);
  ASSERT_TRUE(WaitFor([&] { return velmo.Output().find("false") != std::string::npos; }, 30)) << velmo.Output();
  box = WaitForBox(screen, velmo, "Confirm");
  ASSERT_NE(box, 0u) << velmo.Output();
  screen.PressKey(box, kReturnKey);
  ASSERT_TRUE(WaitUntilGone(screen, "Confirm"));

  EXPECT_FALSE(velmo.HasEnded());
  screen.AskToClose(frame);
  EXPECT_TRUE(velmo.WaitForEnd(30)) << velmo.Output();
  EXPECT_TRUE(velmo.EndedWithStatusZero()) << velmo.Output();
  EXPECT_EQ(velmo.Output(), "false\ntrue\n") << "the answers, and nothing on standard error";
}

// A run-time error of a line typed in the Script Pad is shown in the error
// dialog, which Esc closes; nothing goes to standard error.
TEST(VelmoOnADisplay, AnErrorInTheScriptPadIsShownInItsDialog) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: this test runs under run_under_xvfb.sh";
  Screen screen;
  ASSERT_TRUE(screen.ok());
  TempDir settings, work;
  settings.write("VELMO.INI", "[Desktop]\nMaximized=0\nSplashScreen=0\n[VelmoraExplorer]\nOpen=0\n"
                              "[ScriptPad]\nOpen=1\n[CommandSettings]\nCOMMAND=? nosuchvariable\n");
  RunningVelmo velmo({"-C" + settings.path()}, work);
  ASSERT_TRUE(velmo.Started());
  const xcb_window_t frame = velmo.WaitForFrame(screen);
  ASSERT_NE(frame, 0u) << velmo.Output();
  xcb_window_t dialog = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        dialog = screen.FindOtherShown(screen.root(), frame);
        return dialog != 0 || velmo.HasEnded();
      },
      30));
  ASSERT_NE(dialog, 0u) << velmo.Output();
  screen.PressKey(dialog, kEscapeKey);
  EXPECT_TRUE(WaitFor([&] { return screen.FindOtherShown(screen.root(), frame) == 0; }, 30));
  EXPECT_FALSE(velmo.HasEnded());
  screen.AskToClose(frame);
  EXPECT_TRUE(velmo.WaitForEnd(30)) << velmo.Output();
  EXPECT_EQ(velmo.Output(), "") << "nothing on standard error";
}

// A table named in the save dialog of COPY TO ? is replaced only after the
// question a typed name gets: No leaves it byte for byte as it was, and the
// program goes on after the command.
TEST(VelmoOnADisplay, CopyToAChosenTableAsksBeforeReplacingIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: this test runs under run_under_xvfb.sh";
  Screen screen;
  ASSERT_TRUE(screen.ok());
  TempDir settings, work;
  settings.write("VELMO.INI", "[Desktop]\nMaximized=0\nSplashScreen=0\n[VelmoraExplorer]\nOpen=0\n");
  work.write("people.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}}));
  const std::string kept = KoralTableBytes({{"CITY", 'C', 12, 0}}, {{"Oslo"}});
  work.write("target.dbf", kept);
  work.write("copy.js", "use people\ncopy to ?\n? \"after\"\n");
  RunningVelmo velmo({"-C" + settings.path(), "copy.js"}, work);
  ASSERT_TRUE(velmo.Started());
  const xcb_window_t frame = velmo.WaitForFrame(screen);
  ASSERT_NE(frame, 0u) << velmo.Output();
  xcb_window_t dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = screen.FindOtherShown(screen.root(), frame)) != 0 || velmo.HasEnded(); },
                      30));
  ASSERT_NE(dialog, 0u) << velmo.Output();
  for (const char letter : std::string("target")) screen.PressKey(dialog, static_cast<xcb_keysym_t>(letter));
  screen.PressKey(dialog, kReturnKey);
  const xcb_window_t question = WaitForBox(screen, velmo, "Confirm File Overwrite");
  ASSERT_NE(question, 0u) << velmo.Output();
  screen.PressKey(question, 'n');
  ASSERT_TRUE(WaitFor([&] { return velmo.Output().find("after") != std::string::npos; }, 30)) << velmo.Output();
  EXPECT_EQ(TempDir::read(work / "target.dbf"), kept);
  screen.AskToClose(frame);
  EXPECT_TRUE(velmo.WaitForEnd(30)) << velmo.Output();
  EXPECT_EQ(velmo.Output(), "after\n");
}

// A velmo whose display goes away goes on without one: it says so and ends
// its run as one started without a display does, once its work is done.
TEST(VelmoOnADisplay, AVelmoWhoseDisplayGoesAwayEndsItsRun) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: this test runs under run_under_xvfb.sh";
  Screen screen;
  ASSERT_TRUE(screen.ok());
  TempDir settings, work;
  settings.write("VELMO.INI", "[Desktop]\nMaximized=0\nSplashScreen=0\n[VelmoraExplorer]\nOpen=0\n"
                              "[CommandSettings]\nCOMMAND=? \"shown\"\n");
  RunningVelmo velmo({"-C" + settings.path()}, work);
  ASSERT_TRUE(velmo.Started());
  const xcb_window_t frame = velmo.WaitForFrame(screen);
  ASSERT_NE(frame, 0u) << velmo.Output();
  screen.KillClientOf(frame);
  EXPECT_TRUE(velmo.WaitForEnd(30)) << velmo.Output();
  EXPECT_TRUE(velmo.EndedWithStatusZero()) << velmo.Output();
  EXPECT_NE(velmo.Output().find("connection was lost"), std::string::npos) << velmo.Output();
}

}  // namespace

namespace {

// Keys and clicks typed into the server as a person would (XTest).
class Typist {
 public:
  explicit Typist(xcb_connection_t *connection) : connection_(connection) {}
  xcb_keycode_t Code(xcb_keysym_t symbol) {
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode, count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr);
    xcb_keycode_t code = 0;
    if (map) {
      const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map);
      for (int key = 0; key < count && !code; ++key)
        if (symbols[key * map->keysyms_per_keycode] == symbol) code = static_cast<xcb_keycode_t>(first + key);
    }
    std::free(map);
    return code;
  }
  void Key(xcb_keysym_t symbol, bool down) { Fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, Code(symbol), 0, 0); }
  // A key with the modifiers held around it.
  void Press(xcb_keysym_t symbol, std::vector<xcb_keysym_t> held = {}) {
    for (xcb_keysym_t modifier : held) Key(modifier, true);
    Key(symbol, true);
    Key(symbol, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) Key(*it, false);
  }
  void Type(const std::string &text) {
    for (char c : text) Press(static_cast<xcb_keysym_t>(c));
  }
  void Click(int x, int y) {
    Fake(XCB_MOTION_NOTIFY, 0, x, y);
    Fake(XCB_BUTTON_PRESS, 1, 0, 0);
    Fake(XCB_BUTTON_RELEASE, 1, 0, 0);
  }

 private:
  void Fake(uint8_t type, uint8_t detail, int x, int y) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    usleep(30000);
  }
  xcb_connection_t *connection_;
};

constexpr xcb_keysym_t kPageDown = 0xff56, kHome = 0xff50, kReturn = 0xff0d, kAltLeft = 0xffe9, kControlLeft = 0xffe3;
// The tool bar's glyphs of the report output window's commands.
constexpr uint32_t kNextPageGlyph = 0x008040, kFirstPageGlyph = 0xA05000;

// The page the output window rendered last, as the report's onPage wrote
// it; 0 before any.
int LastPageShown(const std::string &output) {
  const size_t at = output.rfind("page ");
  return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + 5);
}
size_t PagesShown(const std::string &output) {
  size_t count = 0;
  for (size_t at = output.find("page "); at != std::string::npos; at = output.find("page ", at + 1)) ++count;
  return count;
}

// The three-page customers report in its output window: its pages are
// reached by the keys, the menu and the tool bar, and the window saves the
// report as the same HTML file as a render into a file makes.
TEST(VelmoOnADisplay, TheReportOutputWindowTurnsItsPagesAndSavesTheReport) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: this test runs under run_under_xvfb.sh";
  Screen screen;
  ASSERT_TRUE(screen.ok());
  const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> connection(xcb_connect(nullptr, nullptr),
                                                                                  xcb_disconnect);
  Typist typist(connection.get());
  TempDir settings, work;
  const std::string samples = std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/samples/reports/";
  for (const char *file : {"customers_report.h", "make_customers.js"})
    std::filesystem::copy_file(samples + file, work / file);
  work.write("window.js",
             "#include \"customers_report.h\"\n"
             "r = new CustomersReport()\n"
             "r.output = 5\n"
             "r.outputFilename = \"fromfile\"\n"
             "r.render()\n"
             "r.output = 0\n"
             "r.onPage = {; ? \"page \" + this.reportPage}\n"
             "r.render()\n");
  settings.write("VELMO.INI", "[Desktop]\nMaximized=0\nSplashScreen=0\n[VelmoraExplorer]\nOpen=0\n");
  {
    RunningVelmo maker({"--no-display", "-C" + settings.path(), "make_customers.js"}, work);
    ASSERT_TRUE(maker.WaitForEnd(60)) << maker.Output();
  }
  RunningVelmo velmo({"-C" + settings.path(), "window.js"}, work);
  ASSERT_TRUE(velmo.Started());
  const xcb_window_t frame = velmo.WaitForFrame(screen);
  ASSERT_NE(frame, 0u) << velmo.Output();
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(screen.Place(frame, &x, &y, &width, &height));
  auto showsPage = [&](int page, size_t shown) {
    return WaitFor([&] { return PagesShown(velmo.Output()) >= shown && LastPageShown(velmo.Output()) == page; }, 30);
  };
  ASSERT_TRUE(showsPage(1, 1)) << velmo.Output();
  ASSERT_TRUE(std::filesystem::exists(work / "fromfile.htm"));

  // The keys.
  typist.Press(kPageDown);
  EXPECT_TRUE(showsPage(2, 2)) << velmo.Output();
  typist.Press(kPageDown);
  EXPECT_TRUE(showsPage(3, 3)) << velmo.Output();
  typist.Press(kHome);
  EXPECT_TRUE(showsPage(1, 4)) << velmo.Output();

  // The menu: View > Next Page, View > First Page.
  typist.Press(kAltLeft);
  typist.Type("vn");
  EXPECT_TRUE(showsPage(2, 5)) << velmo.Output();
  typist.Press(kAltLeft);
  typist.Type("vf");
  EXPECT_TRUE(showsPage(1, 6)) << velmo.Output();

  // The tool bar: its first-page button is enabled (shows its colour) only
  // past page 1.
  auto clickGlyph = [&](uint32_t colour) {
    ColourArea area;
    const bool found = WaitFor(
        [&] {
          const std::vector<uint32_t> own = screen.Pixels(frame, 0, 0, width, height);
          if (own.empty()) return false;
          area = FindColour(own, width, colour);
          return area.count > 0;
        },
        20);
    if (found) typist.Click(x + (area.left + area.right) / 2, y + (area.top + area.bottom) / 2);
    return found;
  };
  ASSERT_TRUE(clickGlyph(kNextPageGlyph)) << "the next-page button";
  EXPECT_TRUE(showsPage(2, 7)) << velmo.Output();
  ASSERT_TRUE(clickGlyph(kNextPageGlyph));
  EXPECT_TRUE(showsPage(3, 8)) << velmo.Output();
  ASSERT_TRUE(clickGlyph(kFirstPageGlyph)) << "the first-page button";
  EXPECT_TRUE(showsPage(1, 9)) << velmo.Output();

  // Save as HTML File: the save dialog takes the name typed.
  typist.Press('s', {kControlLeft});
  usleep(500000);
  typist.Type("saved.htm");
  typist.Press(kReturn);
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(work / "saved.htm") && showsPage(1, 10); }, 30))
      << velmo.Output();
  EXPECT_EQ(TempDir::read(work / "saved.htm"), TempDir::read(work / "fromfile.htm"));
  EXPECT_FALSE(velmo.HasEnded()) << velmo.Output();
  screen.AskToClose(frame);
  EXPECT_TRUE(velmo.WaitForEnd(30)) << velmo.Output();
}

}  // namespace
