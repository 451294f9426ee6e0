// The editor host over a settings file and the English resource library:
// settings read and clamped, the colour schemes and what saving them
// writes, the option words, the key sets, and the menu key texts.
#include "ide/editor/editor_host.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/settings_test_support.h"
#include "ide/editor/color_schemes.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_status.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/supports.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_procedure.h"

namespace editor {
namespace {

// Runs the editor host against a settings file written by the test and the resources of a language
// library, then checks its getters, the file, the keyboard engine and the attached views. The
// fixture points MFC at the library before a test body runs. A test that needs stored settings
// writes the file first, because the host reads it while it is being constructed. Some tests go
// through StartEditorHost to get the kernel and key maps, others construct a bare host on the
// stack when settings and option words are enough. The later tests add real windows, so that keys,
// fonts and commands travel through window messages.
class EditorHostTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    library = LoadLibraryA("velm0009");
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
  }
  void TearDown() override {
    // This runs after tests that never started a host too. The host goes first, while the resource
    // handle is still set.
    StopEditorHost();
    AfxSetResourceHandle(nullptr);
  }
  HMODULE library = nullptr;
};

TEST_F(EditorHostTest, SettingsOutOfRangeAreClampedAndNotWrittenBack) {
  // The two choices fall back to 0 when out of range, while the numbers move to their nearest
  // limit: length 0 becomes 1, tab size 2000 becomes 999, undo limit 99999 becomes 32767 and mouse
  // delay 5000 becomes 1000.
  WriteFile(
      "[ScrivEditor]\nColorSpeedSetting=7\nEditSpeedSetting=5\nLineLength=0\nRightMargin=0\nTabSize=2000\n"
      "UndoLimit=99999\nMouseDelay=5000\n");
  ASSERT_TRUE(StartEditorHost());
  CScrivGlobal &host = *EditorHost();
  EXPECT_EQ(host.ColorScheme(), 0);
  EXPECT_EQ(host.KeyMapSet(), 0);
  EXPECT_EQ(host.LineLength(), 1);
  // The kernel's interface record must carry the same clamped length as the host, since the two
  // are separate fields.
  EXPECT_EQ(host.settings.api->maxLineLength, 1);
  // A stored margin of 0 switches the margin line off and leaves the column at its default of 80.
  EXPECT_EQ(host.RightMargin(), 80);
  EXPECT_FALSE(host.RightMarginShown());
  EXPECT_STREQ(host.settings.options.tabStops, "999");
  EXPECT_STREQ(host.settings.options.undoLimit, "32767");
  EXPECT_EQ(host.settings.mouseDelay, 1000);
  EXPECT_EQ(FileValue("ScrivEditor", "LineLength"), "0") << "start-up writes nothing back";
  EXPECT_EQ(FileValue("ScrivEditor", "ColorSpeedSetting"), "7");
  uint32_t first = 0, second = 0;
  auto *engine = edit_kernel::KeyMacroEngineInUse();
  // The second key's address is passed ahead of the first key's, so swapping these arguments would
  // make the check below read the wrong value.
  ASSERT_TRUE(engine->FindCommandKeys(&second, &first, "ClipCopy", engine));
  EXPECT_EQ(first, 0x03u) << "set 0 is resource 966, the desktop keys";
}

TEST_F(EditorHostTest, LongLinesAndTheAlternativeSet) {
  // 9000 is cut to 4096, the upper limit; with the lower limit of 1 from the test above, lengths
  // run from 1 to 4096.
  WriteFile("[ScrivEditor]\nLineLength=9000\nEditSpeedSetting=1\nColorSpeedSetting=2\n");
  ASSERT_TRUE(StartEditorHost());
  CScrivGlobal &host = *EditorHost();
  EXPECT_EQ(host.LineLength(), 4096);
  EXPECT_EQ(FileValue("ScrivEditor", "LineLength"), "9000");
  EXPECT_EQ(host.KeyMapSet(), 1);
  EXPECT_EQ(host.ColorScheme(), 2);
  // The file has no colour section here, so the loaded table must equal the built-in scheme byte
  // for byte.
  EXPECT_EQ(0, std::memcmp(host.settings.colors, GetColorScheme(2), sizeof host.settings.colors));
  uint32_t first = 0, second = 0;
  auto *engine = edit_kernel::KeyMacroEngineInUse();
  ASSERT_TRUE(engine->FindCommandKeys(&second, &first, "ClipCopy", engine));
  EXPECT_EQ(first, 0xA00043u) << "resource 967: Alt+C";
  // Unlike start-up, which left 9000 in the file, this call stores the new length.
  host.SetLineLengthSetting(200);
  EXPECT_EQ(FileValue("ScrivEditor", "LineLength"), "200") << "a changed length is written";
}

