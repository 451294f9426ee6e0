// Menus: the item calls, the keyboard menu loop on a frame's menu bar traced
// message by message, TrackPopupMenu under a modal driver, accelerators and
// the system menu. The menu and accelerator table come from the resource
// fixture library (menu 300: File {Open, separator, Exit greyed}, View
// {Status bar checked, Zoom {In}}, Help).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/accelerator.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/non_client.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// A key pressed and released, left in the input queue for whoever takes it
// next (a modal loop, or the test's own pump).
void Press(BYTE key) {
  InjectKey(key, true);
  InjectKey(key, false);
}

// These ids must match the command ids in menu 300 of the fixture library, since the expected
// traces and command lists are built from them.
constexpr UINT kOpen = 2015, kExit = 2016, kStatusBar = 2020, kZoomIn = 2021, kHelp = 2030;

// WM_ENTERIDLE is left out on purpose: MenuTrace is compared entry by entry, while the number of
// idle messages is only checked for a minimum through Count.
bool IsMenuMessage(UINT message) {
  switch (message) {
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      return true;
  }
  return false;
}

class MenuTest : public ::testing::Test {
 protected:
  // The ASSERTs stop the set-up at the first missing piece, because each step needs the handle
  // from the one before.
  void SetUp() override {
    fixture = LoadLibraryA("VRCFIXT");
    ASSERT_NE(fixture, nullptr);
    bar = LoadMenuA(fixture, MAKEINTRESOURCEA(300));
    ASSERT_NE(bar, nullptr);
    frame = CreateWindowExA(0, cls.name(), "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                            bar, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    // Creating a visible frame leaves messages behind. They are delivered and then forgotten here,
    // so that each test's trace starts empty.
    session.Pump();
    recorder.Clear();
  }
  void TearDown() override {
    DestroyWindow(frame);
    session.Pump();
  }

  // The menu messages the frame received, with their parameters.
  std::vector<MessageRecorder::Entry> MenuTrace() const {
    std::vector<MessageRecorder::Entry> trace;
    for (const MessageRecorder::Entry &e : recorder.entries())
      if (e.hwnd == frame && IsMenuMessage(e.message)) trace.push_back(e);
    return trace;
  }
  // Commands from any window count, not only the frame's. LOWORD drops the high word, which is 1
  // for an accelerator and 0 for a menu choice, so both give the plain id.
  std::vector<UINT> Commands() const {
    std::vector<UINT> ids;
    for (const MessageRecorder::Entry &e : recorder.entries())
      if (e.message == WM_COMMAND) ids.push_back(LOWORD(e.wParam));
    return ids;
  }
  int Count(UINT message) const {
    int n = 0;
    for (const MessageRecorder::Entry &e : recorder.entries()) n += e.message == message;
    return n;
  }

  // Declared first, so it is built before the recorder and the window class and outlives them.
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls{"MenuFrame", MessageRecorder::Procedure};
  HMODULE fixture = nullptr;
  HMENU bar = nullptr;
  HWND frame = nullptr;
};

// The starting tree is menu {Edit {Cut 11, Paste 12}, Go 20}. Each step below works on what the
// previous one left, so the expected positions and counts depend on the order of the calls.
TEST(MenuCalls, ItemsChangeInPlaceAndMissingItemsAreReported) {
  WindowTestSession session;
  HMENU menu = CreateMenu();
  HMENU popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(popup, MF_STRING, 11, "&Cut"));
  ASSERT_TRUE(AppendMenuA(popup, MF_STRING, 12, "&Paste"));
  ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Edit"));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 20, "&Go"));

