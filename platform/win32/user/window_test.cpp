/*
 * Exercises window classes and windows through the public Win32 calls, checking return values,
 * last errors and the messages a window procedure receives. The usual path is to register a class,
 * create windows through WindowCreate, clear the recorder so that creation messages do not count,
 * act, and compare the recorded trace with the expected one. Classes, windows and the last error
 * outlive a single call, so windows are destroyed before their class is unregistered, and loops
 * over cases reset the last error first. Plain procedures tell classes apart by their answers,
 * while handlers set on a MessageRecorder let a test change how its window reacts.
 */
#include "platform/win32/user/window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_text.h"
#include "platform/win32/user/window_procedure.h"

namespace {

using Trace = std::vector<std::pair<HWND, UINT>>;

// Makes a 100 by 100 window with no text at the origin. The id travels in the HMENU parameter,
// which CreateWindowExA takes as the child identifier under WS_CHILD and as a menu handle
// otherwise, so callers give an id only for child windows.
HWND WindowCreate(LPCSTR className, DWORD style = 0, HWND parent = nullptr, UINT_PTR id = 0,
            HINSTANCE instance = nullptr) {
  return CreateWindowExA(0, className, "", style, 0, 0, 100, 100, parent, reinterpret_cast<HMENU>(id), instance,
                         nullptr);
}

// Two procedures told apart by their answer to WM_USER.
LRESULT CALLBACK AnswerOne(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The rest must go to DefWindowProcA: it accepts WM_NCCREATE, whereas a plain 0 would refuse the
  // creation.
  return msg == WM_USER ? 1 : DefWindowProcA(hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK AnswerTwo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_USER ? 2 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Returns the class atom, or 0 with the reason in the last error. The fields not set here stay
// zero, and a null instance registers the class for the program itself.
ATOM Register(LPCSTR name, WNDPROC procedure, HINSTANCE instance, UINT style = 0) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

const HINSTANCE kLibrary = reinterpret_cast<HINSTANCE>(0x5000);  // a second module's instance

TEST(WindowClass, EachInstanceHasItsOwnClassOfAName) {
  // A class registered by the program and again by a library: windows of each
  // instance get that instance's procedure, and re-registering replaces it.
  ASSERT_NE(Register("EXPEXP", AnswerOne, nullptr), 0);
  // The different spelling is deliberate: names match without regard to case, so only the instance
  // can keep this class apart from the first.
  ASSERT_NE(Register("expexp", AnswerTwo, kLibrary), 0) << "another instance, so another class";
  // Same instance and, ignoring case, the same name, so the registration is refused and the first
  // class keeps AnswerOne.
  EXPECT_EQ(Register("ExpExp", AnswerTwo, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  HWND program = WindowCreate("EXPEXP");
  HWND library = WindowCreate("Expexp", 0, nullptr, 0, kLibrary);
  ASSERT_TRUE(program && library);
  EXPECT_EQ(SendMessageA(program, WM_USER, 0, 0), 1);
  EXPECT_EQ(SendMessageA(library, WM_USER, 0, 0), 2);
  // A third instance value matches neither registration, which shows that creation does not fall
  // back on a local class of another instance.
  EXPECT_EQ(WindowCreate("EXPEXP", 0, nullptr, 0, reinterpret_cast<HINSTANCE>(0x6000)), nullptr)
      << "no class of a third instance and no global one";
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

  // The class still has the window `program`, so it stays registered. Once that window is
  // destroyed the same call succeeds, although the library's window of the same name is still
  // alive: windows are counted for each class, not for each name.
  EXPECT_FALSE(UnregisterClassA("EXPEXP", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(program));
  EXPECT_TRUE(UnregisterClassA("EXPEXP", nullptr));
  ASSERT_NE(Register("EXPEXP", AnswerTwo, nullptr), 0);
  program = WindowCreate("EXPEXP");
  EXPECT_EQ(SendMessageA(program, WM_USER, 0, 0), 2) << "the class was registered again with another procedure";

  // Both windows have to go first, or the two calls that unregister their classes would fail with
  // ERROR_CLASS_HAS_WINDOWS.
  EXPECT_TRUE(DestroyWindow(program));
  EXPECT_TRUE(DestroyWindow(library));
  EXPECT_TRUE(UnregisterClassA("EXPEXP", nullptr));
  EXPECT_TRUE(UnregisterClassA("EXPEXP", kLibrary));
  // A repeated call finds nothing left for this instance and reports a missing class, not one
  // still in use.
  EXPECT_FALSE(UnregisterClassA("EXPEXP", kLibrary));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST(WindowClass, GlobalClassesServeEveryInstanceAfterTheInstancesOwn) {
  ATOM global = Register("VelmoraShared", AnswerOne, kLibrary, CS_GLOBALCLASS);
  ASSERT_NE(global, 0);
  // The instance differs from the first registration, yet the call fails: a global name is taken
  // for all instances, unlike the local names of the previous test.
  EXPECT_EQ(Register("VelmoraShared", AnswerOne, nullptr, CS_GLOBALCLASS), 0) << "one global class per name";
  // Made before the program registers its own class of this name, so the lookup can only end at
  // the library's global class. After the next registration the same call would find the local
  // class.
  HWND fromGlobal = WindowCreate("VELMORASHARED");
  EXPECT_EQ(SendMessageA(fromGlobal, WM_USER, 0, 0), 1);
  ASSERT_NE(Register("VelmoraShared", AnswerTwo, nullptr), 0) << "a local class may share a global class's name";
  // fromLocal names the class by the global class's atom and passes the library's instance, so it
  // answers 1 although a local class of the same name exists by now.
  HWND fromLocal = WindowCreate(MAKEINTATOM(global), 0, nullptr, 0, kLibrary);
  HWND fromOwn = WindowCreate("VelmoraShared");
  EXPECT_EQ(SendMessageA(fromLocal, WM_USER, 0, 0), 1) << "created by the global class's atom";
  EXPECT_EQ(SendMessageA(fromOwn, WM_USER, 0, 0), 2) << "the instance's own class comes first";
  for (HWND hwnd : {fromGlobal, fromLocal, fromOwn}) DestroyWindow(hwnd);
  // The instance selects which of the two classes goes: null removes the program's local class,
  // kLibrary the global one. Both calls are needed to leave no registration behind.
  EXPECT_TRUE(UnregisterClassA("VelmoraShared", nullptr));
  EXPECT_TRUE(UnregisterClassA("VelmoraShared", kLibrary));
}

TEST(WindowClass, InfoAndClassLongsIncludingExtraBytes) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_OWNDC;
  wc.lpfnWndProc = AnswerOne;
  // Room for two pointer-sized values, so that the test can use the second one at offset
  // sizeof(LONG_PTR) and then step just past what fits.
  wc.cbClsExtra = 2 * sizeof(LONG_PTR);
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hIcon = reinterpret_cast<HICON>(0x10);
  wc.lpszMenuName = "MainMenu";
  wc.lpszClassName = "JSMainTest";
  ATOM atom = RegisterClassExA(&wc);
  ASSERT_NE(atom, 0);
  // Atoms that stand for strings lie from 0xC000 to 0xFFFF; lower values are integer atoms, which
  // have no stored name.
  EXPECT_GE(atom, 0xC000);

  WNDCLASSA info{};
  ASSERT_TRUE(GetClassInfoA(nullptr, "jsmaintest", &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS | CS_OWNDC));
  EXPECT_EQ(info.lpfnWndProc, AnswerOne);
  EXPECT_EQ(info.cbClsExtra, static_cast<int>(2 * sizeof(LONG_PTR)));
  EXPECT_EQ(info.cbWndExtra, static_cast<int>(sizeof(LONG_PTR)));
  EXPECT_EQ(info.hInstance, GetModuleHandleA(nullptr)) << "a NULL instance is the program";
  EXPECT_STREQ(info.lpszMenuName, "MainMenu");
  // A failed query gives ERROR_CLASS_DOES_NOT_EXIST, while creating a window of an unknown class
  // gives ERROR_CANNOT_FIND_WND_CLASS.
  EXPECT_FALSE(GetClassInfoA(nullptr, "NoSuchClass", &info));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

  HWND first = WindowCreate("JSMainTest");
  // The named GCW_ and GCLP_ indexes are negative, which leaves the offsets from 0 upward free for
  // the class's extra bytes.
  EXPECT_EQ(GetClassLongPtrA(first, GCW_ATOM), atom);
  EXPECT_EQ(GetClassLongPtrA(first, sizeof(LONG_PTR)), 0u) << "class extra bytes start at zero";
  LONG_PTR pointer = reinterpret_cast<LONG_PTR>(&info);
  // Returns the value that was there before, here the initial zero. The pointer serves only as a
  // full-width value and is not followed.
  EXPECT_EQ(SetClassLongPtrA(first, sizeof(LONG_PTR), pointer), 0u);
  EXPECT_EQ(GetClassLongPtrA(first, sizeof(LONG_PTR)), static_cast<ULONG_PTR>(pointer));
  // With 8-byte pointers the class has 16 extra bytes and this read would cover bytes 9 to 16,
  // ending one past the last: 9 + 8 = 17 > 16. Since 0 is also a valid stored value, the last
  // error is what proves the refusal.
  EXPECT_EQ(GetClassLongPtrA(first, sizeof(LONG_PTR) + 1), 0u) << "reaches past the class extra bytes";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  // The previous icon comes back, which is the 0x10 given at registration.
  EXPECT_EQ(SetClassLongPtrA(first, GCLP_HICON, 0x20), 0x10u);
  // The atom can be read through this index but not replaced, so the set is refused like a bad
  // offset.
  EXPECT_EQ(SetClassLongPtrA(first, GCW_ATOM, 1), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

  // The class procedure serves windows created afterwards; the first keeps its.
  SetClassLongPtrA(first, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnswerTwo));
  // A window record has its own procedure field, filled at creation. Hence `first` still answers 1
  // after the class has changed, while this window starts with AnswerTwo and answers 2.
  HWND second = WindowCreate("JSMainTest");
  EXPECT_EQ(SendMessageA(first, WM_USER, 0, 0), 1);
  EXPECT_EQ(SendMessageA(second, WM_USER, 0, 0), 2);
  EXPECT_EQ(GetClassLongPtrA(second, sizeof(LONG_PTR)), static_cast<ULONG_PTR>(pointer)) << "shared by the class";
  DestroyWindow(first);
  DestroyWindow(second);
  EXPECT_TRUE(UnregisterClassA("JSMAINTEST", nullptr));
}

TEST(WindowClass, RegistrationRefusesMalformedRequests) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = AnswerOne;
  // Each case spoils one field of a request that would otherwise succeed, so a refusal can only
  // come from that field.
  struct Case {
    const char *what;
    std::function<void(WNDCLASSEXA &)> spoil;
  } cases[] = {
      {"wrong record size", [](WNDCLASSEXA &c) { c.cbSize = sizeof(WNDCLASSA); }},
      {"no name", [](WNDCLASSEXA &c) { c.lpszClassName = nullptr; }},
      {"empty name", [](WNDCLASSEXA &c) { c.lpszClassName = ""; }},
      {"an atom for a name", [](WNDCLASSEXA &c) { c.lpszClassName = MAKEINTATOM(0xC001); }},
      {"negative window extra bytes", [](WNDCLASSEXA &c) { c.cbWndExtra = -4; }},
      {"negative class extra bytes", [](WNDCLASSEXA &c) { c.cbClsExtra = -1; }},
  };
  for (const Case &c : cases) {
    // A fresh copy for each case keeps one case's damage out of the next.
    WNDCLASSEXA spoilt = wc;
    // The name is filled in before the case runs, because the three name cases have to overwrite
    // it.
    spoilt.lpszClassName = "VelmoraMalformed";
    c.spoil(spoilt);
    // Each case expects the same error code, so without this reset a value left by the previous
    // round could satisfy the check.
    SetLastError(0);
    EXPECT_EQ(RegisterClassExA(&spoilt), 0) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
  }
}

// The CREATESTRUCTA fields a window sees while it is being created.
struct Created {
  // The pointer given as the last argument of CreateWindowExA, passed through unchanged.
  LPVOID params;
  HWND parent;
  HMENU menu;
  LONG style;
  int x, y, cx, cy;
  // Copied into a string, so that the check after creation does not depend on lpszClass outliving
  // the message.
  std::string className;
};

TEST(Window, CreationSendsNcCreateThenCreateWithTheRequest) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraCreate", MessageRecorder::Procedure);
  std::vector<Created> seen;
  // Copies the request out of both creation messages. An empty result leaves the answer to the
  // recorder's normal handling, so creation goes on.
  recorder.SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg != WM_NCCREATE && msg != WM_CREATE) return std::nullopt;
    auto *cs = reinterpret_cast<CREATESTRUCTA *>(lParam);
    seen.push_back({cs->lpCreateParams, cs->hwndParent, cs->hMenu, cs->style, cs->x, cs->y, cs->cx, cs->cy,
                    cs->lpszClass});
    // WM_NCCREATE is the first message in the trace, so a pointer stored here is available to
    // every later one. It also shows that the handle already works this early: the value is read
    // back once creation has returned.
    if (msg == WM_NCCREATE) SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return std::nullopt;
  });
  int owner = 0;
  HWND top = CreateWindowExA(0, cls.name(), "Frame", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                             nullptr, &owner);
  ASSERT_NE(top, nullptr);
  // The frame is created without WS_VISIBLE, so the trace has no messages about showing it. The
  // client area is computed between the two creation messages, and size and position are announced
  // only after WM_CREATE has accepted.
  EXPECT_EQ(recorder.Messages(),
            (Trace{{top, WM_NCCREATE}, {top, WM_NCCALCSIZE}, {top, WM_CREATE}, {top, WM_SIZE}, {top, WM_MOVE}}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].params, &owner);
  EXPECT_EQ(seen[0].style, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(std::make_tuple(seen[0].x, seen[0].y, seen[0].cx, seen[0].cy), std::make_tuple(10, 20, 300, 200));
  EXPECT_EQ(seen[0].className, "VelmoraCreate");
  EXPECT_EQ(GetWindowLongPtrA(top, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&owner)) << "set in WM_NCCREATE";

  HWND child = WindowCreate(cls.name(), WS_CHILD, top, 42);
  ASSERT_NE(child, nullptr);
  // The frame added entries 0 and 1, one for each creation message, so entry 2 is the child's
  // WM_NCCREATE.
  EXPECT_EQ(seen[2].parent, top);
  EXPECT_EQ(seen[2].menu, reinterpret_cast<HMENU>(42));
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_ID), 42);
  EXPECT_EQ(GetWindowLongPtrA(child, GWL_STYLE), static_cast<LONG_PTR>(WS_CHILD));
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetWindowLongPtrA(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));

  // A top-level window named with a child as its parent is owned by the
  // child's top-level window; only a popup reports its owner as its parent.
  HWND popup = WindowCreate(cls.name(), WS_POPUP, child);
  HWND overlapped = WindowCreate(cls.name(), WS_OVERLAPPED, child);
  // The popup was created with `child` as its parent, but a child window cannot own, so the
  // ownership moves up to `top`.
  EXPECT_EQ(GetParent(popup), top);
  EXPECT_EQ(GetParent(overlapped), nullptr);
  // The owner is recorded for the overlapped window as well. GetParent leaves it out because the
  // window is not a popup, while this index still gives it.
  EXPECT_EQ(GetWindowLongPtrA(overlapped, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));
  EXPECT_EQ(GetParent(top), nullptr);

  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(child, &process), GetCurrentThreadId());
  EXPECT_EQ(process, static_cast<DWORD>(getpid()));
  // Takes the whole family along: `child` as a child, `popup` and `overlapped` as owned windows.
  // No other cleanup is needed before the class goes.
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(popup)) << "owned windows go with their owner";
  EXPECT_FALSE(IsWindow(overlapped));
}

