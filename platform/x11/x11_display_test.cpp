// The X11 back end on a real X server (a private Xvfb with a small window
// manager, see run_under_xvfb.sh). The test plays the other programs and the
// person through a connection of its own: it reads windows' pixels as a
// screenshot would, moves the pointer and presses keys through XTest, moves
// and closes windows as a window manager does, and exchanges the clipboard
// with xclip.
#include "platform/x11/x11_display.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/controls/clipboard_text.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "platform/x11/testing/server_pixels.h"

extern char **environ;

namespace {

constexpr WORD kButton = 101, kEdit = 102;

// What the dialog was told: its messages and the buttons clicked.
struct DialogLog {
  std::vector<UINT> messages;
  std::vector<WORD> clicked;
  std::vector<POINT> moves;  // client points of WM_MOUSEMOVE
  bool Received(UINT message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }
};

DialogLog *currentLog = nullptr;

INT_PTR CALLBACK RecordingDialog(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!currentLog) return FALSE;
  currentLog->messages.push_back(message);
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) currentLog->clicked.push_back(LOWORD(wParam));
  if (message == WM_MOUSEMOVE)
    currentLog->moves.push_back(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The other side of the server: another client, as a screenshot tool, a
// window manager or a person's keyboard and mouse would be.
class XPeer {
 public:
  XPeer() : connection_(xcb_connect(nullptr, nullptr)) {
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  }
  ~XPeer() { xcb_disconnect(connection_); }
  xcb_connection_t *connection() { return connection_; }

  // The window's pixels as the server shows them (0x00RRGGBB).
  std::vector<uint32_t> Pixels(xcb_window_t window, int width, int height) { return Pixels(window, 0, 0, width, height); }
  std::vector<uint32_t> Pixels(xcb_window_t window, int x, int y, int width, int height) {
    return ServerPixels(connection_, window, x, y, width, height);
  }
  xcb_window_t Root() const { return screen_->root; }
  bool Viewable(xcb_window_t window) {
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
  }
  // Where the window's corner is on the screen.
  POINT Corner(xcb_window_t window) {
    xcb_translate_coordinates_reply_t *root = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr);
    POINT corner{root ? root->dst_x : -1, root ? root->dst_y : -1};
    std::free(root);
    return corner;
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
  void MovePointer(POINT to) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, static_cast<int16_t>(to.x),
                        static_cast<int16_t>(to.y), 0);
    Sync();
  }
  void Button(bool down) {
    xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0,
                        0, 0);
    Sync();
  }
  void Key(xcb_keycode_t code, bool down) {
    xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
    Sync();
  }
  // Moves a window as a window manager or another program asks the server to.
  void Move(xcb_window_t window, POINT to) {
    const uint32_t values[] = {static_cast<uint32_t>(to.x), static_cast<uint32_t>(to.y)};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    Sync();
  }
  // A window manager's close request (the window's close box, Alt+F4).
  void AskToClose(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    Sync();
  }
  bool OverrideRedirect(xcb_window_t window) {
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool passes = attributes && attributes->override_redirect;
    std::free(attributes);
    return passes;
  }
  xcb_window_t TransientFor(xcb_window_t window) {
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    xcb_window_t owner = XCB_NONE;
    if (reply && xcb_get_property_value_length(reply) == 4)
      owner = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return owner;
  }
  // Gives the keyboard focus to a window, as a window manager does when a
  // person picks it.
  void Focus(xcb_window_t window) {
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    Sync();
  }
  // Ends a client's connection, as a server that goes away would.
  void KillClientOf(xcb_window_t window) {
    xcb_kill_client(connection_, window);
    Sync();
  }
  // The pointer's image as the server shows it now: ARGB pixels, the hot
  // spot and the size.
  struct CursorImage {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;
  };
  CursorImage Cursor() {
    std::free(xcb_xfixes_query_version_reply(connection_, xcb_xfixes_query_version(connection_, 4, 0), nullptr));
    xcb_xfixes_get_cursor_image_reply_t *reply =
        xcb_xfixes_get_cursor_image_reply(connection_, xcb_xfixes_get_cursor_image(connection_), nullptr);
    CursorImage image;
    if (reply) {
      image.width = reply->width, image.height = reply->height, image.hotX = reply->xhot, image.hotY = reply->yhot;
      const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
      image.pixels.assign(pixels, pixels + xcb_xfixes_get_cursor_image_cursor_image_length(reply));
    }
    std::free(reply);
    return image;
  }
  xcb_window_t ClipboardOwner() {
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, Atom("CLIPBOARD")), nullptr);
    const xcb_window_t window = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    return window;
  }

 private:
  xcb_atom_t Atom(const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
  }
  void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

  xcb_connection_t *connection_;
  xcb_screen_t *screen_;
};