TEST_F(EditorHostTest, StoredColourElementsOverlayTheBuiltInScheme) {
  WriteFile(
      "[ScrivTwilightColors]\nComment=1 0 1 255 65280 0 0\nString=1 1 1 1 1 1\n"
      "[ScrivEditor]\nColorSpeedSetting=2\n");
  // Constructing the host is enough to load the settings; Start is not needed for the colours.
  CScrivGlobal host;
  const edit_kernel::ColorElement *builtIn = GetColorScheme(2);
  // An entry counts when it has seven numbers, the fields of a ColorElement in order. Comment is
  // element 1 and String is element 5.
  EXPECT_EQ(host.settings.colors[1], (edit_kernel::ColorElement{1, 0, 1, 255, 65280, 0, 0}));
  EXPECT_EQ(host.settings.colors[5], builtIn[5]) << "six numbers: the built-in element stays";
  // Element 3 is not named in the file and keeps its built-in value.
  EXPECT_EQ(host.settings.colors[3], builtIn[3]);
}

TEST_F(EditorHostTest, SavingASchemeWritesOnlyWhatDiffersOrIsAlreadyThere) {
  CScrivGlobal host;
  edit_kernel::EditorSettings copy = host.settings;
  // With no colour section in the file, the copy now equals built-in scheme 3, so applying it
  // finds no difference to store.
  host.LoadColorScheme(3, copy);
  host.ApplyColorScheme(3, copy);
  for (const NamedColorElement &named : kNamedColorElements)
    EXPECT_EQ(FileValue("ScrivOceanColors", named.key), "<none>") << named.key;
  EXPECT_EQ(FileValue("ScrivEditor", "ColorSpeedSetting"), "3");
  // Element 11 is stored under the key Preprocessor, and bold is the first of its seven numbers,
  // so the change shows as a leading 1.
  copy.colors[11].bold = 1;
  host.ApplyColorScheme(3, copy);
  EXPECT_EQ(FileValue("ScrivOceanColors", "Preprocessor"), "1 0 0 16777216 16777234 0 0");
  EXPECT_EQ(FileValue("ScrivOceanColors", "Comment"), "<none>");
  // Back at the built-in value, the key must still be rewritten. If it were skipped as unchanged,
  // the stored 1 would stay and overlay the scheme at the next load.
  copy.colors[11].bold = 0;
  host.ApplyColorScheme(3, copy);
  EXPECT_EQ(FileValue("ScrivOceanColors", "Preprocessor"), "0 0 0 16777216 16777234 0 0")
      << "a key already in the file is written even when it matches the built-in element";
}

TEST_F(EditorHostTest, OptionWords) {
  // The defaults of the two sets differ in one bit, 0x400, which set 0 has and set 1 lacks.
  EXPECT_EQ(CScrivGlobal::GetDefaultOptionFlags(0), 0x2E4A6u);
  EXPECT_EQ(CScrivGlobal::GetDefaultOptionFlags(1), 0x2E0A6u);
  EXPECT_EQ(CScrivGlobal::GetOptionsDialogMask(), 0x6F7F6u);
  CScrivGlobal host;
  uint32_t flags = host.ComputeOptionFlags();
  // Both bits lie outside the dialog mask 0x6F7F6, which is why the comparisons with the defaults
  // mask the word first.
  EXPECT_EQ(flags & 0x100008u, 0x100008u) << "always set";
  EXPECT_EQ(flags & host.GetOptionsDialogMask(), CScrivGlobal::GetDefaultOptionFlags(0))
      << "the defaults of set 0 as the dialog sees them";
  host.ApplyEditSpeedSetting(1);
  EXPECT_EQ(host.ComputeOptionFlags() & host.GetOptionsDialogMask(), CScrivGlobal::GetDefaultOptionFlags(1));
  host.SetCursorShapes(false);
  // Switching the shapes off takes the first entry from 1 to 0, while the fifth keeps its 4.
  EXPECT_EQ(host.CursorShapes()[0], 0);
  EXPECT_EQ(host.CursorShapes()[4], 4);
}