TEST(Window, CreationErrors) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraCreateErrors", MessageRecorder::Procedure);
  HWND gone = WindowCreate(cls.name());
  // Leaves `gone` as a handle that was valid once, which the last two cases pass as parent and as
  // owner.
  SendMessageA(gone, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindow(gone)) << "the default answer to WM_CLOSE destroys the window";
  struct Case {
    const char *what;
    LPCSTR className;
    DWORD style;
    HWND parent;
    DWORD error;
  } cases[] = {
      {"unknown class", "NoSuchClass", 0, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {"child without a parent", cls.name(), WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
      {"child of a destroyed window", cls.name(), WS_CHILD, gone, ERROR_INVALID_WINDOW_HANDLE},
      {"owned by a destroyed window", cls.name(), WS_POPUP, gone, ERROR_INVALID_WINDOW_HANDLE},
  };
  // Drops the messages from the life of `gone`, or the final check for an empty record would fail.
  recorder.Clear();
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(WindowCreate(c.className, c.style, c.parent), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_TRUE(recorder.entries().empty()) << "no procedure ran for a window that was never made";
}

TEST(Window, RefusedCreationUndoesTheWindow) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraRefused", MessageRecorder::Procedure);
  struct Case {
    // The message that is refused, the answer that refuses it, and the full list of messages
    // expected. Refusing WM_NCCREATE skips WM_DESTROY and leads straight to WM_NCDESTROY; refusing
    // WM_CREATE with -1 runs both halves of the destruction.
    UINT refusing;
    LRESULT answer;
    std::vector<UINT> messages;
  } cases[] = {
      {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case &c : cases) {
    // Starts each case with an empty record, so that the first entry belongs to the window of this
    // case.
    recorder.Clear();
    recorder.SetHandler([&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (msg == c.refusing) return c.answer;
      return std::nullopt;
    });
    EXPECT_EQ(WindowCreate(cls.name()), nullptr);
    std::vector<UINT> messages;
    for (const MessageRecorder::Entry &entry : recorder.entries()) messages.push_back(entry.message);
    EXPECT_EQ(messages, c.messages);
    // Creation returned null, so the recorder is the only source of the handle the window had for
    // a while. It must no longer be live.
    EXPECT_FALSE(IsWindow(recorder.entries().front().hwnd));
  }
  // The class has no windows left, so the TestWindowClass can unregister it.
}

TEST(Window, DestroyingATreeSendsDestroyParentsFirstAndNcDestroyChildrenFirst) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraTree", MessageRecorder::Procedure);
  HWND top = WindowCreate(cls.name(), WS_OVERLAPPEDWINDOW);
  HWND child1 = WindowCreate(cls.name(), WS_CHILD, top, 1);
  HWND grandchild = WindowCreate(cls.name(), WS_CHILD, child1, 11);
  HWND child2 = WindowCreate(cls.name(), WS_CHILD, top, 2);
  // Names child1 as its parent, but as a popup it is owned by child1's top-level window, `top`.
  // That is why it is destroyed together with `top`.
  HWND owned = WindowCreate(cls.name(), WS_POPUP, child1);
  // Set on the deepest window, to show that destroying `top` clears timers throughout the tree and
  // not just its own.
  SetTimer(grandchild, 1, 100, nullptr);
  recorder.Clear();

  ASSERT_TRUE(DestroyWindow(top));
  // The owned popup is finished completely before `top` gets its first message. WM_DESTROY then
  // goes down the tree, each parent before its children, and WM_NCDESTROY comes back up, each
  // child before its parent. The two passes do not interleave, so a WM_DESTROY handler in `top`
  // still finds its children alive.
  EXPECT_EQ(recorder.Messages(), (Trace{{owned, WM_DESTROY},
                                        {owned, WM_NCDESTROY},
                                        {top, WM_DESTROY},
                                        {child1, WM_DESTROY},
                                        {grandchild, WM_DESTROY},
                                        {child2, WM_DESTROY},
                                        {grandchild, WM_NCDESTROY},
                                        {child1, WM_NCDESTROY},
                                        {child2, WM_NCDESTROY},
                                        {top, WM_NCDESTROY}}));
  for (HWND hwnd : {top, child1, grandchild, child2, owned}) EXPECT_FALSE(IsWindow(hwnd));
  // The query names no window, so it would also notice a timer left running by something else.
  EXPECT_FALSE(NextTimerDue().has_value()) << "a window's timers die with it";
}

TEST(Window, StaleHandlesFailCleanly) {
  MessageRecorder recorder;
  // The extra bytes make index 0 valid for a live window, so GetWindowLongPtrA(hwnd, 0) below can
  // fail only because of the handle.
  TestWindowClass cls("VelmoraStale", MessageRecorder::Procedure, sizeof(LONG_PTR));
  HWND hwnd = WindowCreate(cls.name());
  ASSERT_TRUE(IsWindow(hwnd));
  ASSERT_TRUE(DestroyWindow(hwnd));
  // A handle joins a generation and a slot number, so reusing the slot still gives a different
  // value: slot 0 is 131074 in generation 1 and 262146 in generation 2. Keeping this window alive
  // during the cases also shows that the stale handle does not reach a newer one.
  HWND next = WindowCreate(cls.name());
  EXPECT_NE(next, hwnd) << "a freed slot comes back with a new generation";
  recorder.Clear();

  struct Case {
    const char *call;
    // True when the call reports failure in its own way, which may be FALSE, 0, a null handle or,
    // for GetMessageA, -1.
    std::function<bool()> fails;
  } cases[] = {
      {"IsWindow", [&] { return !IsWindow(hwnd); }},
      {"DestroyWindow", [&] { return !DestroyWindow(hwnd); }},
      {"SendMessageA", [&] { return SendMessageA(hwnd, WM_USER, 0, 0) == 0; }},
      {"PostMessageA", [&] { return !PostMessageA(hwnd, WM_USER, 0, 0); }},
      {"GetWindowLongPtrA", [&] { return GetWindowLongPtrA(hwnd, 0) == 0; }},
      {"SetWindowLongPtrA", [&] { return SetWindowLongPtrA(hwnd, GWLP_USERDATA, 1) == 0; }},
      {"GetClassLongPtrA", [&] { return GetClassLongPtrA(hwnd, GCW_ATOM) == 0; }},
      {"GetParent", [&] { return GetParent(hwnd) == nullptr; }},
      {"EnableWindow", [&] { return !EnableWindow(hwnd, FALSE); }},
      {"IsWindowEnabled", [&] { return !IsWindowEnabled(hwnd); }},
      {"GetWindowThreadProcessId", [&] { return GetWindowThreadProcessId(hwnd, nullptr) == 0; }},
      {"SetTimer", [&] { return SetTimer(hwnd, 1, 10, nullptr) == 0; }},
      {"KillTimer", [&] { return !KillTimer(hwnd, 1); }},
      {"PeekMessageA filter", [&] {
         MSG msg;
         return !PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE);
       }},
      {"GetMessageA filter", [&] {
         MSG msg;
         // The handle has to be checked before any waiting. With a live window and an empty queue
         // GetMessageA would block, and the test would hang.
         return GetMessageA(&msg, hwnd, 0, 0) == -1;
       }},
      {"CreateWindowExA parent", [&] { return WindowCreate(cls.name(), WS_CHILD, hwnd) == nullptr; }},
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_TRUE(c.fails()) << c.call;
    // IsWindow is left out because a stale handle is an ordinary question for it, answered with
    // FALSE and no error set.
    if (std::string(c.call) != "IsWindow") {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << c.call;
    }
  }
  // The record was cleared after `next` was created, so this covers that window too.
  EXPECT_TRUE(recorder.entries().empty()) << "nothing reached a procedure";
  DestroyWindow(next);
}

