// The keyboard frame and children through the window layer's input path:
// key strokes made by the input source (or key messages posted), translated
// and dispatched to a window whose key messages go to its child, as an
// editor view hands them on. Key codes, repeat counts, dead keys, the map
// stack with prefixes and lower maps, recording, a child destroyed during
// its own key, menu key texts and the two services.
#include "ide/editor/kernel/keyboard_frame.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ide/editor/kernel/keymap_compiler.h"
#include "ide/editor/kernel/service_registry.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace edit_kernel {
namespace {

using macro_engine::CommandEntry;
using macro_engine::HostContext;
using macro_engine::KeyMacroEngine;
using macro_engine::KeyMacroHostOps;
using macro_engine::KeyMap;
using macro_engine::MenuCommand;
using macro_engine::kKeyMapLoaded;
using macro_engine::kModifierBits;

// Drives real window messages through the keyboard frame and its child, and checks which commands
// or key codes come out. A stroke from the session reaches EditorWindowProc, which hands it to
// windowChild; the engine then runs a logged command or a default handler, and both append to
// keyLog. The fixture loads the engine, queries the frame, makes the window and then queries the
// child, and takes them down with the child first and the engine last. The file-level log,
// callback, context and child pointer are shared by all tests, so SetUp and TearDown reset them.
// Tests that need known bindings compile a small map source and put "Editor" above "Lower" on the
// engine's map stack.
std::vector<std::string> keyLog;
std::function<void(const char *command)> onCommand;

void *FrameAllocate(uint32_t size) { return std::malloc(size); }
void *FrameReallocate(uint32_t size, void *block) { return std::realloc(block, size); }
void FrameFree(void *block) { std::free(block); }
int FrameCompare(const char *a, const char *b) { return strcasecmp(a, b); }
// Runs the body of a binding: data is the address of its macro code, which the engine of the
// context interprets. A test call answers true without running anything, so asking about a key
// leaves the log alone.
bool FrameRunBinding(bool testOnly, uintptr_t data, uint32_t, HostContext *context) {
  if (testOnly) return true;
  macro_engine::MacroState state;
  context->engine->RunMacro(reinterpret_cast<const uint8_t *>(data), &state, context->engine);
  return true;
}
// The hook passes the message range with its last value first, while PeekMessageA wants the first
// value first, so the two are swapped back here.
bool FramePeek(bool remove, UINT last, UINT first, HWND window, MSG *message) {
  return PeekMessageA(message, window, first, last, remove ? PM_REMOVE : PM_NOREMOVE);
}
const KeyMacroHostOps kFrameHost{FrameAllocate, FrameReallocate, FrameFree, FrameCompare, FrameRunBinding, FramePeek};

// Every logged command shares this handler. The data value is the address of the command's own
// name, as SetUp stored it in the CommandEntry.
void LogFrameCommand(uintptr_t data, macro_engine::MacroState *) {
  const char *name = reinterpret_cast<const char *>(data);
  // The name is logged before the callback runs, so the entry is there even when the callback
  // destroys the child or takes its focus.
  keyLog.push_back(name);
  if (onCommand) onCommand(name);
}

// Default handler that writes the key code as hex text, so Ctrl+C is logged as 0x3. It takes every
// key, and a test call is answered without logging.
bool LogKey(bool testOnly, uintptr_t, uint32_t key, HostContext *) {
  if (testOnly) return true;
  if (key & ~kModifierBits) {  // modifiers pressed alone are left out of the log
    char text[16];
    snprintf(text, sizeof text, "0x%X", key);
    keyLog.push_back(text);
  }
  return true;
}

// A played-back key: the frame (the data) must be playing back with its undo group open.
bool LogPlayedKey(bool testOnly, uintptr_t data, uint32_t key, HostContext *context) {
  auto *frame = reinterpret_cast<IDEKBDFrameAPIImpl *>(data);
  // A key played back outside the expected state adds an extra entry, which then breaks the count
  // of 512 that the recording test asserts.
  if (!frame->PlayingBack() || !frame->UndoGroupOpen()) keyLog.push_back("not in play-back");
  return LogKey(testOnly, 0, key, context);
}

// One context serves every frame in these tests. SetUp fills in the engine, and the release hook
// has nothing to do because the object is static.
HostContext frameContext{};
HostContext *GetFrameContext(void *) { return &frameContext; }
void ReleaseFrameContext(bool, void *, HostContext *) {}

// Borrowed pointer to the child that gets the window's keys; the fixture's ApiPtr holds the
// reference. It must be null before that child is released, or the window procedure would call
// into a destroyed object.
IDEKBDChildAPI *windowChild = nullptr;

LRESULT CALLBACK EditorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && windowChild) {
    // The high word of lParam carries the key flags and the low word the repeat count.
    // WM_SYSKEYDOWN comes this way too, because Windows sends it for keys pressed with Alt.
    windowChild->ProcessKey(HIWORD(lParam), LOWORD(lParam), static_cast<uint32_t>(wParam), message);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The engine receives pointers to these literals both as command names and as handler data;
// literals live as long as the program, so the pointers stay good.
const char *const kLoggedCommands[] = {"CursorLeft", "CursorRight", "SetMark", "Lower", "DestroyChild", "LoseFocus"};

// F2 is bound in both maps and F4 only in the lower one, which lets a test tell an override from a
// fall-through. Ctrl+K and the Ctrl+Q inside it give two levels of prefix tables.
constexpr const char *kTestMaps = R"(
  keymap Lower { F4: Lower; F2: CursorRight; }
  keymap Editor {
    F2: CursorLeft;
    F6: DestroyChild;
    F7: LoseFocus;
    Ctrl+K { b: CursorRight; Ctrl+Q { c: SetMark; } }
  }
)";