// A program run beside the test, its standard input given and its output
// collected while the test keeps the window layer going.
struct Helper {
  pid_t pid = 0;
  int output = -1;
  std::string text;
  bool ended = false;

  Helper(const std::vector<std::string> &arguments, const std::string &input) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> argv;
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    // A helper that reads nothing may have closed its input already.
    const ssize_t written = write(in[1], input.data(), input.size());
    (void)written;
    close(in[1]);
    output = out[0];
    fcntl(output, F_SETFL, O_NONBLOCK);
  }
  ~Helper() {
    if (pid && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }
  // Reads what came; true once the program has ended.
  bool Ended() {
    char buffer[256];
    for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    if (!ended && pid && waitpid(pid, nullptr, WNOHANG) == pid) ended = true;
    return ended;
  }
};

bool HaveProgram(const char *name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

class X11DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: these tests run under run_under_xvfb.sh";
    ASSERT_FALSE(xcb_connection_has_error(peer_.connection())) << "the test's own connection failed";
    std::string error;
    display_ = X11Display::Open(nullptr, &error);
    ASSERT_TRUE(display_) << error;
    AttachDisplayBackEnd(display_.get());
    currentLog = &log_;
  }
  void TearDown() override {
    for (HWND other : others_) DestroyWindow(other);
    if (dialog_) DestroyWindow(dialog_);
    session_.Pump();
    currentLog = nullptr;
    AttachDisplayBackEnd(nullptr);
    display_.reset();
  }

  // Keeps the window layer and the display going until `done` or 10 s.
  // The server and the window manager share a loaded machine with the
  // test: the deadline only bounds a wait that normally ends at once.
  bool PumpUntil(const std::function<bool()> &done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      session_.Pump();
      display_->Present();
      if (done()) return true;
      pollfd wait{display_->EventDescriptor(), POLLIN, 0};
      poll(&wait, 1, 10);
      display_->Dispatch();
    }
    return done();
  }

  // A captioned dialog with a push button and an edit, shown at `where`.
  HWND ShowDialog(POINT where) {
    TemplateBytes bytes(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME, 0, 0, 160, 80,
                        "Shown on X");
    bytes.Item(BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 60, 14, kButton, 0x80, "Press");
    bytes.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 34, 120, 14, kEdit, 0x81, "");
    dialog_ = CreateDialogIndirectParamA(nullptr, bytes.data(), nullptr, &RecordingDialog, 0);
    SetWindowPos(dialog_, nullptr, where.x, where.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(PumpUntil([&] { return display_->XWindowOf(dialog_) && peer_.Viewable(display_->XWindowOf(dialog_)); }));
    return dialog_;
  }

  // The centre of a dialog item on the screen.
  POINT CentreOf(WORD item) {
    RECT rect;
    GetWindowRect(GetDlgItem(dialog_, item), &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }

  // The window's pixels as the window layer drew them.
  static std::vector<uint32_t> Rendered(HWND window) {
    std::unique_ptr<Surface> capture = CaptureWindow(window);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < capture->height(); ++y)
      for (int x = 0; x < capture->width(); ++x) pixels.push_back(capture->Get(x, y));
    return pixels;
  }
  // The window's pixels as the server shows them.
  std::vector<uint32_t> Shown(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return peer_.Pixels(display_->XWindowOf(window), rect.right - rect.left, rect.bottom - rect.top);
  }
  // Waits until the server shows what the window layer drew; says how many
  // pixels differ when it does not.
  void ExpectShownAsRendered(HWND window) {
    std::vector<uint32_t> rendered;
    std::vector<uint32_t> shown;
    // The window manager may still be taking the window in: its pixels come
    // once it is shown where it stays.
    EXPECT_TRUE(PumpUntil([&] {
      rendered = Rendered(window);
      shown = Shown(window);
      return shown == rendered;
    }));
    ASSERT_EQ(shown.size(), rendered.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != rendered[i];
    EXPECT_EQ(differing, 0u) << "of " << rendered.size() << " pixels";
  }

  WindowTestSession session_;
  std::unique_ptr<X11Display> display_;
  XPeer peer_;
  DialogLog log_;
  HWND dialog_ = nullptr;
  std::vector<HWND> others_;  // more windows a test made, destroyed after it
};