TEST(Window, EnablingSendsEnableOnlyWhenTheStateChanges) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraEnable", MessageRecorder::Procedure);
  HWND hwnd = WindowCreate(cls.name());
  recorder.Clear();
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  // EnableWindow returns whether the window was disabled before the call, not whether the call
  // succeeded, so FALSE is the expected answer here.
  EXPECT_FALSE(EnableWindow(hwnd, FALSE)) << "it was enabled";
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  EXPECT_TRUE(EnableWindow(hwnd, FALSE)) << "it was disabled; no second notice";
  EXPECT_TRUE(EnableWindow(hwnd, TRUE));
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  using Entry = MessageRecorder::Entry;
  // Four calls' worth of toggling would be too many: the repeated disable adds nothing. Disabling
  // sends WM_CANCELMODE ahead of WM_ENABLE, so that the window can give up a drag or capture;
  // enabling sends WM_ENABLE alone.
  EXPECT_EQ(recorder.entries(), (std::vector<Entry>{{hwnd, WM_CANCELMODE, 0, 0},
                                                    {hwnd, WM_ENABLE, FALSE, 0},
                                                    {hwnd, WM_ENABLE, TRUE, 0}}));
  DestroyWindow(hwnd);
}

TEST(Window, DestroyingItselfFromItsOwnHandlerIsSafe) {
  WindowTestSession session;
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraSelfDestroy", MessageRecorder::Procedure, sizeof(LONG_PTR));
  constexpr UINT kRunNextTask = 4024;
  std::vector<std::string> afterwards;
  recorder.SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == kRunNextTask) {
      EXPECT_TRUE(DestroyWindow(hwnd));
      // The handle is stale at once, while this call is still running.
      if (!IsWindow(hwnd)) afterwards.push_back("stale");
      // The slot held 99 before, so a zero together with the handle error shows that the lookup
      // was refused and not that an old value was read.
      if (GetWindowLongPtrA(hwnd, 0) == 0 && GetLastError() == ERROR_INVALID_WINDOW_HANDLE)
        afterwards.push_back("long refused");
      if (DefWindowProcA(hwnd, msg, 0, 0) == 0) afterwards.push_back("default answered");
      // The answer still has to reach DispatchMessageA although the window went during the call;
      // the test checks for this 7.
      return 7;
    }
    if (msg == WM_DESTROY) {
      // The window has left the Alive stage by now, so the inner call returns TRUE without sending
      // anything. Sending WM_DESTROY again would bring it back into this handler without end.
      EXPECT_TRUE(DestroyWindow(hwnd)) << "a second DestroyWindow has nothing left to do";
    }
    return std::nullopt;
  });
  HWND hwnd = WindowCreate(cls.name());
  SetWindowLongPtrA(hwnd, 0, 99);
  PostMessageA(hwnd, kRunNextTask, 0, 0);
  // Still in the queue when the first message destroys the window, so it must be discarded and not
  // delivered to a stale handle.
  PostMessageA(hwnd, kRunNextTask, 1, 0);
  recorder.Clear();

  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(DispatchMessageA(&msg), 7);
  EXPECT_EQ(afterwards, (std::vector<std::string>{"stale", "long refused", "default answered"}));
  EXPECT_EQ(recorder.Messages(), (Trace{{hwnd, kRunNextTask}, {hwnd, WM_DESTROY}, {hwnd, WM_NCDESTROY}}))
      << "one WM_DESTROY although DestroyWindow was called again inside it";
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the message posted to the gone window is dropped";
  // Relies on the unsuccessful peek leaving msg as it was, so that it still names the destroyed
  // window.
  EXPECT_EQ(DispatchMessageA(&msg), 0) << "a dispatch to the gone window reaches nothing";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Subclassing: the previous procedure, as SetWindowLongPtrA gave it back.