TEST_F(EditorHostTest, TheOptionsDialogsChoicesReachTheFileTheKeysAndTheViews) {
  ASSERT_TRUE(StartEditorHost());
  CScrivGlobal &host = *EditorHost();
  // The view holds a pointer to the host's settings, so the host has to outlive it. It must be
  // added to the host's list for the applied options to reach it.
  edit_kernel::CScrivEditWindow view(&host.settings, "", true);
  host.AddView(&view);
  // 0x2E0A6 with 0x200 added gives 0x2E2A6; both parts lie inside the dialog mask, so the whole
  // word can be compared below.
  uint32_t bits = CScrivGlobal::GetDefaultOptionFlags(1) | 0x200;  // set 1's defaults and persistent blocks
  host.ApplyEditorOptions(1, bits, 72, "4 8", 2, "500", 30);
  EXPECT_EQ(host.KeyMapSet(), 1);
  uint32_t first = 0, second = 0;
  auto *engine = edit_kernel::KeyMacroEngineInUse();
  ASSERT_TRUE(engine->FindCommandKeys(&second, &first, "ClipCopy", engine));
  EXPECT_EQ(first, 0xA00043u) << "the alternative keys are loaded";
  // The file gets the first stop of "4 8" as the tab size.
  EXPECT_EQ(FileValue("ScrivEditor", "TabSize"), "4");
  EXPECT_EQ(FileValue("ScrivEditor", "UndoLimit"), "500");
  EXPECT_EQ(FileValue("ScrivEditor", "MouseDelay"), "30");
  // The view's option word may carry bits the dialog does not offer, so both sides are masked.
  EXPECT_EQ(view.Status()->options & CScrivGlobal::GetOptionsDialogMask(), bits & CScrivGlobal::GetOptionsDialogMask());
  EXPECT_EQ(view.Status()->rightMargin, 72);
  EXPECT_EQ(view.Status()->undoLimit, 500u);
  const int16_t *tabs = edit_kernel::KernelOf(view.View()).tabStops;
  EXPECT_EQ(std::vector<int16_t>(tabs, tabs + 4), (std::vector<int16_t>{2, 4, 4, 8}));
  // The host keeps plain pointers and is stopped only in TearDown, after this local view is gone,
  // so the view has to be taken off the list here.
  host.RemoveView(&view);
}

// The kernel's character callbacks read a view that keeps its text in the
// internal (DOS) set through the program's class table and the C library's
// case change, and every other text through the Windows set. Byte 0x80 is a
// capital C cedilla in the DOS set and the euro sign in the Windows set;
// 0xC7 is a capital C cedilla in the Windows set and a frame piece in DOS.
TEST_F(EditorHostTest, CharacterCallbacksFollowTheActiveViewsCharacterSet) {
  ASSERT_TRUE(StartEditorHost());
  CScrivGlobal &host = *EditorHost();
  const edit_kernel::IDEEditAPI &api = *host.settings.api;
  // The last argument picks the character set: false keeps the text in the DOS set, true in the
  // Windows set.
  edit_kernel::CScrivEditWindow oem(&host.settings, "", false), ansi(&host.settings, "", true);
  struct Case {
    const char *view;
    unsigned char c;
    int upper, lower;
    bool isUpper, isWord, isDigit;
  };
  // The rows with view "none" run with no active view. There 0xC7 behaves as in the Windows set.
  const Case cases[] = {
      {"dos", 0x80, 0x80, 0x80, true, true, false},
      {"dos", 0x87, 0x87, 0x87, false, true, false},  // small c cedilla: the C library changes only ASCII
      {"dos", 0xC7, 0xC7, 0xC7, false, false, false},
      {"dos", 'a', 'A', 'a', false, true, false},
      {"dos", 'Q', 'Q', 'q', true, true, false},
      {"dos", '7', '7', '7', false, true, true},
      {"dos", '_', '_', '_', false, true, false},
      {"dos", ' ', ' ', ' ', false, false, false},
      {"windows", 0x80, 0x80, 0x80, false, false, false},
      {"windows", 0xC7, 0xC7, 0xE7, true, true, false},
      {"windows", 0xE7, 0xC7, 0xE7, false, true, false},
      {"windows", '7', '7', '7', false, true, true},
      {"none", 0xC7, 0xC7, 0xE7, true, true, false},
      {"none", '7', '7', '7', false, true, true},  // the tab stops text with no view: the class table
      {"none", 'x', 'X', 'x', false, true, false},
  };
  for (const Case &each : cases) {
    std::string view = each.view;
    // The callbacks receive a character and no view, so the active view is what decides the
    // character set. It has to be set before the calls of each row.
    host.SetActiveView(view == "dos" ? &oem : view == "windows" ? &ansi : nullptr);
    std::string where = view + " " + std::to_string(each.c);
    EXPECT_EQ(api.toUpper(each.c), each.upper) << where;
    EXPECT_EQ(api.toLower(each.c), each.lower) << where;
    // The classification callbacks answer with an int whose non-zero value is not fixed, so the
    // result is reduced to true or false before comparing.
    EXPECT_EQ(api.isUpper(each.c) != 0, each.isUpper) << where;
    EXPECT_EQ(api.isWordChar(each.c) != 0, each.isWord) << where;
    EXPECT_EQ(host.settings.isDigit(each.c) != 0, each.isDigit) << where;
    EXPECT_EQ(api.isBlank(each.c) != 0, each.c == ' ') << where;
  }
  // The two views are locals and end before the host does, so the host must not keep pointing at
  // one.
  host.SetActiveView(nullptr);
}