// Both come from one buffer: what the server shows is what the window layer
// drew, pixel for pixel, frame and caption included.
TEST_F(X11DisplayTest, TheShownWindowEqualsItsHeadlessRender) {
  HWND dialog = ShowDialog(POINT{100, 80});
  ExpectShownAsRendered(dialog);
  const std::vector<uint32_t> rendered = Rendered(dialog);
  // A change drawn later reaches the server too.
  SetDlgItemTextA(dialog, kButton, "Pressed?");
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<uint32_t> now = Rendered(dialog);
    return now != rendered && Shown(dialog) == now;
  }));
}

// A display opened after another was closed (a new connection, often at
// the old one's address) shows its windows as drawn too: nothing of the
// closed connection's drawing state is taken for the new one's.
TEST_F(X11DisplayTest, ADisplayOpenedAfterAnotherClosedShowsItsWindowsAsDrawn) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ExpectShownAsRendered(ShowDialog(POINT{100 + 20 * round, 80}));
    DestroyWindow(dialog_);
    dialog_ = nullptr;
    session_.Pump();
    AttachDisplayBackEnd(nullptr);
    display_.reset();
    std::string error;
    display_ = X11Display::Open(nullptr, &error);
    ASSERT_TRUE(display_) << error;
    AttachDisplayBackEnd(display_.get());
  }
}

TEST_F(X11DisplayTest, AClickOnTheServerClicksTheButton) {
  ShowDialog(POINT{120, 100});
  peer_.MovePointer(CentreOf(kButton));
  peer_.Button(true);
  peer_.Button(false);
  EXPECT_TRUE(PumpUntil([&] { return !log_.clicked.empty(); }));
  EXPECT_EQ(log_.clicked, std::vector<WORD>{kButton});
}

// The server's keys become virtual keys; the window layer's own key state
// makes the characters, Shift included.
TEST_F(X11DisplayTest, TypingWithShiftGivesTheRightText) {
  ShowDialog(POINT{140, 120});
  peer_.MovePointer(CentreOf(kEdit));
  peer_.Button(true);
  peer_.Button(false);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == GetDlgItem(dialog_, kEdit); }));
  const xcb_keycode_t shift = peer_.KeyCode(XKB_KEY_Shift_L);
  ASSERT_NE(shift, 0);
  struct Stroke {
    xcb_keysym_t symbol;
    bool shifted;
  } strokes[] = {{XKB_KEY_v, true}, {XKB_KEY_e, false}, {XKB_KEY_l, false}, {XKB_KEY_1, true}, {XKB_KEY_space, false},
                 {XKB_KEY_m, true}, {XKB_KEY_o, true},  {XKB_KEY_2, false}};
  for (const Stroke &stroke : strokes) {
    const xcb_keycode_t code = peer_.KeyCode(stroke.symbol);
    ASSERT_NE(code, 0) << stroke.symbol;
    if (stroke.shifted) peer_.Key(shift, true);
    peer_.Key(code, true);
    peer_.Key(code, false);
    if (stroke.shifted) peer_.Key(shift, false);
  }
  char text[64] = {0};
  EXPECT_TRUE(PumpUntil([&] {
    GetDlgItemTextA(dialog_, kEdit, text, sizeof text);
    return std::string(text).size() >= 8;
  }));
  EXPECT_STREQ(text, "Vel! MO2");
}

// A move the window layer did not ask for comes back as its own move, with
// the messages any move sends.
TEST_F(X11DisplayTest, AWindowMovedOnTheServerGetsTheMoveMessages) {
  HWND dialog = ShowDialog(POINT{100, 100});
  const xcb_window_t window = display_->XWindowOf(dialog);
  log_.messages.clear();
  const POINT before = peer_.Corner(window);
  peer_.Move(window, POINT{before.x + 70, before.y + 40});
  RECT rect{};
  EXPECT_TRUE(PumpUntil([&] {
    GetWindowRect(dialog, &rect);
    const POINT now = peer_.Corner(window);
    return log_.Received(WM_MOVE) && now.x != before.x && rect.left == now.x && rect.top == now.y;
  })) << "at " << rect.left << ", " << rect.top;
  EXPECT_TRUE(log_.Received(WM_WINDOWPOSCHANGING));
  EXPECT_TRUE(log_.Received(WM_MOVE));
}

TEST_F(X11DisplayTest, TheWindowManagersCloseRequestIsTheSystemMenusClose) {
  HWND dialog = ShowDialog(POINT{160, 140});
  log_.messages.clear();
  peer_.AskToClose(display_->XWindowOf(dialog));
  EXPECT_TRUE(PumpUntil([&] { return log_.Received(WM_SYSCOMMAND); }));
}