WNDPROC previousProcedure = nullptr;
// Window procedures are plain functions and cannot capture a test's locals, so they reach its list
// through this pointer. It must be set before WM_USER goes to either procedure.
std::vector<std::string> *subclassCalls = nullptr;

LRESULT CALLBACK BaseProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_USER) return DefWindowProcA(hwnd, msg, wParam, lParam);
  subclassCalls->push_back("base " + std::to_string(wParam));
  return 10;
}

LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The other messages pass through unchanged, so the window behaves as before, including when it
  // is destroyed.
  if (msg != WM_USER) return CallWindowProcA(previousProcedure, hwnd, msg, wParam, lParam);
  subclassCalls->push_back("subclass " + std::to_string(wParam));
  // Changes both directions of the call: the base sees wParam + 1, and the caller sees the base's
  // answer plus 5. Sending 2 therefore records "subclass 2" and "base 3" and returns 10 + 5 = 15.
  return CallWindowProcA(previousProcedure, hwnd, msg, wParam + 1, lParam) + 5;
}

TEST(Window, SubclassingThroughTheProcedureSlot) {
  WindowTestSession session;
  std::vector<std::string> calls;
  subclassCalls = &calls;
  TestWindowClass cls("VelmoraSubclassed", BaseProcedure);
  HWND hwnd = WindowCreate(cls.name());
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 1, 0), 10);

  // previousProcedure is filled only when the call returns, so no message may reach Subclass
  // before then.
  previousProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(previousProcedure, BaseProcedure);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Subclass));
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 2, 0), 15);
  PostMessageA(hwnd, WM_USER, 4, 0);
  // A posted message gives its answer to nobody, so this path is judged by the recorded calls
  // alone.
  session.Pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"base 1", "subclass 2", "base 3", "subclass 4", "base 5"}))
      << "sent and posted messages both reach the subclass first";

  // With the old procedure back, the answer is 10 and no longer 15. This happens after the list
  // was compared, so the extra "base 6" does not disturb it.
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProcedure));
  EXPECT_EQ(SendMessageA(hwnd, WM_USER, 6, 0), 10);
  EXPECT_EQ(CallWindowProcA(nullptr, hwnd, WM_USER, 0, 0), 0);
  DestroyWindow(hwnd);
  // The list is a local of this test, so the global must not keep pointing at it.
  subclassCalls = nullptr;
}