  // By command the calls reach into the popup; by position they stay on the
  // menu named.
  EXPECT_TRUE(InsertMenuA(menu, 12, MF_BYCOMMAND | MF_STRING, 13, "&Copy"));
  // Copy went in before Paste, so the popup now holds 11, 13, 12 and position 1 answers 13.
  EXPECT_EQ(GetMenuItemID(popup, 1), 13u);
  // A position past the end appends: the menu had two items and the separator becomes the third.
  EXPECT_TRUE(InsertMenuA(menu, 99, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  // The replacement changes the id as well, so from here on the item answers to 14 and no longer
  // to 13.
  EXPECT_TRUE(ModifyMenuA(menu, 13, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 14, "C&opy all"));
  char text[32];
  // The length counts the ampersand but not the terminator: "C&opy all" is 9.
  EXPECT_EQ(GetMenuStringA(popup, 14, text, sizeof text, MF_BYCOMMAND), 9);
  EXPECT_STREQ(text, "C&opy all");
  EXPECT_EQ(GetMenuState(popup, 14, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));

  // EnableMenuItem and CheckMenuItem answer the state before the call, so the first call reports
  // the grey set by ModifyMenuA and the second the enabling just done. Without MF_BYPOSITION the
  // number is a command.
  EXPECT_EQ(EnableMenuItem(menu, 14, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, 14, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(CheckMenuItem(menu, 11, MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(menu, 11, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  // TRUE makes the number a position: position 1 is the item with id 14, which the next line reads
  // back as a command. An item number of -1 clears the default again.
  EXPECT_TRUE(SetMenuDefaultItem(popup, 1, TRUE));
  EXPECT_EQ(GetMenuDefaultItem(popup, FALSE, 0), 14u);
  EXPECT_TRUE(SetMenuDefaultItem(popup, UINT(-1), FALSE));
  EXPECT_EQ(GetMenuDefaultItem(popup, TRUE, 0), UINT(-1));

  // The plus turns each lambda into a function pointer. Without it the two closures have different
  // types and the braced list has no common element type. The cast brings CheckMenuItem's DWORD to
  // the same return type, so its failure value compares equal to -1.
  for (auto call : {+[](HMENU m) { return EnableMenuItem(m, 77, MF_GRAYED); },
                    +[](HMENU m) { return BOOL(CheckMenuItem(m, 77, MF_CHECKED)); }})
    EXPECT_EQ(call(menu), -1);
  // Cleared first so that an error left by an earlier call cannot satisfy the check.
  SetLastError(0);
  EXPECT_FALSE(DeleteMenu(menu, 77, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MENU_ITEM_NOT_FOUND));
  EXPECT_FALSE(ModifyMenuA(menu, 5, MF_BYPOSITION, 1, "x"));

  // RemoveMenu leaves the popup alive; DeleteMenu destroys it.
  EXPECT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(popup));
  // The popup goes back in so that DeleteMenu has a submenu to destroy; after RemoveMenu it
  // belonged to no menu.
  EXPECT_TRUE(InsertMenuA(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Edit"));
  EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(popup));
  DestroyMenu(menu);
}

TEST(MenuCalls, ASeparatorWithAnIdIsFoundByItAndOnesWithoutNever) {
  WindowTestSession session;
  HMENU popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(popup, MF_STRING, 11, "&Open"));
  ASSERT_TRUE(AppendMenuA(popup, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuA(popup, MF_SEPARATOR, 48, nullptr));
  ASSERT_TRUE(AppendMenuA(popup, MF_STRING, 49, "E&xit"));
  // The order goes from 11, 0, 48, 49 to 11, 0, 36, 48, 49.
  EXPECT_TRUE(InsertMenuA(popup, 48, MF_BYCOMMAND | MF_STRING, 36, "&1 a.js"));
  EXPECT_EQ(GetMenuItemID(popup, 2), 36u) << "inserted before the separator 48";
  EXPECT_EQ(GetMenuItemID(popup, 3), 48u);
  // The separator 35 lands before 36 and makes six items. Deleting it by its id leaves five, and
  // the failed delete of command 0 must not change that count.
  EXPECT_TRUE(InsertMenuA(popup, 36, MF_BYCOMMAND | MF_SEPARATOR, 35, nullptr));
  EXPECT_TRUE(DeleteMenu(popup, 35, MF_BYCOMMAND));
  EXPECT_FALSE(DeleteMenu(popup, 0, MF_BYCOMMAND)) << "a plain separator has no command";
  EXPECT_EQ(GetMenuItemCount(popup), 5);
  DestroyMenu(popup);
}

TEST_F(MenuTest, TheBarTakesARowOfTheFrameAndItsClicksAreMenuHits) {
  RECT window, client;
  GetWindowRect(frame, &window);
  GetClientRect(frame, &client);
  NonClientLayout bare = LayOutNonClient(WS_OVERLAPPEDWINDOW, 0, 400, 300);
  // The client rectangle starts at 0, so its bottom is its height. The bare layout uses the
  // frame's own style and its size of 400 by 300, and the bar's row costs 19 pixels of that.
  EXPECT_EQ(client.bottom, bare.client.bottom - bare.client.top - 19);
  std::vector<RECT> items = MenuBarItemRects(frame);
  ASSERT_EQ(items.size(), 3u);
  // WM_NCHITTEST takes screen coordinates, and the item rectangles are already in them; two pixels
  // in from the corner lies inside View.
  EXPECT_EQ(SendMessageA(frame, WM_NCHITTEST, 0, MAKELPARAM(items[1].left + 2, items[1].top + 2)), HTMENU);
  // Taking the menu away gives the row back to the client area.
  EXPECT_TRUE(SetMenu(frame, nullptr));
  GetClientRect(frame, &client);
  EXPECT_EQ(client.bottom, bare.client.bottom - bare.client.top);
  EXPECT_TRUE(SetMenu(frame, bar));
}

TEST_F(MenuTest, AltRightDownEnterOpensViewAndSendsTheCommand) {
  // The driver is set before Alt is pressed, because the menu loop runs inside Key: the checks
  // below follow it without a Pump.
  session.OnModal([](HWND) {
    for (BYTE key : {VK_RIGHT, VK_DOWN, VK_RETURN}) Press(key);
  });
  session.Key(VK_MENU);
  HMENU view = GetSubMenu(bar, 1);
  using E = MessageRecorder::Entry;
  const LPARAM barParam = reinterpret_cast<LPARAM>(bar);
  // An item with a popup is reported by its position (File 0, View 1), a plain item by its command
  // id. Down opens View, so WM_INITMENUPOPUP carries position 1 and FALSE for "not the system
  // menu". The select with 0xFFFF and no menu marks the closing, and the command comes only after
  // WM_EXITMENULOOP.
  std::vector<E> expected{
      {frame, WM_SYSCOMMAND, SC_KEYMENU, 0},
      {frame, WM_ENTERMENULOOP, FALSE, 0},
      {frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0},
      {frame, WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP | MF_HILITE), barParam},
      {frame, WM_MENUSELECT, MAKEWPARAM(1, MF_POPUP | MF_HILITE), barParam},
      {frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), MAKELPARAM(1, FALSE)},
      {frame, WM_MENUSELECT, MAKEWPARAM(kStatusBar, MF_CHECKED | MF_HILITE), reinterpret_cast<LPARAM>(view)},
      {frame, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0},
      {frame, WM_EXITMENULOOP, FALSE, 0},
      {frame, WM_COMMAND, kStatusBar, 0},
  };
  EXPECT_EQ(MenuTrace(), expected);
  EXPECT_GE(Count(WM_ENTERIDLE), 1);
  EXPECT_EQ(GetMenu(frame), bar);
}

TEST_F(MenuTest, KeysChooseItemsButGreyedItemsNeverSendTheirCommand) {
  // In the nested case Right moves to View, Down opens it on Status bar, Down moves to Zoom, Right
  // opens Zoom on In, and Enter sends 2021. In the first case Down selects Open and Up wraps to
  // Exit, where Enter sends nothing.
  struct Case {
    const char *what;
    std::vector<BYTE> keys;  // after Alt opened the bar
    std::vector<UINT> commands;
  } cases[] = {
      {"down opens File, up wraps past the separator to the greyed Exit", {VK_DOWN, VK_UP, VK_RETURN}, {}},
      {"down opens File on Open, enter chooses it", {VK_DOWN, VK_RETURN}, {kOpen}},
      {"the mnemonic x in File is the greyed Exit", {'F', 'X'}, {}},
      {"mnemonics reach a nested popup", {'V', 'Z', 'I'}, {kZoomIn}},
      {"right into a nested popup and enter", {VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, {kZoomIn}},
      {"a bar item without a popup sends at once", {'H'}, {kHelp}},
      {"escape twice closes the popup, then the bar", {VK_DOWN, VK_ESCAPE, VK_ESCAPE}, {}},
      {"alt again closes the menu", {VK_MENU}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    recorder.Clear();
    session.OnModal([&c](HWND) {
      for (BYTE key : c.keys) Press(key);
    });
    session.Key(VK_MENU);
    session.Pump();
    EXPECT_EQ(Commands(), c.commands);
    // Every row's keys must end the loop themselves, also where the chosen item is greyed and no
    // command follows.
    EXPECT_EQ(Count(WM_EXITMENULOOP), 1);
  }
}

TEST_F(MenuTest, ALetterNoItemHasAsksTheOwnerWithMenuChar) {
  // The high word tells the menu what to do and the low word names an item by position. The
  // handler uses up one answer per WM_MENUCHAR, so the keys below must not cause more of them than
  // there are answers.
  std::vector<LRESULT> answers{MAKELRESULT(0, MNC_IGNORE), MAKELRESULT(1, MNC_EXECUTE)};
  recorder.SetHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_MENUCHAR) return std::nullopt;
    LRESULT answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  // Empties the record of earlier beeps, so that the later count covers this menu alone.
  TakeRecordedBeeps();
  session.OnModal([](HWND) {
    // Down opens File first, so Q is looked up among its items and not on the bar. The casts give
    // the list one element type, as VK_DOWN and 'Q' differ.
    for (BYTE key : {BYTE(VK_DOWN), BYTE('Q'), BYTE('Q')}) Press(key);
  });
  session.Key(VK_MENU);
  // The first answer beeps and keeps the menu open; the second executes
  // item 1 of File, which is the separator: nothing is sent.
  EXPECT_EQ(Count(WM_MENUCHAR), 2);
  EXPECT_EQ(TakeRecordedBeeps().size(), 1u);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuTest, TrackPopupMenuReturnsTheClickedCommandUnderTheModalDriver) {
  HMENU view = GetSubMenu(bar, 1);
  HWND popupWindow = nullptr;
  session.OnModal([&](HWND modal) {
    popupWindow = modal;
    char name[16];
    GetClassNameA(modal, name, sizeof name);
    EXPECT_STREQ(name, POPUPMENU_CLASS);
    POINT item{20, 10};  // the first item, "Status bar"
    ClientToScreen(modal, &item);
    InjectMouseButton(VK_LBUTTON, true, item);
    InjectMouseButton(VK_LBUTTON, false, item);
  });
  EXPECT_EQ(TrackPopupMenu(view, TPM_RETURNCMD | TPM_RIGHTBUTTON, 200, 200, 0, frame, nullptr), BOOL(kStatusBar));
  // Pumped before the check, so that a command posted by mistake would have reached the recorder.
  session.Pump();
  EXPECT_TRUE(Commands().empty()) << "TPM_RETURNCMD answers the id instead of sending it";
  EXPECT_FALSE(IsWindow(popupWindow));
  EXPECT_EQ(Count(WM_INITMENUPOPUP), 1);

  // A click beside the popup cancels it.
  recorder.Clear();
  session.OnModal([](HWND) {
    // The popup opens at x 200, so x 150 is to its left, though still over the frame.
    InjectMouseButton(VK_LBUTTON, true, POINT{150, 350});
    InjectMouseButton(VK_LBUTTON, false, POINT{150, 350});
  });
  EXPECT_EQ(TrackPopupMenu(view, TPM_RETURNCMD, 200, 200, 0, frame, nullptr), 0);
  session.Pump();

  // Without TPM_RETURNCMD the command is posted to the owner.
  recorder.Clear();
  session.OnModal([](HWND) {
    // The popup opens with nothing selected, so a single Down lands on its first item, Status bar.
    for (BYTE key : {VK_DOWN, VK_RETURN}) Press(key);
  });
  EXPECT_TRUE(TrackPopupMenu(view, 0, 200, 200, 0, frame, nullptr));
  session.Pump();
  EXPECT_EQ(Commands(), std::vector<UINT>{kStatusBar});
}

// Pixels brighter than the menu's grey face inside a rectangle of a
// picture: only the etch of greyed text brings them (the text is smoothed,
// so its white shows as light greys too).
int WhitePixels(const Surface &picture, RECT r) {
  // The rectangle is clamped to the picture so that Get is never asked for a pixel outside it. The
  // right and bottom edges are exclusive.
  int count = 0;
  for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(picture.height(), r.bottom); ++y)
    for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(picture.width(), r.right); ++x) {
      const uint32_t p = picture.Get(x, y);
      // All three channels must exceed 0xD0: 0xE0E0E0 counts, 0xE0E0C0 does not.
      count += (p >> 16 & 0xFF) > 0xD0 && (p >> 8 & 0xFF) > 0xD0 && (p & 0xFF) > 0xD0;
    }
  return count;
}

TEST_F(MenuTest, GreyedItemsAreEtchedOnTheBarAndInPopups) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING | MF_CHECKED, 1, "&Status bar");
  AppendMenuA(popup, MF_STRING | MF_GRAYED, 2, "Zoom &in\tCtrl++");
  AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(popup, MF_STRING, 3, "&Help");
  std::unique_ptr<Surface> picture;
  // The popup's window exists only while the loop runs, so the picture is taken inside the driver.
  // Escape then ends the loop with no choice, hence the 0 below.
  session.OnModal([&](HWND modal) {
    picture = CaptureWindow(modal);
    Press(VK_ESCAPE);
  });
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 200, 200, 0, frame, nullptr), 0);
  session.Pump();
  // The picture stays null if the driver never ran, and it is dereferenced below.
  ASSERT_TRUE(picture);
  // The first item's text stays black on grey; the greyed one is etched.
  EXPECT_EQ(WhitePixels(*picture, RECT{20, 3, picture->width() - 4, 20}), 0);
  EXPECT_GT(WhitePixels(*picture, RECT{20, 21, picture->width() - 4, 38}), 10);
  ExpectGolden(*picture, "platform/win32/user/testdata/popup_menu.png", {48, 0.005});
  DestroyMenu(popup);

