// Keys typed through the window layer's input path into an edit kernel,
// with the key maps of the English library and the editor command table:
// the key message goes to the window's keyboard child, the frame makes the
// key code, the binding's byte code calls named commands, and the commands
// change the text. Each key's macro ends with an end record, as the host
// runs it.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdlib>
#include <string>

#include "ide/editor/kernel/command_registration.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/keyboard_frame.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/kernel/service_registry.h"
#include "ide/editor/kernel/testing/kernel_test_support.h"
#include "ide/editor/kernel/testing/key_macros.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace edit_kernel {
namespace {

using macro_engine::HostContext;
using macro_engine::KeyMacroEngine;
using macro_engine::KeyMacroHostOps;
using macro_engine::kKeyMapLoaded;

void *TypingAllocate(uint32_t size) { return std::malloc(size); }
// realloc takes the block first, so this adapter swaps the engine's order of arguments.
void *TypingReallocate(uint32_t size, void *block) { return std::realloc(block, size); }
void TypingFree(void *block) { std::free(block); }
int TypingCompare(const char *a, const char *b) { return strcasecmp(a, b); }

// The run-binding callback has no kernel among its arguments, so it finds the current test's one
// here; SetUp sets it and TearDown clears it.
TestKernel *typingKernel = nullptr;

// What the host's run-binding does: a state with the host context, the
// byte code, and an end record when the run sent kernel commands.
bool TypingRunBinding(bool testOnly, uintptr_t data, uint32_t, HostContext *context) {
  // A test-only call answers true without running the byte code, so the text cannot change.
  if (testOnly) return true;
  HostMacroState state;
  state.context = context;
  context->engine->RunMacro(reinterpret_cast<const uint8_t *>(data), &state, context->engine);
  if (state.changed) RunKernelEnd(typingKernel->api->ExecuteKernelCommands, &typingKernel->view);
  return true;
}
bool TypingPeek(bool remove, UINT last, UINT first, HWND window, MSG *message) {
  // The engine passes the last message before the first and the filter before the window, so the
  // order is turned round for PeekMessageA.
  return PeekMessageA(message, window, first, last, remove ? PM_REMOVE : PM_NOREMOVE);
}
const KeyMacroHostOps kTypingHost{TypingAllocate, TypingReallocate, TypingFree, TypingCompare, TypingRunBinding,
                                  TypingPeek};

// One context serves both tests: SetUp fills it, and the release callback has nothing to free.
HostContext typingContext{};
HostContext *TypingGetContext(void *) { return &typingContext; }
void TypingReleaseContext(bool, void *, HostContext *) {}

// Null while no child is attached, so the messages of creating and destroying the window go to
// DefWindowProcA.
IDEKBDChildAPI *typingChild = nullptr;
LRESULT CALLBACK TypingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && typingChild) {
    // For a key message the high word of lParam holds the scan code and key flags, the low word
    // the repeat count. Returning 0 keeps system keys from DefWindowProcA, which would otherwise
    // act on them, as with Alt.
    typingChild->ProcessKey(HIWORD(lParam), LOWORD(lParam), static_cast<uint32_t>(wParam), message);
    return 0;
  }
  // A plain space arrives as its character; the view types it through the frame.
  if (message == WM_CHAR && wParam == ' ' && typingChild) {
    static_cast<IDEKBDChildAPIImpl *>(typingChild)->ProcessKey(0, ' ', 0, 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class TypingByKeyMaps : public testing::Test {
 protected:
  void SetUp() override {
    typingKernel = &kernel;
    HMODULE library = LoadLibraryA("velm0009");
    ASSERT_EQ(LoadKeyMacroEngine(library, &kTypingHost, nullptr), 1);
    engine = KeyMacroEngineInUse();
    // The commands are registered before the command list is made and the default key maps are
    // loaded, since the maps' bindings call them by name.
    RegisterEditorCommands(engine);
    engine->InitCommandList(engine);
    ASSERT_EQ(engine->ReloadDefault(engine), kKeyMapLoaded);
    for (const char *map : {"Editor", "ModiComm"}) engine->SetDefaultHandler(0, DefaultKeyBinding, map, engine);
    frame.Query(GetServiceRegistry(), kKeyboardFrameVersion);
    frame->SetHost(nullptr, TypingReleaseContext, TypingGetContext);
    typingContext = HostContext{engine, static_cast<EditorCommandHost *>(&host), nullptr};
    window = CreateWindowExA(0, windowClass.name(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    child.Query(GetServiceRegistry(), kKeyboardChildVersion);
    child->InitChild("ModiComm");
    typingChild = child.get();
    SetFocus(window);
    child->SetFocus(window);
    // The expectations below, such as Delete removing the marked block, are for blocks that do not
    // persist.
    kernel.K().options &= ~kOptPersistentBlocks;
  }
  void TearDown() override {
    // Cleared first, so no message sent while the window goes down reaches the child being
    // released. The engine is shut down after both child and frame are released.
    typingChild = nullptr;
    child.Release();
    DestroyWindow(window);
    session.Pump();
    frame.Release();
    ShutdownKeyMacroEngine();
    typingKernel = nullptr;
  }
  void Keys(std::initializer_list<std::pair<BYTE, std::initializer_list<BYTE>>> keys) {
    // Each pair is a key and the modifiers held down with it.
    for (const auto &key : keys) session.Key(key.first, key.second);
  }
  // Members are destroyed in reverse order, so the session outlives the window class, and the
  // kernel outlives the host built from its api.
  WindowTestSession session;
  TestWindowClass windowClass{"TypingWindow", TypingWindowProc};
  HWND window = nullptr;
  TestKernel kernel;
  RecordingCommandHost host{kernel.api, &kernel.view};
  KeyMacroEngine *engine = nullptr;
  ApiPtr<IDEKBDFrameAPI, kServiceKeyboardFrame> frame;
  ApiPtr<IDEKBDChildAPI, kServiceKeyboardChild> child;
};

TEST_F(TypingByKeyMaps, TypingMovingAndMarkingWithTheDesktopKeys) {
  session.Type("Hello world");
  EXPECT_EQ(kernel.Lines(), "Hello world");
  // Three steps left from behind "world" cover its last three characters; Delete then leaves
  // "Hello wo".
  Keys({{VK_LEFT, {VK_SHIFT}}, {VK_LEFT, {VK_SHIFT}}, {VK_LEFT, {VK_SHIFT}}});
  EXPECT_EQ(kernel.BlockText(), "rld") << "Shift extends the block";
  Keys({{VK_DELETE, {}}});
  EXPECT_EQ(kernel.Lines(), "Hello wo") << "Delete removes a marked block";
  // Home and Right put the cursor at column 2, so "X" goes between "H" and "ello".
  Keys({{VK_HOME, {}}, {VK_RIGHT, {}}});
  session.Type("X");
  EXPECT_EQ(kernel.Lines(), "HXello wo");
  Keys({{VK_RETURN, {}}});
  session.Type("second");
  EXPECT_EQ(kernel.Lines(), "HX\nsecondello wo") << "Enter breaks the line at the cursor";
  // Undo goes one character at a time here: "second" loses just its "d", and the line break before
  // it stays.
  Keys({{'Z', {VK_CONTROL}}});
  EXPECT_EQ(kernel.Lines(), "HX\nseconello wo") << "Ctrl+Z takes back the last typed character";
  Keys({{'Y', {VK_CONTROL}}});
  EXPECT_EQ(kernel.Lines(), "HX\nsecondello wo") << "Ctrl+Y puts it back";
  Keys({{VK_HOME, {VK_CONTROL}}});
  EXPECT_EQ(kernel.Cursor(), (TextPos{1, 1}));
  Keys({{VK_END, {VK_CONTROL}}});
  EXPECT_EQ(kernel.Cursor().line, 2);
}

TEST_F(TypingByKeyMaps, WindowCommandsGoToTheFocusedWindow) {
  session.Type("abc");
  Keys({{'C', {VK_CONTROL}}, {'V', {VK_CONTROL}}, {'G', {VK_CONTROL}}, {VK_F3, {}}});
  // Has to stop the test when it fails, since the checks below count back from the end of the log
  // and would index before its start.
  ASSERT_GE(host.log.size(), 4u);
  EXPECT_EQ(host.log[host.log.size() - 4], "window message 273 57634") << "Ctrl+C: copy";
  EXPECT_EQ(host.log[host.log.size() - 3], "window message 273 57637") << "Ctrl+V: paste";
  EXPECT_EQ(host.log[host.log.size() - 2], "window message 273 2065") << "Ctrl+G: go to line";
  EXPECT_EQ(host.log.back(), "window message 273 2062") << "F3: repeat the search";
  EXPECT_EQ(kernel.Lines(), "abc") << "Ctrl with a letter types nothing";
}

}  // namespace
}  // namespace edit_kernel