// With the capture, the pointer's moves outside every window of the program
// still come to the capturing window.
TEST_F(X11DisplayTest, ACaptureKeepsThePointerOutsideTheWindows) {
  HWND dialog = ShowDialog(POINT{100, 100});
  peer_.MovePointer(CentreOf(kButton));
  SetCapture(dialog);
  log_.moves.clear();
  peer_.MovePointer(POINT{900, 700});
  EXPECT_TRUE(PumpUntil([&] {
    for (POINT p : log_.moves) {
      POINT screen = p;
      ClientToScreen(dialog, &screen);
      if (screen.x == 900 && screen.y == 700) return true;
    }
    return false;
  }));
  ReleaseCapture();
}

// A caption-less popup (a menu, a drop list) goes past the window manager;
// an owned window is transient for its owner's, so the manager keeps it
// above it.
TEST_F(X11DisplayTest, PopupsPassTheWindowManagerAndOwnedWindowsAreTransient) {
  HWND owner = ShowDialog(POINT{100, 100});
  const xcb_window_t ownerWindow = display_->XWindowOf(owner);
  EXPECT_FALSE(peer_.OverrideRedirect(ownerWindow));
  struct Case {
    const char *what;
    DWORD style;
    bool passes;
  } cases[] = {
      {"a popup without a caption", WS_POPUP | WS_BORDER | WS_VISIBLE, true},
      {"a captioned owned window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    HWND window = CreateWindowExA(0, "#32770", c.what, c.style, 300, 200, 120, 80, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    others_.push_back(window);
    ASSERT_TRUE(PumpUntil([&] { return display_->XWindowOf(window) != 0; }));
    EXPECT_EQ(peer_.OverrideRedirect(display_->XWindowOf(window)), c.passes);
    EXPECT_EQ(peer_.TransientFor(display_->XWindowOf(window)), ownerWindow);
  }
}

// The server stacks the windows as the window layer does: a window brought
// to the top there comes to the top on the screen.
TEST_F(X11DisplayTest, AWindowBroughtToTheTopIsOnTopOnTheScreen) {
  HWND lower = ShowDialog(POINT{100, 100});
  HWND upper = CreateWindowExA(0, "#32770", "Upper", WS_POPUP | WS_CAPTION | WS_VISIBLE, 150, 80, 200, 150, nullptr,
                               nullptr, nullptr, nullptr);
  others_.push_back(upper);
  // What the screen shows of the lower window's caption, against the lower
  // window's own pixels there.
  auto lowerShows = [&] {
    RECT rect;
    GetWindowRect(lower, &rect);
    const int x = 60, y = 2, width = 40, height = 16;
    std::unique_ptr<Surface> own = CaptureWindow(lower);
    std::vector<uint32_t> expected;
    for (int row = y; row < y + height; ++row)
      for (int column = x; column < x + width; ++column) expected.push_back(own->Get(column, row));
    return peer_.Pixels(peer_.Root(), rect.left + x, rect.top + y, width, height) == expected;
  };
  ASSERT_TRUE(PumpUntil([&] { return display_->XWindowOf(upper) && peer_.Viewable(display_->XWindowOf(upper)); }));
  EXPECT_TRUE(PumpUntil([&] { return !lowerShows(); })) << "the upper window covers the lower one's caption";
  SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(PumpUntil(lowerShows));
}

// The window manager's focus activates the window it was given to.
TEST_F(X11DisplayTest, TheWindowManagersFocusActivatesTheWindow) {
  HWND first = ShowDialog(POINT{100, 100});
  HWND second = CreateWindowExA(0, "#32770", "Second", WS_POPUP | WS_CAPTION | WS_VISIBLE, 500, 300, 200, 120, nullptr,
                                nullptr, nullptr, nullptr);
  others_.push_back(second);
  SetActiveWindow(second);
  ASSERT_TRUE(PumpUntil([&] { return display_->XWindowOf(second) && peer_.Viewable(display_->XWindowOf(second)); }));
  ASSERT_EQ(GetActiveWindow(), second);
  peer_.Focus(display_->XWindowOf(first));
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == first; }));
}

// A server that goes away leaves the run without a display: nothing waits
// for a person any more, and the loop is woken to notice.
TEST_F(X11DisplayTest, ALostServerLeavesTheRunNonInteractive) {
  HWND dialog = ShowDialog(POINT{100, 100});
  testing::internal::CaptureStderr();
  peer_.KillClientOf(display_->XWindowOf(dialog));
  const bool detached = PumpUntil([&] { return AttachedDisplayBackEnd() == nullptr; });
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(detached);
  EXPECT_TRUE(IsNonInteractiveMode());
  EXPECT_FALSE(IsDisplayAttached());
  EXPECT_EQ(display_->EventDescriptor(), -1);
  EXPECT_NE(logged.find("connection was lost"), std::string::npos) << logged;
  SetNonInteractiveMode(false);
}