  // On the bar: the second item greyed.
  EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED);
  // Redraws the bar with the new item state before the frame is captured.
  DrawMenuBar(frame);
  session.Pump();
  auto framePicture = CaptureWindow(frame);
  std::vector<RECT> items = MenuBarItemRects(frame);
  ASSERT_GE(items.size(), 2u);
  RECT window;
  GetWindowRect(frame, &window);
  for (RECT &item : items) OffsetRect(&item, -window.left, -window.top);  // into the picture's coordinates
  EXPECT_EQ(WhitePixels(*framePicture, items[0]), 0);
  EXPECT_GT(WhitePixels(*framePicture, items[1]), 10);
  ExpectGolden(*framePicture, "platform/win32/user/testdata/menu_bar.png", {48, 0.005});
  EnableMenuItem(bar, 1, MF_BYPOSITION | MF_ENABLED);
}

TEST_F(MenuTest, NonInteractiveModeCancelsPopupsAndMenusAtOnce) {
  // No driver is set in this test: both the popup and the Alt key must come back without entering
  // a loop.
  SetNonInteractiveMode(true);
  EXPECT_EQ(TrackPopupMenu(GetSubMenu(bar, 0), TPM_RETURNCMD, 10, 10, 0, frame, nullptr), 0);
  session.Key(VK_MENU);
  // Switched back before the checks, with no ASSERT in between, so a failure here cannot leave the
  // mode on for later tests.
  SetNonInteractiveMode(false);
  EXPECT_EQ(Count(WM_INITMENUPOPUP), 0);
  EXPECT_EQ(Count(WM_ENTERMENULOOP), 0);
}