class KeyboardFrame : public testing::Test {
 protected:
  // The commands are added and the command list is set up before the default maps are loaded. The
  // window and the child come last, since they need the engine and frame to handle keys.
  void SetUp() override {
    HMODULE library = LoadLibraryA("velm0009");
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(LoadKeyMacroEngine(library, &kFrameHost, nullptr), 1) << "resource 966 of the English library";
    engine = KeyMacroEngineInUse();
    std::vector<CommandEntry> records;
    for (const char *name : kLoggedCommands)
      records.push_back(CommandEntry{0, name, 0, LogFrameCommand, reinterpret_cast<uintptr_t>(name)});
    engine->AddCommands(records.data(), static_cast<int16_t>(records.size()), engine);
    engine->InitCommandList(engine);
    ASSERT_EQ(engine->ReloadDefault(engine), kKeyMapLoaded);
    frame.Query(GetServiceRegistry(), kKeyboardFrameVersion);
    ASSERT_TRUE(frame);
    frameImpl = static_cast<IDEKBDFrameAPIImpl *>(frame.get());
    // The first argument is the host pointer handed back to both hooks; they ignore it, so null
    // will do.
    frame->SetHost(nullptr, ReleaseFrameContext, GetFrameContext);
    frameContext = HostContext{engine, nullptr, nullptr};
    window = CreateWindowExA(0, windowClass.name(), "editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    child.Query(GetServiceRegistry(), kKeyboardChildVersion);
    ASSERT_TRUE(child);
    // Both are reset here because they outlive a fixture: a callback captures the test object that
    // set it, and log entries would carry over into the next test.
    keyLog.clear();
    onCommand = nullptr;
  }
  // The window stops forwarding first, then the child goes, then the window. The pump handles
  // messages still queued while the frame and the engine exist.
  void TearDown() override {
    windowChild = nullptr;
    child.Release();
    if (window) DestroyWindow(window);
    session.Pump();
    frame.Release();
    ShutdownKeyMacroEngine();
  }
  // Loads the test maps and focuses the child over "Editor", with "Lower" below.
  void UseTestMaps(const char *source = kTestMaps) {
    std::vector<uint8_t> image = CompileKeyMapSource(source);
    // The reader below is a plain function pointer and cannot capture, so the image and the read
    // position travel through the context pointer.
    struct Stream {
      const std::vector<uint8_t> *image;
      size_t at;
    } stream{&image, 0};
    ASSERT_EQ(engine->LoadKeyMapFromStream(
                  &stream,
                  [](uint32_t count, void *buffer, void *context) -> uint32_t {
                    auto *s = static_cast<Stream *>(context);
                    // The last read is cut to what is left, and reads after it return 0, which
                    // marks the end of the image.
                    size_t n = std::min<size_t>(count, s->image->size() - s->at);
                    if (n) std::memcpy(buffer, s->image->data() + s->at, n);
                    s->at += n;
                    return static_cast<uint32_t>(n);
                  },
                  engine),
              kKeyMapLoaded);
    // "Lower" is selected before the child gets the focus, so the child's own map lands above it.
    engine->SelectKeyMap("Lower", engine);
    FocusChild("Editor");
  }
  // The map name must be set before the child takes the focus, because taking it puts that map on
  // the stack. The window needs the Win32 focus as well, since session strokes go to the focused
  // window.
  void FocusChild(const char *map) {
    child->InitChild(map);
    windowChild = child.get();
    SetFocus(window);
    child->SetFocus(window);
  }
  // Lists the map stack from the top down. A plus after the name marks an open prefix table, so
  // "Editor+" over "Editor" means that one prefix key has been pressed.
  std::vector<std::string> Stack() {
    std::vector<std::string> names;
    for (KeyMap *m = engine->stack; m; m = m->next) names.push_back(std::string(m->name) + (m->level ? "+" : ""));
    return names;
  }
  // Declared first so that it is destroyed last, after the window class and the service pointers.
  WindowTestSession session;
  TestWindowClass windowClass{"KeyboardFrameWindow", EditorWindowProc};
  HWND window = nullptr;
  KeyMacroEngine *engine = nullptr;
  ApiPtr<IDEKBDFrameAPI, kServiceKeyboardFrame> frame;
  ApiPtr<IDEKBDChildAPI, kServiceKeyboardChild> child;
  // Borrowed from frame and valid only while frame holds that object; a test that queries the
  // frame again must set it again.
  IDEKBDFrameAPIImpl *frameImpl = nullptr;
};

TEST_F(KeyboardFrame, KeyStrokesBecomeKeyCodes) {
  UseTestMaps("keymap Editor { } keymap Lower { }");
  // Both maps are empty, so no binding can take a key before the handler does.
  engine->SetDefaultHandler(0, LogKey, "Editor", engine);  // every key reaches the log
  struct Case {
    const char *name;
    BYTE key;
    std::initializer_list<BYTE> held;
    const char *code;
  } cases[] = {
      {"Ctrl+Shift+Left", VK_LEFT, {VK_CONTROL, VK_SHIFT}, "0xD80025"},
      {"F5", VK_F5, {}, "0x800074"},
      {"Alt+x", 'X', {VK_MENU}, "0xA00058"},
      {"a", 'A', {}, "0x61"},
      {"Shift+a", 'A', {VK_SHIFT}, "0x41"},
      {"Esc", VK_ESCAPE, {}, "0x1B"},
      {"Ctrl+;", VK_OEM_1, {VK_CONTROL}, "0x90003B"},
      {"Ctrl+C", 'C', {VK_CONTROL}, "0x3"},
      {"Ctrl+Shift+C", 'C', {VK_CONTROL, VK_SHIFT}, "0xD00043"},
      {"Delete", VK_DELETE, {}, "0x88002E"},
      {"Ctrl+Space", VK_SPACE, {VK_CONTROL}, "0x900020"},
  };
  // The codes add up from flag bits: Ctrl+Shift+Left is 0x800000 virtual, 0x400000 Shift, 0x100000
  // Ctrl, 0x080000 extended and key 0x25, together 0xD80025. Ctrl+C instead gives the single
  // control character 0x3, so it carries no flags.
  for (const Case &each : cases) {
    keyLog.clear();
    session.Key(each.key, each.held);
    EXPECT_EQ(keyLog, std::vector<std::string>{each.code}) << each.name;
    // The key compiler's reading of the key text agrees with the frame.
    char text[16];
    // The key text reader takes a bare one-character key only if it is a letter or digit, so the
    // semicolon has to be quoted.
    snprintf(text, sizeof text, "0x%X", ParseKeyText(each.name == std::string("Ctrl+;") ? "Ctrl+';'" : each.name));
    EXPECT_STREQ(text, each.code) << each.name;
  }
}

TEST_F(KeyboardFrame, APlainSpaceArrivesAsItsCharacter) {
  UseTestMaps("keymap Editor { } keymap Lower { }");
  engine->SetDefaultHandler(0, LogKey, "Editor", engine);
  session.Key(VK_SPACE);
  EXPECT_TRUE(keyLog.empty()) << "the key message leaves the space to its character message";
}

TEST_F(KeyboardFrame, RepeatCountsAndDeadKeys) {
  UseTestMaps();
  // The whole lParam is 3, so the flags word is zero and the repeat count is 3; the bound command
  // is expected to run three times.
  PostMessageA(window, WM_KEYDOWN, VK_F2, 3);  // a repeat count of 3
  session.Pump();
  EXPECT_EQ(keyLog, (std::vector<std::string>{"CursorLeft", "CursorLeft", "CursorLeft"}));

  engine->SetDefaultHandler(0, LogKey, "Editor", engine);
  keyLog.clear();
  PostMessageA(window, WM_KEYDOWN, 'E', 1);
  // Posted behind the key message, so it is still in the queue while the key is being handled,
  // where the frame can peek at it.
  PostMessageA(window, WM_DEADCHAR, '`', 1);  // waiting when the key is handled
  session.Pump();
  EXPECT_TRUE(keyLog.empty()) << "a waiting dead character gives no code";
}

TEST_F(KeyboardFrame, TheMapStackAroundEachKey) {
  UseTestMaps();
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Editor", "Lower"}));
  // Each step starts from the stack the step before it left, so their order matters. After Ctrl+K
  // Ctrl+Q, the bound key C drops only the inner table; the unbound Z then drops the outer one.
  struct Step {
    const char *name;
    BYTE key;
    std::initializer_list<BYTE> held;
    std::vector<std::string> log;
    std::vector<std::string> stack;
  } steps[] = {
      {"a key the top map lacks runs the lower map's", VK_F4, {}, {"Lower"}, {"Editor", "Lower"}},
      {"the top map's own binding wins", VK_F2, {}, {"CursorLeft"}, {"Editor", "Lower"}},
      {"a prefix key leaves its table on top", 'K', {VK_CONTROL}, {}, {"Editor+", "Editor", "Lower"}},
      {"Shift alone keeps it", VK_SHIFT, {}, {}, {"Editor+", "Editor", "Lower"}},
      {"the second key runs and drops it", 'B', {}, {"CursorRight"}, {"Editor", "Lower"}},
      {"a prefix again", 'K', {VK_CONTROL}, {}, {"Editor+", "Editor", "Lower"}},
      {"a nested prefix", 'Q', {VK_CONTROL}, {}, {"Editor+", "Editor+", "Editor", "Lower"}},
      {"its key", 'C', {}, {"SetMark"}, {"Editor+", "Editor", "Lower"}},
      {"an unbound key drops the table", 'Z', {}, {}, {"Editor", "Lower"}},
      {"an unbound key without a prefix runs nothing", 'Z', {}, {}, {"Editor", "Lower"}},
  };
  for (const Step &step : steps) {
    keyLog.clear();
    session.Key(step.key, step.held);
    EXPECT_EQ(keyLog, step.log) << step.name;
    EXPECT_EQ(Stack(), step.stack) << step.name;
  }
}

TEST_F(KeyboardFrame, RecordsAtMost512KeysAndPlaysThemBack) {
  FocusChild("Editor");
  engine->SetDefaultHandler(0, LogKey, "Editor", engine);
  frameImpl->BeginRecording();
  // The keys cycle through a, b and c. Index 511 gives 511 % 3 = 1, a 'b', as the last key kept;
  // index 512 would be a 'c' and finds no room.
  for (int i = 0; i < 513; ++i) frame->ExecuteKey(false, 'a' + i % 3);
  frame->ExecuteKey(true, 'z');  // a test is not recorded
  frameImpl->EndRecording();
  // Recording has ended, so this key must not change the count checked next.
  frame->ExecuteKey(false, 'q');
  EXPECT_EQ(frameImpl->RecordedCount(), 512);
  keyLog.clear();
  // The second handler takes the frame as its data, so it can check the play-back flags during
  // every single key.
  engine->SetDefaultHandler(reinterpret_cast<uintptr_t>(frameImpl), LogPlayedKey, "Editor", engine);
  frameImpl->PlayBack();
  bool flagsCleared = !frameImpl->PlayingBack() && !frameImpl->UndoGroupOpen();
  ASSERT_EQ(keyLog.size(), 512u);
  EXPECT_EQ(keyLog.front(), "0x61");
  EXPECT_EQ(keyLog[511], "0x62") << "the 512th key was 'b'; the 513th is not there";
  EXPECT_TRUE(flagsCleared) << "both flags end with the play-back";
}

TEST_F(KeyboardFrame, AChildDestroyedOrUnfocusedDuringItsOwnKey) {
  UseTestMaps();
  onCommand = [this](const char *command) {
    if (std::strcmp(command, "DestroyChild") == 0) {
      // Cleared before the release so that the window procedure cannot reach the child once it is
      // gone.
      windowChild = nullptr;
      child.Release();  // the registry destroys the child while its key runs
    } else if (std::strcmp(command, "LoseFocus") == 0) {
      child->KillFocus();
    }
  };
  // Losing the focus while its own key runs removes the child's map.
  session.Key(VK_F7);
  EXPECT_EQ(Stack(), std::vector<std::string>{"Lower"});
  // The child survived F7 and only lost its map, so focusing it again restores the two-map stack
  // for the destroy case.
  FocusChild("Editor");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Editor", "Lower"}));
  session.Key(VK_F6);
  EXPECT_EQ(keyLog.back(), "DestroyChild");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Editor", "Lower"})) << "the stack is put back as it was";
  // The frame must drop its pointer to the destroyed child, or the next key would go to freed
  // memory.
  EXPECT_EQ(frameImpl->FocusChild(), nullptr);
}

TEST_F(KeyboardFrame, SetAsideMapsOfAChildThatLosesItsFocus) {
  UseTestMaps();
  // F4 is the lower map's: while it runs, "Editor" is set aside; losing the
  // focus then removes it from the set-aside maps too.
  onCommand = [this](const char *command) {
    if (std::strcmp(command, "Lower") == 0) child->KillFocus();
  };
  session.Key(VK_F4);
  EXPECT_EQ(Stack(), std::vector<std::string>{"Lower"});
  // The child itself still exists here, so its state can be asked directly.
  EXPECT_FALSE(static_cast<IDEKBDChildAPIImpl *>(child.get())->Active());
}

TEST_F(KeyboardFrame, MenuItemsGetTheKeysOfTheirCommands) {
  const KeyNameTexts names{{"Shift+", "Ctrl+", "Alt+", "Enter", "Backspace", "", "Home", "End", "PgUp", "PgDn",
                            "Left", "Right", "Up", "Down", "Ins", "Del", "*", "-", "+", "Esc", "Space", ", "}};
  HMODULE library = LoadLibraryA("velm0009");
  // The engine of SetUp was loaded without key name texts, so it is replaced by one that has them.
  // The engine pointer, the frame and frameImpl are all fetched again afterwards.
  ShutdownKeyMacroEngine();
  ASSERT_EQ(LoadKeyMacroEngine(library, &kFrameHost, &names), 1);
  engine = KeyMacroEngineInUse();
  frame.Release();
  frame.Query(GetServiceRegistry(), kKeyboardFrameVersion);
  frameImpl = static_cast<IDEKBDFrameAPIImpl *>(frame.get());
  ASSERT_EQ(engine->ReloadDefault(engine), kKeyMapLoaded);
  // Pairs menu item ids with command names. "Nothing" stands for a command without a key, so item
  // 9 must keep its text unchanged.
  const MenuCommand commands[] = {{57634, "ClipCopy"}, {2065, "GoToLine"}, {2062, "RepeatSearch"}, {9, "Nothing"},
                                  {57643, "UnDo"}};
  engine->SetMenuCommands(commands, 5, engine);
  HMENU bar = CreateMenu();
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, 57634, "&Copy");
  AppendMenuA(edit, MF_STRING, 57643, "&Undo\t Old ");  // an earlier key text
  AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(edit, MF_STRING | MF_GRAYED, 2065, "&Go to line...");
  AppendMenuA(edit, MF_STRING, 2062, "Find &next");
  AppendMenuA(edit, MF_STRING, 9, "Plain");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  // Only the bar is passed, so the call has to walk down into the popup to find the items. The old
  // key text after the tab in "&Undo" must be replaced, not extended.
  frame->AppendKeyNamesToMenu(bar);
  struct Item {
    UINT id;
    const char *text;
  } items[] = {{57634, "&Copy\t Ctrl+C "}, {57643, "&Undo\t Ctrl+Z "}, {2065, "&Go to line...\t Ctrl+G "},
               {2062, "Find &next\t F3 "}, {9, "Plain"}};
  for (const Item &item : items) {
    char text[80] = {};
    GetMenuStringA(edit, item.id, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, item.text);
  }
  EXPECT_TRUE(GetMenuState(edit, 2065, MF_BYCOMMAND) & MF_GRAYED) << "the item keeps its state";
  frame->AppendKeyNamesToMenu(bar);  // twice: the key text is not doubled
  char again[80] = {};
  GetMenuStringA(edit, 57634, again, sizeof again, MF_BYCOMMAND);
  EXPECT_STREQ(again, "&Copy\t Ctrl+C ");
  DestroyMenu(bar);
}