// A font object that keeps the descriptions its interface 17 is given.
class DescribedFont : public CSupports {
 public:
  struct Props {
    std::vector<std::string> descriptions;
  } props;
  // The host asks a font object for interface 17; a null for other ids makes a wrong id show up as
  // a missing description.
  void *GetInterface(int id) override { return id == 17 ? &props : nullptr; }
};

void KeepDescription(void *fontInterface, const char *description) {
  // The cast holds because the pointer is the Props address that GetInterface(17) returned. The
  // text is copied, so the caller's string need not live on.
  static_cast<DescribedFont::Props *>(fontInterface)->descriptions.push_back(description);
}

// Every open view whose window has a font object gets the description; a
// view without a window or whose window has no font object is passed over,
// and nothing is set while no floor has installed the operation.
TEST_F(EditorHostTest, AFontDescriptionReachesTheFontObjectOfEveryView) {
  WindowTestSession session;
  ASSERT_TRUE(StartEditorHost());
  CScrivGlobal &host = *EditorHost();
  LPCSTR windowClass = AfxRegisterWndClass(0);
  DescribedFont first, second;
  CWnd firstWindow, secondWindow, plainWindow;
  ASSERT_TRUE(firstWindow.CreateEx(0, windowClass, "", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, nullptr));
  ASSERT_TRUE(secondWindow.CreateEx(0, windowClass, "", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, nullptr));
  ASSERT_TRUE(plainWindow.CreateEx(0, windowClass, "", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, nullptr));
  // plainWindow is left without a font object on purpose, for the case that must be passed over.
  firstWindow.SetFontObject(&first);
  secondWindow.SetFontObject(&second);
  {
    // The inner block ends the views before their windows are destroyed.
    edit_kernel::CScrivEditWindow a(&host.settings, "", true), b(&host.settings, "", false),
        noFont(&host.settings, "", true), noWindow(&host.settings, "", true);
    a.AttachWindow(firstWindow.GetSafeHwnd());
    b.AttachWindow(secondWindow.GetSafeHwnd());
    noFont.AttachWindow(plainWindow.GetSafeHwnd());
    for (edit_kernel::CScrivEditWindow *view : {&a, &b, &noFont, &noWindow}) host.AddView(view);

    EXPECT_EQ(host.SetFontOfAllViews("Courier New, 10"), 0) << "no setter installed yet";
    SetFontDescriptionSetter(KeepDescription);
    // Only a and b count: noFont has a window without a font object and noWindow has no window.
    EXPECT_EQ(host.SetFontOfAllViews("Courier New, 10"), 2);
    // A null description must stop before the setter, because KeepDescription would build a string
    // from it.
    EXPECT_EQ(host.SetFontOfAllViews(nullptr), 0);
    host.RemoveView(&b);
    EXPECT_EQ(host.SetFontOfAllViews("Liberation Mono, 12 bold"), 1);
    EXPECT_EQ(first.props.descriptions, (std::vector<std::string>{"Courier New, 10", "Liberation Mono, 12 bold"}));
    EXPECT_EQ(second.props.descriptions, std::vector<std::string>{"Courier New, 10"});
    // The setter is installed through a free function and not held by this host, so it is reset
    // here. A later run that expects no setter would otherwise find this one.
    SetFontDescriptionSetter(nullptr);
    for (edit_kernel::CScrivEditWindow *view : {&a, &noFont, &noWindow}) host.RemoveView(view);
  }
  // The font objects are locals of the test, so the windows let go of them before being destroyed.
  firstWindow.SetFontObject(nullptr);
  secondWindow.SetFontObject(nullptr);
  firstWindow.DestroyWindow();
  secondWindow.DestroyWindow();
  plainWindow.DestroyWindow();
  session.Pump();
}