// The high word 1 in the expected WM_COMMAND marks an accelerator. The trace also lets
// WM_SYSCOMMAND through, so the Alt+F4 row shows that the greyed item's key is still consumed and
// does not go on to close the window.
TEST_F(MenuTest, AcceleratorsSendTheirCommandAfterInitMenuUnlessTheItemIsGreyed) {
  HACCEL table = LoadAcceleratorsA(fixture, MAKEINTRESOURCEA(300));
  ASSERT_NE(table, nullptr);
  SetFocus(frame);
  struct Case {
    const char *what;
    std::vector<std::pair<BYTE, bool>> keys;
    std::vector<MessageRecorder::Entry> trace;
  } cases[] = {
      {"Ctrl+O is Open",
       {{VK_CONTROL, true}, {'O', true}, {'O', false}, {VK_CONTROL, false}},
       {{frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0}, {frame, WM_COMMAND, MAKEWPARAM(kOpen, 1), 0}}},
      {"Alt+F4 is the greyed Exit",
       {{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}},
       {{frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0}}},
      {"O without Ctrl is nothing", {{'O', true}, {'O', false}}, {}},
      {"the character h is Help", {{'H', true}, {'H', false}},
       {{frame, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0}, {frame, WM_COMMAND, MAKEWPARAM(kHelp, 1), 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    recorder.Clear();
    // All keys are queued before the first is read. Ctrl's release is therefore already waiting
    // when O is looked up, and the match must follow the key state as of the message being read.
    for (auto [key, down] : c.keys) InjectKey(key, down);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A translated message must not be dispatched as well. For Help the key message itself does
      // not match: TranslateMessage posts WM_CHAR with h, and a later round of this loop finds
      // that in the table.
      if (TranslateAcceleratorA(frame, table, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    EXPECT_EQ(MenuTrace(), c.trace);
  }
  DestroyAcceleratorTable(table);
}

TEST_F(MenuTest, TheSystemMenuFollowsTheStylesAndSendsSystemCommands) {
  HMENU system = GetSystemMenu(frame, FALSE);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(GetSystemMenu(frame, FALSE), system);
  // Restore is greyed because the frame is neither minimized nor maximized; the overlapped style
  // allows the rest.
  struct Row {
    UINT command;
    bool greyed;
  } rows[] = {{SC_RESTORE, true}, {SC_MOVE, false}, {SC_SIZE, false}, {SC_MINIMIZE, false},
              {SC_MAXIMIZE, false}, {SC_CLOSE, false}};
  for (const Row &r : rows)
    EXPECT_EQ((GetMenuState(system, r.command, MF_BYCOMMAND) & MF_GRAYED) != 0, r.greyed) << std::hex << r.command;
  // The trimming a server agent does: by command, then the first item.
  for (UINT command : {SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE}) EXPECT_TRUE(DeleteMenu(system, command, MF_BYCOMMAND));
  // The menu never had this command. The delete by position then takes Restore, which is still
  // first.
  EXPECT_FALSE(DeleteMenu(system, SC_TASKLIST, MF_BYCOMMAND));
  EXPECT_TRUE(DeleteMenu(system, 0, MF_BYPOSITION));
  EXPECT_EQ(GetMenuItemCount(system), 2);  // the separator and Close

  // Alt+Space opens it; its choice arrives as WM_SYSCOMMAND.
  recorder.SetHandler([](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // The low four bits of a system command are reserved for the system, so they are masked off
    // before comparing.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return 0;  // keep the window
    return std::nullopt;
  });
  // The trimmed menu starts with a separator, yet Enter alone chooses Close: the opening selection
  // skips the separator.
  session.OnModal([](HWND) { Press(VK_RETURN); });
  InjectKey(VK_MENU, true);
  Press(VK_SPACE);
  InjectKey(VK_MENU, false);
  session.Pump();
  std::vector<WPARAM> system_commands;
  for (const MessageRecorder::Entry &e : recorder.entries())
    if (e.message == WM_SYSCOMMAND) system_commands.push_back(e.wParam);
  // Exactly two: releasing Alt after the menu has closed must not ask for the menu bar with a
  // second SC_KEYMENU.
  EXPECT_EQ(system_commands, (std::vector<WPARAM>{SC_KEYMENU, SC_CLOSE}));
  // TRUE resets the system menu to the default and answers NULL, so the old handle must not be
  // used afterwards.
  EXPECT_EQ(GetSystemMenu(frame, TRUE), nullptr);
}

}  // namespace