// The program's cursor shows over its windows: a created cursor with its
// planes (black, white and see-through) and hot spot, a standard one from
// the server's cursor font.
TEST_F(X11DisplayTest, TheProgramsCursorIsTheServersPointer) {
  HWND dialog = ShowDialog(POINT{100, 100});
  // The pointer rests over the dialog first: the moves on the way set the
  // class's cursor, which the program's own then replaces.
  RECT rect;
  GetWindowRect(dialog, &rect);
  peer_.MovePointer(POINT{rect.right - 20, rect.bottom - 12});
  ASSERT_TRUE(PumpUntil([&] { return !log_.moves.empty(); }));
  GetWindowRect(dialog, &rect);
  peer_.MovePointer(POINT{rect.right - 21, rect.bottom - 12});
  log_.moves.clear();
  ASSERT_TRUE(PumpUntil([&] { return !log_.moves.empty(); }));
  // 16 x 16: the six left columns drawn (AND 0), the rest see-through;
  // white in the top half (XOR 1), black below. Rows are 16 bits, the
  // leftmost pixel in the high bit.
  std::vector<BYTE> andPlane(32), xorPlane(32);
  for (int row = 0; row < 16; ++row) {
    andPlane[size_t(row) * 2] = 0x03, andPlane[size_t(row) * 2 + 1] = 0xFF;
    xorPlane[size_t(row) * 2] = row < 8 ? 0xFC : 0x00, xorPlane[size_t(row) * 2 + 1] = 0x00;
  }
  HCURSOR made = CreateCursor(nullptr, 3, 4, 16, 16, andPlane.data(), xorPlane.data());
  ASSERT_NE(made, nullptr);
  SetCursor(made);
  XPeer::CursorImage image;
  EXPECT_TRUE(PumpUntil([&] {
    image = peer_.Cursor();
    return image.width == 16 && image.hotX == 3;
  }));
  ASSERT_EQ(image.pixels.size(), 256u);
  EXPECT_EQ(image.hotY, 4);
  EXPECT_EQ(image.pixels[2 * 16 + 2], 0xFFFFFFFFu) << "white";
  EXPECT_EQ(image.pixels[12 * 16 + 2], 0xFF000000u) << "black";
  EXPECT_EQ(image.pixels[2 * 16 + 7] >> 24, 0u) << "see-through";
  EXPECT_EQ(image.pixels[12 * 16 + 12] >> 24, 0u) << "see-through";
  // A standard cursor: the I-beam differs from the arrow.
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  ASSERT_TRUE(PumpUntil([&] { return peer_.Cursor().width != 16 || peer_.Cursor().hotX != 3; }));
  const XPeer::CursorImage arrow = peer_.Cursor();
  SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
  EXPECT_TRUE(PumpUntil([&] { return peer_.Cursor().pixels != arrow.pixels; }));
  EXPECT_FALSE(arrow.pixels.empty());
  SetCursor(nullptr);
  DestroyCursor(made);
}

TEST_F(X11DisplayTest, TextCopiedInTheProgramPastesInOtherProgramsAndBack) {
  if (!HaveProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
  ShowDialog(POINT{100, 100});
  PutClipboardText("Copied in Velmora, 100 \xE9t\xE9s");  // ANSI: "étés"
  Helper paste({"xclip", "-o", "-selection", "clipboard"}, "");
  EXPECT_TRUE(PumpUntil([&] { return paste.Ended(); }));
  EXPECT_EQ(paste.text, "Copied in Velmora, 100 \xC3\xA9t\xC3\xA9s");  // UTF-8

  // With the program's clipboard emptied, another program's text is what a
  // paste finds; it counts as there before it is taken.
  EmptyClipboardText();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  Helper copy({"xclip", "-quiet", "-loops", "1", "-i", "-selection", "clipboard"}, "From xclip \xC3\xA0 la carte");
  const xcb_window_t ours = peer_.ClipboardOwner();
  ASSERT_TRUE(PumpUntil([&] { return peer_.ClipboardOwner() != ours && peer_.ClipboardOwner() != XCB_NONE; }));
  // The server tells the program of the new owner on its own connection,
  // which a loaded machine may deliver after the peer's answer.
  EXPECT_TRUE(PumpUntil([] { return IsClipboardFormatAvailable(CF_TEXT); }));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  std::optional<std::string> pasted = ClipboardText();
  EXPECT_EQ(pasted, std::optional<std::string>("From xclip \xE0 la carte"));
  EXPECT_TRUE(PumpUntil([&] { return copy.Ended(); }));
}

}  // namespace