TEST(Window, LongSlotsAndExtraBytes) {
  MessageRecorder recorder;
  TestWindowClass wide("VelmoraTwoPointers", MessageRecorder::Procedure, 2 * sizeof(LONG_PTR));
  TestWindowClass narrow("VelmoraFourBytes", MessageRecorder::Procedure, 4);
  HWND hwnd = WindowCreate(wide.name());
  HWND small = WindowCreate(narrow.name());
  const LONG_PTR pointer = reinterpret_cast<LONG_PTR>(&recorder);
  struct Case {
    HWND hwnd;
    // With 8-byte pointers hwnd has 16 extra bytes. Offset 4 fits (4 + 8 = 12) although it is not
    // a multiple of 8, since values are copied bytewise; 9 and 16 do not, as they would end at 17
    // and 24. Of the negative numbers only the named slots are accepted, so -100 fails.
    int index;
    bool fits;
  } cases[] = {
      {hwnd, 0, true},
      {hwnd, sizeof(LONG_PTR), true},
      {hwnd, 4, true},
      {hwnd, sizeof(LONG_PTR) + 1, false},
      {hwnd, 2 * sizeof(LONG_PTR), false},
      {hwnd, -100, false},
      {small, 0, false},  // four bytes cannot hold a pointer
  };
  for (const Case &c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(c.hwnd, c.index), 0) << c.index << ": extra bytes start at zero";
    EXPECT_EQ(SetWindowLongPtrA(c.hwnd, c.index, pointer), 0) << c.index;
    EXPECT_EQ(GetWindowLongPtrA(c.hwnd, c.index), c.fits ? pointer : 0) << c.index;
    // One check for the three calls before it: a case that fits must leave the error at 0
    // throughout.
    EXPECT_EQ(GetLastError(), c.fits ? 0u : static_cast<DWORD>(ERROR_INVALID_INDEX)) << c.index;
    // The accepted offsets overlap: the value at 4 shares bytes with those at 0 and 8. Without
    // clearing, that case would not start at zero.
    SetWindowLongPtrA(c.hwnd, c.index, 0);
  }
  EXPECT_EQ(SetWindowLongPtrA(hwnd, 0, 5), 0);
  EXPECT_EQ(SetWindowLongPtrA(hwnd, 0, 6), 5) << "the previous value comes back";
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE), 0);
  // WS_POPUP is the top bit, so the styles together are 0x90000000. Widened as a signed number
  // they would read back as 0xFFFFFFFF90000000.
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE))
      << "32-bit styles read back without sign extension";
  // Returns 0 because there was no owner before. The step depends on the WS_POPUP set above,
  // without which GetParent would not report the new owner.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(small)), 0);
  EXPECT_EQ(GetParent(hwnd), small) << "a popup's new owner";
  DestroyWindow(small);
  EXPECT_FALSE(IsWindow(hwnd)) << "destroyed with its owner";
}