TEST_F(KeyboardFrame, FramesForgetAnEngineThatIsShutDown) {
  FocusChild("Editor");
  // From here the fixture's engine pointer is stale, so the test asks the frame or
  // KeyMacroEngineInUse instead.
  ShutdownKeyMacroEngine();
  EXPECT_EQ(frameImpl->Engine(), nullptr);
  EXPECT_FALSE(frame->ExecuteKey(false, 'a'));
  session.Key('A');  // the window's key reaches a child whose frame has no engine
  HMODULE library = LoadLibraryA("velm0009");
  ASSERT_EQ(LoadKeyMacroEngine(library, &kFrameHost, nullptr), 1);
  EXPECT_EQ(frameImpl->Engine(), KeyMacroEngineInUse()) << "the new engine reaches the live frame";
}

// These cases show that the high word of the version decides: the frame answers 0x0102 and the
// child 0x0101, whatever the low word holds. Two queries give two separate frames, and releasing
// one leaves the other usable.
TEST(KeyboardServices, FrameVersionsAndOneFramePerQuery) {
  IDEAPI *registry = GetServiceRegistry();
  EXPECT_EQ(registry->QueryApi(0, 0x01030000, kServiceKeyboardFrame), nullptr);
  EXPECT_EQ(registry->QueryApi(0, 0x01010000, kServiceKeyboardFrame), nullptr);
  EXPECT_EQ(registry->QueryApi(0, 0x01020000, kServiceKeyboardChild), nullptr);
  ApiPtr<IDEKBDFrameAPI, kServiceKeyboardFrame> first(registry, 0x0102ABCD);
  ApiPtr<IDEKBDFrameAPI, kServiceKeyboardFrame> second(registry, 0x01020000);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  first.Release();
  second->SetHost(nullptr, ReleaseFrameContext, GetFrameContext);  // still alive (the sanitizers would tell)
  ApiPtr<IDEKBDChildAPI, kServiceKeyboardChild> child(registry, 0x0101FFFF);
  EXPECT_TRUE(child);
}

}  // namespace
}  // namespace edit_kernel