TEST_F(EditorHostTest, MenuItemsShowTheirAcceleratorKeys) {
  // The rows fix the order of the modifiers (Shift before Ctrl), the names of special keys, and
  // the replacement of an old key text after the tab. In the last row the key is a character code
  // and not a virtual key, and code 1 is shown as the letter A.
  struct Case {
    BYTE flags;
    WORD key;
    const char *item;
    const char *text;
  } cases[] = {{FVIRTKEY | FCONTROL, 'A', "Select &All", "Select &All\tCtrl+A"},
               {FVIRTKEY | FSHIFT | FCONTROL, 0x22, "Next", "Next\tShift+Ctrl+Page Down"},
               {FVIRTKEY, 0x72, "Find &Next\tOld", "Find &Next\tF3"},
               {FVIRTKEY | FALT, 0x6B, "Grow", "Grow\tAlt+Num +"},
               {0, 1, "Start", "Start\tA"}};
  for (const Case &each : cases)
    EXPECT_EQ(AppendAcceleratorKeyText(each.item, ACCEL{each.flags, each.key, 1}), each.text) << each.item;
  HMENU bar = CreateMenu();
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, 57642, "Select &All");
  AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(edit, MF_STRING, 2062, "Find &Next");
  AppendMenuA(edit, MF_STRING, 4, "No key");
  // The items sit in a popup below the bar, so the update has to go down into submenus to find
  // them.
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  std::vector<ACCEL> accelerators;
  // The table read is resource 1106 + 1 = 1107. Item 4 has no accelerator there and must keep its
  // text as it is.
  UpdateMenuKeyTexts(1106, bar, 1, accelerators);
  EXPECT_FALSE(accelerators.empty());
  char text[80];
  GetMenuStringA(edit, 57642, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Select &All\tCtrl+A");
  GetMenuStringA(edit, 2062, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Find &Next\tF3");
  GetMenuStringA(edit, 4, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "No key");
  // Destroying the bar also destroys the popup attached to it.
  DestroyMenu(bar);
}

// A code-editor window as the view will make one: its key messages go to its
// keyboard child, and the copy command it receives copies the block.
struct EditorWindowUnderTest {
  edit_kernel::CScrivEditWindow *edit = nullptr;
  edit_kernel::IDEKBDChildAPI *child = nullptr;
  std::vector<std::string> commands;
};
// A window procedure gets no pointer to the test's objects, so they are reached through this
// global. While it is null the window behaves as a plain one.
EditorWindowUnderTest *underTest = nullptr;

LRESULT CALLBACK EditorUnderTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (underTest && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
    // The high word of lParam holds the scan code and key flags, the low word the repeat count.
    // Returning 0 keeps the key from DefWindowProcA, which would treat some system keys as menu
    // keys.
    underTest->child->ProcessKey(HIWORD(lParam), LOWORD(lParam), static_cast<uint32_t>(wParam), message);
    return 0;
  }
  if (underTest && message == WM_COMMAND) {
    underTest->commands.push_back(std::to_string(LOWORD(wParam)));
    // The command is recorded before it is carried out, so the test can check both the message and
    // its effect on the clipboard.
    if (LOWORD(wParam) == edit_kernel::kIdEditCopy) underTest->edit->CopyToClipboard(CF_TEXT);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<std::string> frameCommands;
LRESULT CALLBACK MainFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) frameCommands.push_back(std::to_string(LOWORD(wParam)));
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(EditorHostTest, KeysTypedInAnEditorWindowReachItsTextThroughTheHost) {
  WindowTestSession session;
  TestWindowClass editorClass{"HostEditorWindow", EditorUnderTestProc};
  TestWindowClass frameClass{"HostMainFrame", MainFrameProc};
  ASSERT_TRUE(StartEditorHost());
  CScrivGlobal &host = *EditorHost();
  HWND frame = CreateWindowExA(0, frameClass.name(), "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
  host.SetMainFrame(frame);
  HWND window = CreateWindowExA(0, editorClass.name(), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  HDC dc = GetDC(window);
  // The fonts go into the shared screen set through a temporary DC, before the edit window is
  // attached and measured.
  ASSERT_TRUE(edit_kernel::CScrivEditWindow::LoadEditFont(dc, "Courier New", -13, 0, host.settings.colors,
                                                          edit_kernel::ScreenFonts()));
  ReleaseDC(window, dc);
  {
    edit_kernel::CScrivEditWindow edit(&host.settings, CScrivGlobal::GetClipboardFormatName().c_str(), true);
    edit.Status()->hostShort = 1;
    edit.AttachWindow(window);
    host.ApplyHostSettingsToWindow(edit);
    // The host's display settings: a 4-pixel band left of the text, so a
    // click two cells right of the band lands on column 3.
    EXPECT_EQ(edit.LeftMargin(), 4);
    ASSERT_GT(edit.CharWidth(), 0);
    // The pixel is the 4-pixel band plus two full cells; columns count from 1, so the third cell
    // is column 3.
    EXPECT_EQ(edit.ColumnFromPixel(1, 4 + 2 * edit.CharWidth()).first, 3);
    EXPECT_EQ(edit.PixelToColumn(0, 4 + 2 * edit.CharWidth() + 1), 3);
    host.AddView(&edit);
    host.SetActiveView(&edit);
    edit_kernel::ApiPtr<edit_kernel::IDEKBDChildAPI, edit_kernel::kServiceKeyboardChild> child(
        edit_kernel::GetServiceRegistry(), edit_kernel::kKeyboardChildVersion);
    child->InitChild("ModiComm");
    EditorWindowUnderTest state{&edit, child.get(), {}};
    underTest = &state;
    // Two calls are needed: the first makes Windows send key messages to the window, the second
    // tells the keyboard child which window it serves.
    SetFocus(window);
    child->SetFocus(window);

    session.Type("abc");
    session.Key(VK_HOME);
    session.Key(VK_RIGHT, {VK_SHIFT});
    session.Key(VK_RIGHT, {VK_SHIFT});
    EXPECT_EQ(edit_kernel::GetKernelTextLength(edit.Execute(), &edit.View()), 2u) << "Shift+Right twice marks two";
    session.Key('C', {VK_CONTROL});
    EXPECT_EQ(state.commands, std::vector<std::string>{"57634"}) << "Ctrl+C reaches the editor window";
    OpenClipboard(window);
    HANDLE text = GetClipboardData(CF_TEXT);
    // The clipboard owns the handle, so it is locked for reading and never freed. A missing handle
    // compares as an empty string and fails the check instead of crashing.
    EXPECT_STREQ(text ? static_cast<const char *>(GlobalLock(text)) : "", "ab");
    if (text) GlobalUnlock(text);
    CloseClipboard();
    session.Key(VK_END);
    session.Type("d");
    char word[16];
    edit.GetSelectionOrWord(word, sizeof word, [](int c, void *) { return std::isalpha(c) ? 1 : 0; }, nullptr);
    // The result is the whole word and not "ab", so the block marked earlier no longer counts as
    // the selection after End and typing.
    EXPECT_STREQ(word, "abcd");
    EXPECT_TRUE(edit.IsModified());
    EXPECT_FALSE(edit.CanCloseQuietly());

    // LiteralChar without an argument: the next key is typed as it is.
    edit_kernel::MacroState literal(host);
    edit_kernel::RunEditorCommand(*edit_kernel::FindEditorCommand("LiteralChar"), literal);
    session.Key('B', {VK_CONTROL});
    char line[16] = {};
    edit_kernel::CommandString read;
    // At most 15 characters are asked for, so the zeroed 16-byte buffer keeps its terminator.
    read.Op(edit_kernel::kOpGetLineText).Short(1).Long(1).Short(15).Pointer(line).Return();
    host.settings.ExecuteKernelCommands(read.Data(), &edit.View());
    EXPECT_STREQ(line, "abcd\x02") << "Ctrl+B typed as its control character";
    // Had the literal map stayed in place, Ctrl+C would be typed as a character and the count
    // would remain 1.
    session.Key('C', {VK_CONTROL});
    EXPECT_EQ(state.commands.size(), 2u) << "the key after it is the key map's again";

    // The quit command goes to the main frame as its exit command.
    host.PostCommand(WM_QUIT, 0);
    session.Pump();
    EXPECT_EQ(frameCommands, std::vector<std::string>{"2049"});
    // state is a local of this block, so the window procedure must stop using it before the block
    // ends. The window itself is destroyed later and then takes the default path.
    underTest = nullptr;
    host.RemoveView(&edit);
    child.Release();
  }
  DestroyWindow(window);
  DestroyWindow(frame);
  session.Pump();
}

}  // namespace
}  // namespace editor