TEST(Window, TextTravelsThroughItsMessagesSoAControlMayKeepItsOwn) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraText", MessageRecorder::Procedure);
  HWND plain = CreateWindowExA(0, cls.name(), "Caption", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND own = WindowCreate(cls.name());
  // `own` keeps its text itself, upper-cased, as a control with its own
  // storage would.
  std::string kept;
  recorder.SetHandler([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    // `plain` uses the same procedure but falls through to the default handling, so both kinds of
    // storage are tested side by side.
    if (hwnd != own) return std::nullopt;
    if (msg == WM_SETTEXT) {
      kept = reinterpret_cast<LPCSTR>(lParam);
      for (char &c : kept) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return TRUE;
    }
    if (msg == WM_GETTEXT) {
      // wParam counts the terminating NUL, hence the minus one, and it must be at least 1 or the
      // subtraction would wrap. With a buffer of 5 and the text "AB", n is min(2, 4) = 2 and the
      // NUL goes to index 2.
      size_t n = std::min(kept.size(), static_cast<size_t>(wParam) - 1);
      kept.copy(reinterpret_cast<LPSTR>(lParam), n);
      reinterpret_cast<LPSTR>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(kept.size());
    return std::nullopt;
  });
  char buffer[5];
  EXPECT_EQ(GetWindowTextLengthA(plain), 7) << "the creation text";
  EXPECT_EQ(GetWindowTextA(plain, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "Capt") << "cut to the buffer with room for the NUL";
  // A null text is accepted and empties the caption.
  EXPECT_TRUE(SetWindowTextA(plain, nullptr));
  EXPECT_EQ(GetWindowTextA(plain, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_TRUE(SetWindowTextA(own, "ab"));
  EXPECT_EQ(GetWindowTextLengthA(own), 2);
  EXPECT_EQ(GetWindowTextA(own, buffer, sizeof buffer), 2);
  // Upper case proves that the text came from the handler through WM_GETTEXT; the string passed in
  // was "ab".
  EXPECT_STREQ(buffer, "AB");
  // The class name is cut by the same rule: four characters and the NUL fill the five bytes.
  EXPECT_EQ(GetClassNameA(own, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "Velm");
  DestroyWindow(plain);
  DestroyWindow(own);
}

TEST(Window, PropertiesByNameOrAtom) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraProps", MessageRecorder::Procedure);
  HWND hwnd = WindowCreate(cls.name());
  HANDLE one = reinterpret_cast<HANDLE>(1), two = reinterpret_cast<HANDLE>(2);
  EXPECT_TRUE(SetPropA(hwnd, "Owner", one));
  EXPECT_TRUE(SetPropA(hwnd, MAKEINTATOM(0xC123), two));
  EXPECT_EQ(GetPropA(hwnd, "OWNER"), one) << "names match without regard to case";
  EXPECT_EQ(GetPropA(hwnd, MAKEINTATOM(0xC123)), two);
  // Differs from the first name only in case, so it has to overwrite that entry. Had it added a
  // second one, a value would still be found after the single removal below.
  EXPECT_TRUE(SetPropA(hwnd, "owner", two));
  EXPECT_EQ(RemovePropA(hwnd, "Owner"), two) << "setting again replaced the value";
  EXPECT_EQ(GetPropA(hwnd, "Owner"), nullptr);
  EXPECT_EQ(RemovePropA(hwnd, "Owner"), nullptr);
  EXPECT_FALSE(SetPropA(hwnd, "", one));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DestroyWindow(hwnd);
  // The atom property was never removed, so the lookup fails because of the handle, as the error
  // confirms.
  EXPECT_EQ(GetPropA(hwnd, MAKEINTATOM(0xC123)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Window, FamilyLinksAndReparenting) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraFamily", MessageRecorder::Procedure);
  HWND frame = WindowCreate(cls.name(), WS_OVERLAPPED);
  HWND child = WindowCreate(cls.name(), WS_CHILD, frame, 7);
  HWND grandchild = WindowCreate(cls.name(), WS_CHILD, child, 8);
  HWND sibling = WindowCreate(cls.name(), WS_CHILD, frame, 9);
  // Created with `grandchild` as its parent but owned by `frame`, the top-level window above it;
  // the owner checks below rest on this.
  HWND popup = WindowCreate(cls.name(), WS_POPUP, grandchild);
  HWND list = WindowCreate(cls.name(), WS_CHILD, sibling, 10);

  EXPECT_EQ(GetWindow(frame, GW_CHILD), child);
  EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), sibling);
  EXPECT_EQ(GetWindow(sibling, GW_HWNDPREV), child);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), frame);
  EXPECT_TRUE(IsChild(frame, grandchild));
  EXPECT_FALSE(IsChild(frame, popup)) << "owned, not a child";
  EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), frame);
  EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), frame);
  EXPECT_EQ(GetDlgItem(frame, 9), sibling);
  // The identifier 8 exists in the tree, on `grandchild`, but one level too deep.
  EXPECT_EQ(GetDlgItem(frame, 8), nullptr) << "only direct children";
  EXPECT_EQ(GetDlgCtrlID(grandchild), 8);

  std::vector<HWND> walked;
  EnumChildWindows(
      frame,
      [](HWND hwnd, LPARAM out) {
        // A callback without captures is needed here, so the list travels in the LPARAM. Returning
        // TRUE asks for the next window.
        reinterpret_cast<std::vector<HWND> *>(out)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walked));
  // Each child is followed by its own descendants before its next sibling, so `list` comes after
  // `sibling`. The owned popup is not visited.
  EXPECT_EQ(walked, (std::vector<HWND>{child, grandchild, sibling, list}));

  // A drop list leaves its parent to float above everything.
  SetWindowPos(list, nullptr, 3, 4, 50, 60, SWP_NOZORDER);
  // Returns the old parent. With a null parent the window joins the top-level windows, at the
  // front of their order.
  EXPECT_EQ(SetParent(list, nullptr), sibling);
  EXPECT_EQ(GetAncestor(list, GA_PARENT), nullptr);
  EXPECT_EQ(GetTopWindow(nullptr), list);
  RECT r{};
  GetWindowRect(list, &r);
  // The numbers are kept, not converted: left 3 plus width 50 gives 53, and top 4 plus height 60
  // gives 64.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{3, 4, 53, 64}))
      << "its position numbers now count on the screen";
  // Allowing this would close a loop of parent links, and walks up the tree such as TopLevelWindow
  // would not end.
  EXPECT_EQ(SetParent(child, grandchild), nullptr) << "not into its own descendant";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Null means success here, since `list` had no parent to report. The following check on the
  // frame's first child confirms that the move took place.
  EXPECT_EQ(SetParent(list, frame), nullptr);
  EXPECT_EQ(GetWindow(frame, GW_CHILD), list) << "a new child goes to the top";
  // `list` is a child of the frame again, so it goes with it; as a separate top-level window it
  // would have survived.
  DestroyWindow(frame);
  EXPECT_FALSE(IsWindow(list));
}

TEST(Window, StyleChangesAreAnnouncedAndMayBeAdjusted) {
  MessageRecorder recorder;
  TestWindowClass cls("VelmoraStyles", MessageRecorder::Procedure);
  // The parent's handle is not kept; the cleanup at the end finds it again through GetParent.
  HWND hwnd = WindowCreate(cls.name(), WS_CHILD | WS_TABSTOP, WindowCreate(cls.name()));
  // The window refuses to lose its tab stop.
  recorder.SetHandler([&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    // The index is tested because the same message announces extended style changes, where this
    // bit would have another meaning. Writing to styleNew changes what is stored afterwards.
    if (msg == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_STYLE))
      reinterpret_cast<STYLESTRUCT *>(lParam)->styleNew |= WS_TABSTOP;
    return std::nullopt;
  });
  recorder.Clear();
  // Returns the style from before the call. The request drops WS_TABSTOP and adds WS_GROUP, and
  // the handler puts the tab stop back, so the stored style has both.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWL_STYLE, WS_CHILD | WS_GROUP), static_cast<LONG_PTR>(WS_CHILD | WS_TABSTOP));
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_STYLE), static_cast<LONG_PTR>(WS_CHILD | WS_GROUP | WS_TABSTOP));
  SetWindowLongPtrA(hwnd, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  // Each of the two changes sends its own pair, the first before the new style is stored and the
  // second after it.
  EXPECT_EQ(recorder.Messages(), (Trace{{hwnd, WM_STYLECHANGING},
                                        {hwnd, WM_STYLECHANGED},
                                        {hwnd, WM_STYLECHANGING},
                                        {hwnd, WM_STYLECHANGED}}));
  DestroyWindow(GetParent(hwnd));
}

}  // namespace
