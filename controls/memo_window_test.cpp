// The memo editor in a window, driven as a person drives it: paging near the
// top and in a four-row window, undo of a paste, the vertical thumb, a drag
// below the window, the copy limit, and a pinned picture with tabs, wrapped
// lines and a selection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/memo_edit.h"
#include "controls/numeric_dialog.h"
#include "data/engine/clipboard_formats.h"
#include "foundation/editor_services.h"
#include "foundation/missing_service.h"
#include "foundation/foundation_test_support.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "foundation/insert_mode.h"
#include "platform/mfc/window_hooks.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/mdi_client.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"
#include "shell/frames/system_edit.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// The same undo id both takes a change back and brings it back: sent twice in a row after a paste,
// it ends with the pasted text again.
constexpr UINT kMemoUndoCommand = 57643;
constexpr UINT kMemoSelectAllCommand = 57642;

// Each test gets its own frame window, test session and error presenter, and Open puts an editor
// into the frame. The key, character and command helpers send their messages straight to the
// editor, so these are handled before the helper returns, while painting waits until
// session_.Pump(). The insert mode and the error presenter are set outside the fixture, which is
// why SetUp and TearDown come in a pair.
class MemoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetErrorPresenter(&presenter_);
    // The tests count on inserting as the starting mode; the one that overtypes switches it off
    // itself.
    SetInsertMode(true);
    frame_.CreateEx(0, AfxRegisterWndClass(0), "memo", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr);
  }
  void TearDown() override {
    // The editor is a child of the frame, so it goes before the frame's window is destroyed. The
    // pump then deals with what is still queued while the recording presenter is in place.
    editor_.reset();
    frame_.DestroyWindow();
    session_.Pump();
    SetInsertMode(false);
    SetErrorPresenter(previous_);
  }
  // An editor of columns x rows cells over the text.
  void Open(const std::string &text, int32_t columns, int32_t rows, bool wrap = false, uint32_t scrollBars = 1) {
    // Replaces the editor of an earlier call, so a test can call Open in a loop and start each
    // round with new text, caret and view. A failed ASSERT returns from Open only, not from the
    // calling test.
    editor_.reset(new CMEdit);
    editor_->SetScrollBarMode(scrollBars);
    if (wrap) editor_->m_dwOptions |= kMemoOptionWordWrap;
    // The document has to be open before the lines below use Buffer().
    ASSERT_EQ(editor_->OpenFile(""), 1);
    EdPos pos;
    editor_->Buffer()->GetStartPos(&pos);
    editor_->Buffer()->PutText(&pos, text.data(), static_cast<int32_t>(text.size()));
    editor_->Buffer()->EndPutText(&pos);
    // Putting the text in must not count as a change by the user; the save question at the end of
    // a session is to follow from what the test types.
    editor_->Buffer()->SetModified(0);
    // The text went straight into the buffer and not through the editor's own input, so the view
    // is reset before the window is created.
    editor_->ResetView();
    const int w = editor_->AverageWidth(), h = editor_->LineHeight();
    // Room for the scroll bars the editor shows (no horizontal one while it wraps).
    const bool bars = scrollBars == 1 || scrollBars == 2;
    // Sizes the window so that exactly the wanted cells fit beside the bars. With cells of 8 by 16
    // pixels, 20 columns by 10 rows need 162 by 160 pixels, plus the width of the vertical and the
    // height of the horizontal bar if shown.
    const int width = columns * w + 2 + (bars ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
    const int height = rows * h + (wrap || !bars ? 0 : ::GetSystemMetrics(SM_CYHSCROLL));
    ASSERT_TRUE(editor_->CreateChild(WS_VISIBLE, &frame_, CRect(0, 0, width, height), 1));
    // The expected top lines in the tests are worked out from the row count, so a window that
    // holds one row more or less must fail here and not later.
    ASSERT_EQ(editor_->VisibleRows(), rows);
    ::SetFocus(editor_->m_hWnd);
    // Paints the new window, so that no update of the first display is left over when the test
    // begins.
    session_.Pump();
  }
  static std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
  std::string Text() {
    EdPos pos;
    editor_->Buffer()->GetStartPos(&pos);
    std::string out;
    char chunk[4096];
    // GetText moves pos along as it reads, so the loop collects the text in pieces of up to 4096
    // bytes until a call yields nothing more.
    for (int32_t n; (n = editor_->Buffer()->GetText(&pos, chunk, sizeof chunk)) > 0;) out.append(chunk, n);
    return out;
  }
  // Changes only the Shift entry of the keyboard state, whose high bit 0x80 means held, and sends
  // no key message. The state lasts until it is set again, so each test releases Shift after use.
  static void HoldShift(bool down) {
    BYTE state[256];
    ::GetKeyboardState(state);
    state[VK_SHIFT] = down ? 0x80 : 0;
    ::SetKeyboardState(state);
  }
  // Sends the key message alone. No WM_CHAR follows, since no message loop translates the key, so
  // text and control characters have to go through Char.
  void KeyDown(UINT key) { editor_->SendMessage(WM_KEYDOWN, key, 0); }
  void Char(UINT ch) { editor_->SendMessage(WM_CHAR, ch, 0); }
  void Command(UINT id) { editor_->SendMessage(WM_COMMAND, id, 0); }
  // Row and column count from 0. The point lies one pixel inside the left edge of the cell and
  // halfway down the row, so rounding cannot move it to a neighbour: with cells of 8 by 16 pixels,
  // row 1 and column 3 give (25, 24).
  POINT RowPoint(int row, int column) {
    return {column * editor_->AverageWidth() + 1, row * editor_->LineHeight() + editor_->LineHeight() / 2};
  }

  // Members are destroyed from the last to the first: the editor before the frame, and both before
  // the presenter and the session they were used with.
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  RecordingPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
  CWnd frame_;
  DisplayWindowPtr<CMEdit> editor_;
};

TEST_F(MemoWindow, RowsShowTheLinesFromTheTopLine) {
  Open(Lines(1, 30), 20, 5);
  EXPECT_EQ(editor_->VisibleRows(), 5);
  EXPECT_EQ(editor_->RowText(0).substr(0, 6), "line 1");
  EXPECT_EQ(editor_->RowText(4).substr(0, 6), "line 5");
  for (int i = 0; i < 6; ++i) KeyDown(VK_DOWN);
  EXPECT_EQ(editor_->GetCaretLine(), 7);
  EXPECT_EQ(editor_->TopLine(), 3);
  EXPECT_EQ(editor_->RowText(4).substr(0, 6), "line 7");
}

// Page Up moves the view by the visible rows less 3 and stops at line 1;
// a window of four rows or fewer pages one line at a time.
TEST_F(MemoWindow, PagingStopsAtTheFirstLineAndAFourRowWindowPagesByOneLine) {
  Open(Lines(1, 100), 20, 10);
  for (int i = 0; i < 4; ++i) KeyDown(VK_DOWN);
  ASSERT_EQ(editor_->GetCaretLine(), 5);
  KeyDown(VK_PRIOR);
  EXPECT_EQ(editor_->GetCaretLine(), 1);
  EXPECT_EQ(editor_->CaretRow(), 0);
  EXPECT_EQ(editor_->TopLine(), 1);
  KeyDown(VK_NEXT);
  EXPECT_EQ(editor_->TopLine(), 8);
  EXPECT_EQ(editor_->GetCaretLine(), 8);
  Open(Lines(1, 100), 20, 4);
  KeyDown(VK_NEXT);
  EXPECT_EQ(editor_->TopLine(), 2);
  EXPECT_EQ(editor_->GetCaretLine(), 2);
  KeyDown(VK_NEXT);
  EXPECT_EQ(editor_->TopLine(), 3);
  KeyDown(VK_PRIOR);
  KeyDown(VK_PRIOR);
  KeyDown(VK_PRIOR);
  EXPECT_EQ(editor_->TopLine(), 1);
  EXPECT_EQ(editor_->GetCaretLine(), 1);
}

TEST_F(MemoWindow, UndoTakesBackAPasteAndRedoesItUntilTheCaretMoves) {
  Open("hello world\r\n", 30, 5);
  for (int i = 0; i < 5; ++i) KeyDown(VK_RIGHT);
  ASSERT_TRUE(CopyStringToClipboard(", big"));
  // Character 22 is Ctrl+V, which pastes at the caret after "hello".
  Char(22);
  EXPECT_EQ(Text(), "hello, big world\r\n");
  EXPECT_EQ(editor_->RowText(0).substr(0, 16), "hello, big world");
  Command(kMemoUndoCommand);
  EXPECT_EQ(Text(), "hello world\r\n");
  // The blanks matter: the row is shorter after the undo, and the cells where the longer text
  // stood must be cleared.
  EXPECT_EQ(editor_->RowText(0).substr(0, 16), "hello world     ");
  Command(kMemoUndoCommand);
  EXPECT_EQ(Text(), "hello, big world\r\n");
  // A caret move in between discards the undo.
  Command(kMemoUndoCommand);
  KeyDown(VK_LEFT);
  // An undo that had survived the caret move would bring "hello, big world" back here.
  Command(kMemoUndoCommand);
  EXPECT_EQ(Text(), "hello world\r\n");
}

TEST_F(MemoWindow, TypingInsertsOrOvertypesAndEnterBreaksTheLine) {
  Open("abc\r\n", 30, 5);
  Char('x');
  EXPECT_EQ(Text(), "xabc\r\n");
  // The caret stands after the x, on the a, so an overtyped y replaces the a and leaves "xybc".
  SetInsertMode(false);
  Char('y');
  EXPECT_EQ(Text(), "xybc\r\n");
  Char(13);
  EXPECT_EQ(Text(), "xy\r\nbc\r\n");
  EXPECT_EQ(editor_->GetCaretLine(), 2);
  EXPECT_EQ(editor_->RowText(1).substr(0, 2), "bc");
  Char(8);
  EXPECT_EQ(Text(), "xybc\r\n");
  // The second row must be blanked once its line has moved up into the first.
  EXPECT_EQ(editor_->RowText(1).substr(0, 2), "  ");
}

// Control characters that delete: the line, to the next word, back to the
// previous word, and Shift+Delete without a selection.
TEST_F(MemoWindow, DeletingKeysRemoveWhatTheyName) {
  // The control characters arrive as WM_CHAR: 25 is Ctrl+Y, 20 is Ctrl+T and 127 is
  // Ctrl+Backspace. Delete arrives as WM_KEYDOWN, so isChar picks the message to send.
  struct Case {
    const char *name;
    int32_t right;  // Right presses from the start of line 2
    UINT key;
    bool isChar, shift;
    std::string after;
  } cases[] = {
      {"Ctrl+Y", 2, 25, true, false, "one two\r\nfive\r\n"},
      {"Ctrl+T inside a word", 2, 20, true, false, "one two\r\nthfour\r\nfive\r\n"},
      {"Ctrl+T at a line end", 10, 20, true, false, "one two\r\nthree fourfive\r\n"},
      {"Ctrl+Backspace", 8, 127, true, false, "one two\r\nthree ur\r\nfive\r\n"},
      {"Shift+Delete", 1, VK_DELETE, false, true, "one two\r\nhree four\r\nfive\r\n"},
      {"Delete", 1, VK_DELETE, false, false, "one two\r\ntree four\r\nfive\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Open("one two\r\nthree four\r\nfive\r\n", 30, 5);
    KeyDown(VK_DOWN);
    // The caret's place decides what goes. Eight presses put it inside "fo|ur", where
    // Ctrl+Backspace takes "fo" and leaves "three ur"; ten put it at the line end, where Ctrl+T
    // takes the break. After one press, "t|hree", Shift+Delete removes the t on the left and
    // Delete the h on the right.
    for (int i = 0; i < c.right; ++i) KeyDown(VK_RIGHT);
    HoldShift(c.shift);
    if (c.isChar) Char(c.key);
    else KeyDown(c.key);
    HoldShift(false);
    EXPECT_EQ(Text(), c.after);
  }
}

TEST_F(MemoWindow, ADoubleClickSelectsTheWordAndCopyIsGrayedWithoutASelection) {
  Open("alpha beta gamma\r\n", 30, 5);
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuA(menu, MF_STRING, kEditCopyCommand, "Copy");
  editor_->UpdateMenu(menu);
  EXPECT_EQ(::GetMenuState(menu, kEditCopyCommand, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  // In "alpha beta gamma" the word beta fills columns 6 to 9 counted from 0, so column 8 is inside
  // it.
  const POINT at = RowPoint(0, 8);
  // Windows reports a double click as press, release and then WM_LBUTTONDBLCLK in place of the
  // second press; the test keeps that order.
  editor_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  editor_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  editor_->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  std::string word;
  ASSERT_EQ(editor_->CopySelection(&word), 1);
  EXPECT_EQ(word, "beta");
  editor_->UpdateMenu(menu);
  EXPECT_EQ(::GetMenuState(menu, kEditCopyCommand, MF_BYCOMMAND) & MF_GRAYED, 0u);
  ::DestroyMenu(menu);
}

TEST_F(MemoWindow, TheOwnerHearsOfCaretMovesNewDocumentsAndTheClose) {
  struct Owner : CWnd {
    std::vector<UINT> commands;
    // Keeps the command id from the low word of wParam; TRUE tells the sender that the command was
    // handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
      commands.push_back(LOWORD(wParam));
      return TRUE;
    }
  } owner;
  owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  Open("text\r\n", 20, 5);
  // The owner is set after Open, so what the editor reports while it is being set up is not
  // recorded.
  editor_->SetOwner(&owner);
  KeyDown(VK_RIGHT);
  ASSERT_FALSE(owner.commands.empty());
  EXPECT_EQ(owner.commands.back(), 2899u) << "the caret moved";
  ASSERT_EQ(editor_->OpenFile(""), 1);
  EXPECT_EQ(owner.commands.back(), 2898u) << "a document was attached";
  EXPECT_EQ(editor_->RowText(0).substr(0, 4), "    ") << "the new document shows";
  // The handle is read now because Escape, character 27, ends the editor object along with its
  // window. For the same reason the pointer is released first: the fixture must not delete the
  // editor a second time.
  const HWND window = editor_->m_hWnd;
  // The closed window takes its editor with it.
  editor_.release()->SendMessage(WM_CHAR, 27, 0);
  EXPECT_FALSE(::IsWindow(window));
  ASSERT_FALSE(owner.commands.empty());
  EXPECT_EQ(owner.commands.back(), 2897u);
  owner.DestroyWindow();
}

// Go to line asks in the number prompt (caption, label, the caret line
// first) and shows the chosen line on row 5, in the middle of a window of
// fewer than 12 rows; Cancel and a number outside the range move nothing.
TEST_F(MemoWindow, GoToLineShowsTheChosenLineOnRowFive) {
  struct Case {
    int32_t rows;
    const char *typed;
    bool confirm;
    int32_t caretLine, top;
  };
  const Case cases[] = {
      {20, "50", true, 50, 45},   // row 5
      {10, "50", true, 50, 46},   // a short window: row (10 - 1) / 2
      {20, "3", true, 3, 1},      // the row stops at the caret line less one
      {20, "101", true, 101, 96}, // the line after the last one
      {20, "50", false, 1, 1},    // Cancel
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.rows) + " rows");
    Open(Lines(1, 100), 20, c.rows);
    std::string caption, label, shown;
    int32_t prompts = 0;
    // The handler has to be in place before the command is sent, because the prompt is modal and
    // Command returns only once it has closed. The handler fills the strings that are checked
    // afterwards.
    session_.OnModal([&](HWND box) {
      ++prompts;
      char text[128] = {};
      ::GetWindowTextA(box, text, sizeof text);
      caption = text;
      ::GetWindowTextA(::GetDlgItem(box, CNumericDialog::kLabel), text, sizeof text);
      label = text;
      ::GetWindowTextA(::GetDlgItem(box, CNumericDialog::kEdit), text, sizeof text);
      shown = text;
      ::SetWindowTextA(::GetDlgItem(box, CNumericDialog::kEdit), c.typed);
      if (c.confirm) session_.Key(VK_RETURN);
      else session_.Click(::GetDlgItem(box, IDCANCEL), {6, 6});
    });
    Command(2065);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(caption, "Go To Line");
    EXPECT_EQ(label, "&Line number:");
    EXPECT_EQ(shown, "1") << "the prompt starts at the caret line";
    EXPECT_EQ(editor_->GetCaretLine(), c.caretLine);
    EXPECT_EQ(editor_->GetCaretColumn(), 1);
    EXPECT_EQ(editor_->TopLine(), c.top);
    if (c.caretLine <= 100) {
      const std::string line = "line " + std::to_string(c.caretLine) + " ";
      EXPECT_EQ(editor_->RowText(c.caretLine - c.top).substr(0, line.size()), line);
    }
    EXPECT_EQ(::GetFocus(), editor_->m_hWnd) << "the editor has the focus back";
  }
}

// The hooks are functions without captures and cannot reach a local of the test, so the events are
// gathered at namespace scope.
std::vector<std::string> memoEvents;

// Needs no behaviour of its own: the editor only has to find an object that is not null before it
// fires a hook with it.
class MemoScriptObject : public CSupports {
 public:
  void *GetInterface(int) override { return nullptr; }
};

// A form control's editor tells its script object when it gains and loses
// the focus and when a selection starts; a plain editor tells nobody.
TEST_F(MemoWindow, AFormControlsEditorFiresOnFocusOnSelectAndOnBlur) {
  const CWndObjectHooks saved = AfxWindowObjectHooks();
  // Starting from a copy of the saved hooks keeps the others as they were; the saved set goes back
  // at the end, since the hooks outlive this test.
  CWndObjectHooks hooks = saved;
  hooks.fireFocus = [](ISupports *) { memoEvents.push_back("focus"); };
  hooks.fireBlur = [](ISupports *) { memoEvents.push_back("blur"); };
  hooks.fireSelect = [](ISupports *) { memoEvents.push_back("select"); };
  AfxSetWindowObjectHooks(hooks);
  MemoScriptObject object;
  for (bool control : {true, false}) {
    SCOPED_TRACE(control ? "form control" : "plain editor");
    memoEvents.clear();
    Open("alpha beta\r\n", 20, 5);
    // Set after Open, which has already given the editor the focus. The first event is therefore
    // the blur when the focus moves to the frame.
    if (control) editor_->SetPropertyBag(&object);
    ::SetFocus(frame_.m_hWnd);
    ::SetFocus(editor_->m_hWnd);
    HoldShift(true);
    KeyDown(VK_RIGHT);
    // The second step only extends the selection, so it fires nothing. After the plain arrow has
    // ended the selection, the next Shift step starts a new one and gives the second "select".
    KeyDown(VK_RIGHT);
    HoldShift(false);
    KeyDown(VK_RIGHT);  // the selection goes
    HoldShift(true);
    KeyDown(VK_RIGHT);
    HoldShift(false);
    ::SetFocus(frame_.m_hWnd);
    // The script object is a local of this test while the editor lives until the next Open or
    // TearDown, so the editor must let go of it here.
    editor_->SetPropertyBag(nullptr);
    EXPECT_EQ(memoEvents, control ? (std::vector<std::string>{"blur", "focus", "select", "select", "blur"})
                                  : std::vector<std::string>{});
  }
  AfxSetWindowObjectHooks(saved);
}

// A right click goes to a top-level form window that owns the editor, at
// the same point of the screen; any other owner leaves it to the document
// window around the editor, which becomes the active one.
TEST_F(MemoWindow, ARightClickGoesToTheOwningFormOrActivatesTheDocumentWindow) {
  struct Owner : CWnd {
    bool form = false;
    std::vector<POINT> clicks;
    // Answers for the form interface only if the case asks for it, which lets one class play both
    // a form and a plain owner.
    void *GetInterface(int id) override { return form && id == IID_CDefWind ? this : CWnd::GetInterface(id); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      // The coordinates are read as signed 16-bit values, because a click left of or above the
      // owner's client area is negative after the conversion.
      if (message == WM_RBUTTONDOWN) clicks.push_back({short(lParam & 0xFFFF), short((lParam >> 16) & 0xFFFF)});
      return CWnd::WindowProc(message, wParam, lParam);
    }
  };
  struct Case {
    bool form, child;
    bool passedOn;
  };
  // The last two cases each fail one condition of the handler: a form that is a child window, and
  // a top-level window that is no form. No document window surrounds the editor yet, so the click
  // then has no effect.
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    SCOPED_TRACE(std::string(c.form ? "form" : "plain") + (c.child ? " child" : " top-level"));
    Owner owner;
    owner.form = c.form;
    if (c.child) {
      owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_CHILD | WS_VISIBLE, 50, 60, 100, 100, frame_.m_hWnd,
                     nullptr);
    } else {
      // The offset of (50, 60) makes the owner's coordinates differ from the editor's, so a point
      // passed on without conversion would be noticed.
      owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, 50, 60, 100, 100, nullptr, nullptr);
    }
    Open("text\r\n", 20, 5);
    editor_->SetOwner(&owner);
    const POINT click = RowPoint(1, 3);
    editor_->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(click.x, click.y));
    if (c.passedOn) {
      POINT expected = click;
      ::ClientToScreen(editor_->m_hWnd, &expected);
      ::ScreenToClient(owner.m_hWnd, &expected);
      ASSERT_EQ(owner.clicks.size(), 1u);
      EXPECT_EQ(owner.clicks[0].x, expected.x);
      EXPECT_EQ(owner.clicks[0].y, expected.y);
    } else {
      EXPECT_TRUE(owner.clicks.empty());
    }
    // The editor still refers to this round's owner, so it goes before the owner does.
    editor_.reset();
    owner.DestroyWindow();
  }

  // Two document windows; the editor is in the one behind.
  WNDCLASSA documentClass{};
  documentClass.lpfnWndProc = DefMDIChildProcA;
  documentClass.lpszClassName = "MemoTestDocument";
  ::RegisterClassA(&documentClass);
  CLIENTCREATESTRUCT create{nullptr, 100};
  HWND client = ::CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame_.m_hWnd, nullptr,
                                  nullptr, &create);
  ASSERT_TRUE(client);
  HWND documents[2];
  for (HWND &document : documents) {
    MDICREATESTRUCTA child{"MemoTestDocument", "doc", nullptr, 0, 0, 300, 200, WS_VISIBLE, 0};
    document = reinterpret_cast<HWND>(::SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&child)));
    ASSERT_TRUE(document);
  }
  // The document window created last is the active one. The test depends on this, as the click
  // must have something to change.
  ASSERT_EQ(reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), documents[1]);
  // Built by hand because Open places the editor in the frame, while here its parent has to be the
  // first document window.
  editor_.reset(new CMEdit);
  ASSERT_EQ(editor_->OpenFile(""), 1);
  ASSERT_TRUE(editor_->CreateChild(WS_VISIBLE, CWnd::FromHandle(documents[0]), CRect(0, 0, 200, 100), 1));
  editor_->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(reinterpret_cast<HWND>(::SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), documents[0]);
  // The editor goes before the windows around it, and the class can be unregistered only when no
  // window uses it any more.
  editor_.reset();
  ::DestroyWindow(client);
  ::UnregisterClassA("MemoTestDocument", nullptr);
}

// Ending the session asks about a changed document like closing it does;
// menu prompts go to the main frame; typing hides the pointer.
TEST_F(MemoWindow, TheSessionEndAsksToSaveAndTypingHidesThePointer) {
  struct Case {
    int answer;  // of the save question
    LRESULT mayEnd;
  };
  for (const Case c : {Case{IDCANCEL, FALSE}, Case{IDNO, TRUE}}) {
    Open("text\r\n", 20, 5);
    // Open leaves the document unmodified, so this character is what brings up the save question.
    Char('x');
    presenter_.boxes = 0;
    presenter_.boxAnswer = c.answer;
    EXPECT_EQ(editor_->SendMessage(WM_QUERYENDSESSION, 0, 0), c.mayEnd);
    EXPECT_EQ(presenter_.boxes, 1) << "the save question";
    // With No the session may end and the document is detached, so Buffer() returns null; the next
    // Open makes a new editor.
    EXPECT_EQ(editor_->Buffer() != nullptr, c.mayEnd == FALSE) << "Cancel keeps the document";
  }
  // A visible pointer is set next, so that the null cursor after the key press is the editor's
  // doing.
  Open("text\r\n", 20, 5);
  ::SetCursor(::LoadCursorA(nullptr, IDC_IBEAM));
  KeyDown(VK_RIGHT);
  EXPECT_EQ(::GetCursor(), nullptr);

  struct Frame : CWnd {
    std::vector<std::pair<WPARAM, LPARAM>> selected;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_MENUSELECT) selected.push_back({wParam, lParam});
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } mainFrame;
  mainFrame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  const HWND previousFrame = GetFrameWindow();
  SetFrameWindow(mainFrame.m_hWnd);
  // Both parameters must reach the frame unchanged. The former frame window is put back before the
  // first check that could leave the test.
  editor_->SendMessage(WM_MENUSELECT, MAKEWPARAM(2018, 0), 0x1234);
  SetFrameWindow(previousFrame);
  ASSERT_EQ(mainFrame.selected.size(), 1u) << "the frame shows the item's prompt";
  EXPECT_EQ(mainFrame.selected[0].first, MAKEWPARAM(2018, 0));
  EXPECT_EQ(mainFrame.selected[0].second, 0x1234);
  mainFrame.DestroyWindow();
}

// What the editor hands to the shell and the workspace's tools, recorded.
class RecordingEditorServices : public IEditorCommands, public IEditorTools {
 public:
  // Installs itself for both roles and keeps what was installed before; the destructor puts those
  // back. Only one object is needed, and it must live as long as the keys and commands it is to
  // record.
  RecordingEditorServices() : commands_(SetEditorCommands(this)), tools_(SetEditorTools(this)) {}
  ~RecordingEditorServices() override {
    SetEditorTools(tools_);
    SetEditorCommands(commands_);
  }
  void PlayFunctionKey(int index, bool shift, bool control) override {
    calls.push_back("key " + std::to_string(index) + (shift ? " shift" : "") + (control ? " ctrl" : ""));
  }
  void ExecuteCommand(const std::string &text) override { calls.push_back("run " + text); }
  void BuildExpression(const std::string &text) override { calls.push_back("build " + text); }
  void CompileHook(const std::string &name) override { calls.push_back("compile " + name); }
  // Declared before the two saved pointers and so constructed first: the list exists by the time
  // the object is installed and can be called.
  std::vector<std::string> calls;

 private:
  IEditorCommands *commands_;
  IEditorTools *tools_;
};

// F2 to F10 play their macros with the Shift or Ctrl assignment, after the
// selection went; a read-only document plays nothing.
TEST_F(MemoWindow, FunctionKeysPlayTheirMacrosWhenTheDocumentMayChange) {
  RecordingEditorServices services;
  struct Case {
    UINT key;
    BYTE held;  // VK_SHIFT, VK_CONTROL or 0
    bool readOnly;
    const char *played;
  };
  // The index counts from F1 as 0, so F2 gives 1, F5 gives 4 and F10 gives 9. F1 and F11 lie just
  // outside the range and show its two ends.
  const Case cases[] = {
      {VK_F2, 0, false, "key 1"},          {VK_F5, VK_SHIFT, false, "key 4 shift"},
      {VK_F10, VK_CONTROL, false, "key 9 ctrl"}, {VK_F1, 0, false, nullptr},
      {VK_F11, 0, false, nullptr},         {VK_F3, 0, true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    Open("alpha beta\r\n", 20, 5);
    // Selects one character, so the check after the key can show that a played macro ends the
    // selection.
    HoldShift(true);
    KeyDown(VK_RIGHT);
    HoldShift(false);
    editor_->SetReadOnly(c.readOnly);
    services.calls.clear();
    presenter_.boxes = 0;
    BYTE state[256];
    ::GetKeyboardState(state);
    // The held key is set in the state directly, since it may be Ctrl as well as Shift, and is
    // cleared again so that it does not reach the next case.
    if (c.held) state[c.held] = 0x80;
    ::SetKeyboardState(state);
    KeyDown(c.key);
    if (c.held) state[c.held] = 0;
    ::SetKeyboardState(state);
    if (c.played) {
      EXPECT_EQ(services.calls, std::vector<std::string>{c.played});
      EXPECT_FALSE(editor_->HasSelection());
    } else {
      EXPECT_TRUE(services.calls.empty());
    }
    // Only the read-only case shows a message; F1 and F11 are passed over silently.
    EXPECT_EQ(presenter_.boxes, c.readOnly ? 1 : 0) << "the read-only message";
    EXPECT_EQ(Text(), "alpha beta\r\n");
  }
}

// Execute runs the selection, else the caret's line; the expression
// builder gets the selection and leaves the text as it was.
TEST_F(MemoWindow, ExecuteRunsTheSelectionOrTheCaretsLine) {
  RecordingEditorServices services;
  Open("? 1 + 1\r\n? date()\r\n", 20, 5);
  KeyDown(VK_DOWN);
  // Nothing is selected yet, so the whole line of the caret runs, here the second one.
  Command(2096);
  HoldShift(true);
  // From the start of the line to its end the selection equals the line, hence the same text
  // twice. It outlasts Execute, because the builder gets it next.
  KeyDown(VK_END);
  HoldShift(false);
  Command(2096);
  Command(2095);
  // An arrow without Shift drops the selection, so Execute falls back to the caret's line, now the
  // first.
  KeyDown(VK_UP);
  Command(2096);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"run ? date()", "run ? date()", "build ? date()", "run ? 1 + 1"}));
  EXPECT_EQ(Text(), "? 1 + 1\r\n? date()\r\n");
}

// Without the shell the commands are not available: they fail with the
// run-time error of a missing service.
TEST_F(MemoWindow, WithoutTheShellExecuteIsNotAvailable) {
  Open("? 1\r\n", 20, 5);
  // No recording services are installed in this test; RaisedError runs the call and hands back the
  // error it raised.
  EXPECT_EQ(RaisedError([&] { Command(2096); }), kErrorServiceMissing);
  EXPECT_EQ(RaisedError([&] { KeyDown(VK_F2); }), kErrorServiceMissing);
}

TEST_F(MemoWindow, WithoutScrollBarsTheEditorShowsNone) {
  Open(Lines(1, 100), 20, 5, false, 0);
  for (int i = 0; i < 20; ++i) KeyDown(VK_DOWN);
  EXPECT_EQ(editor_->TopLine(), 17);
  EXPECT_EQ(editor_->GetStyle() & (WS_VSCROLL | WS_HSCROLL), 0u);
  EXPECT_EQ(editor_->VisibleRows(), 5);
}

TEST_F(MemoWindow, ReleasingTheThumbAtPShowsLinePPlusOneAtTheTop) {
  Open(Lines(1, 100), 20, 10);
  struct Case {
    int position, top;
  } cases[] = {{7, 8}, {0, 1}, {99, 100}, {500, 101}};
  for (const Case &c : cases) {
    editor_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.position), 0);
    EXPECT_EQ(editor_->TopLine(), c.top) << c.position;
  }
  editor_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
  EXPECT_EQ(editor_->RowText(0).substr(0, 6), "line 8");
}

// A key press brings a caret the view scrolled away from back: on row 0
// when it lay above the view, on the last visible row when below.
TEST_F(MemoWindow, AKeyPressBringsAScrolledAwayCaretBackIntoTheView) {
  Open(Lines(1, 100), 20, 10);
  editor_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
  KeyDown(VK_RIGHT);
  EXPECT_EQ(editor_->CaretRow(), 0);
  EXPECT_EQ(editor_->TopLine(), 1);
  for (int i = 0; i < 30; ++i) KeyDown(VK_DOWN);
  editor_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  ASSERT_EQ(editor_->CaretRow(), 30);
  KeyDown(VK_LEFT);
  EXPECT_EQ(editor_->CaretRow(), 9);
  EXPECT_EQ(editor_->TopLine(), 22);
}

TEST_F(MemoWindow, ADragBelowTheWindowScrollsALinePerFiftyMilliseconds) {
  Open(Lines(1, 100), 20, 10);
  const POINT start = RowPoint(2, 1);
  editor_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
  // Four pixels below the tenth row. The move itself does not scroll; the lines come with the
  // timer, one after 50 ms and two more after another 100, so the top goes from 1 to 2 to 4.
  editor_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x, 10 * editor_->LineHeight() + 4));
  EXPECT_EQ(editor_->TopLine(), 1);
  session_.Advance(50);
  EXPECT_EQ(editor_->TopLine(), 2);
  session_.Advance(100);
  EXPECT_EQ(editor_->TopLine(), 4);
  editor_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(start.x, 10 * editor_->LineHeight() + 4));
  // Releasing the button must stop the scroll timer, so no timer may be left waiting.
  EXPECT_FALSE(NextTimerDue().has_value());
  EXPECT_TRUE(editor_->HasSelection());
  std::string copied;
  ASSERT_EQ(editor_->CopySelection(&copied), 1);
  EXPECT_EQ(copied.substr(0, 10), "ine 3\r\nlin");
}

TEST_F(MemoWindow, AClickWithoutADragLeavesNoSelection) {
  Open(Lines(1, 10), 20, 5);
  const POINT at = RowPoint(1, 3);
  editor_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  editor_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_FALSE(editor_->HasSelection());
  EXPECT_EQ(editor_->GetCaretLine(), 2);
  EXPECT_EQ(editor_->GetCaretColumn(), 4);
}

TEST_F(MemoWindow, CopyingSixtyFiveThousandBytesShowsItsMessageAndCopiesNothing) {
  Open(std::string(70000, 'x'), 20, 5);
  // Marks the clipboard beforehand: finding this text afterwards shows that the refused copy did
  // not empty it.
  ASSERT_TRUE(CopyStringToClipboard("kept"));
  Command(kMemoSelectAllCommand);
  Command(kEditCopyCommand);
  EXPECT_EQ(presenter_.boxText, "The selection is too large to copy.");
  // Returns a copy that belongs to the caller, hence the call that frees it below.
  char *clip = GetClipboardText(CF_TEXT, true);
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip, "kept");
  FreeClipboardTextCopy(clip);
}

// 40 by 10 cells: tab stops, a paragraph wrapped at the window's width and
// three selected lines.
TEST_F(MemoWindow, TabsWrappedLinesAndASelectionLookAsPinned) {
  Open("name\tqty\tprice\r\n"
       "pen\t12\t1.50\r\n"
       "A long paragraph of words that is wrapped at the right edge of the window so it "
       "spans several rows.\r\n"
       "last line\r\n",
       40, 10, true);
  KeyDown(VK_DOWN);
  HoldShift(true);
  for (int i = 0; i < 3; ++i) KeyDown(VK_DOWN);
  HoldShift(false);
  // The picture is taken from the window, so the selection has to be painted first.
  session_.Pump();
  ExpectGolden(*CaptureWindow(editor_->m_hWnd), "controls/testdata/memo_window.png", {48, 0.005});
}

// Scrolling by fewer lines than the window shows and each step of a
// selection repaint only the rows they change; afterwards the cells equal a
// fresh build of the same view and the picture equals a full repaint.
TEST_F(MemoWindow, ScrollsAndSelectionStepsRepaintOnlyTheRowsTheyChange) {
  // Rows count from 0, and both ends of the expected range are included. The setup is painted
  // before the step, so the range covers the step alone.
  struct Case {
    const char *name;
    std::function<void()> setup, step;
    int firstRow, lastRow;
  };
  auto scroll = [this](int code, int position = 0) { editor_->SendMessage(WM_VSCROLL, MAKEWPARAM(code, position), 0); };
  auto shiftKey = [this](UINT key) {
    HoldShift(true);
    KeyDown(key);
    HoldShift(false);
  };
  auto downTo = [this](int line) {
    while (editor_->GetCaretLine() < line) KeyDown(VK_DOWN);
  };
  // A scroll moves the rows that stay visible and repaints the rest. The bar pages by 9 of the 10
  // rows, unlike the Page Down key with its 7: one old row is kept, at row 0 going down and row 9
  // going up. A thumb move of 40 lines keeps none, so all ten are repainted.
  const std::vector<Case> cases = {
      {"line down", [] {}, [&] { scroll(SB_LINEDOWN); }, 9, 9},
      {"line up", [&] { scroll(SB_THUMBPOSITION, 4); }, [&] { scroll(SB_LINEUP); }, 0, 0},
      {"page down: nine of ten rows move", [] {}, [&] { scroll(SB_PAGEDOWN); }, 1, 9},
      {"page up", [&] { scroll(SB_THUMBPOSITION, 30); }, [&] { scroll(SB_PAGEUP); }, 0, 8},
      {"thumb past a window's height", [] {}, [&] { scroll(SB_THUMBPOSITION, 40); }, 0, 9},
      {"down arrow on the last row", [&] { downTo(10); }, [&] { KeyDown(VK_DOWN); }, 9, 9},
      {"shift+down grows the selection",
       [&] {
         // The caret goes from row 1 to row 2 here. The step takes it on to row 3, so only the row
         // it leaves and the row it reaches change.
         downTo(2);
         shiftKey(VK_DOWN);
       },
       [&] { shiftKey(VK_DOWN); }, 2, 3},
      {"shift+up shrinks it",
       [&] {
         // The selection reaches row 4 before the step and row 3 after it; the rows above stay
         // selected.
         downTo(2);
         for (int i = 0; i < 3; ++i) shiftKey(VK_DOWN);
       },
       [&] { shiftKey(VK_UP); }, 3, 4},
      {"shift+right within a line", [&] { downTo(4); shiftKey(VK_RIGHT); }, [&] { shiftKey(VK_RIGHT); }, 3, 3},
      {"shift+down on the last row scrolls",
       [&] {
         // The caret is on the last row, so the step also scrolls by one line: the former row 9 is
         // now row 8 and the new line is row 9, and both change.
         downTo(9);
         shiftKey(VK_DOWN);
       },
       [&] { shiftKey(VK_DOWN); }, 8, 9},
      {"an arrow without shift ends the selection",
       [&] {
         downTo(2);
         shiftKey(VK_DOWN);
         shiftKey(VK_DOWN);
       },
       [&] { KeyDown(VK_DOWN); }, 1, 3},
      {"losing the focus hides only the selected rows",
       [&] {
         downTo(2);
         shiftKey(VK_DOWN);
         shiftKey(VK_DOWN);
       },
       [&] { ::SetFocus(frame_.m_hWnd); }, 1, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Open(Lines(1, 100), 20, 10);
    c.setup();
    session_.Pump();
    RECT pending{};
    // Nothing may be waiting to be painted here, or the update region would contain more than the
    // step caused.
    ASSERT_FALSE(::GetUpdateRect(editor_->m_hWnd, &pending, FALSE));
    c.step();
    RECT update{};
    // Read before the next pump, because painting empties the update region.
    ASSERT_TRUE(::GetUpdateRect(editor_->m_hWnd, &update, FALSE));
    const int h = editor_->LineHeight();
    EXPECT_EQ(update.top / h, c.firstRow);
    // The bottom edge is exclusive: with rows of 16 pixels, rows 2 and 3 end at 64, and 63 / 16
    // gives 3 where 64 / 16 would give 4.
    EXPECT_EQ((update.bottom - 1) / h, c.lastRow);

    // The cells are copied before RebuildRows overwrites them, so that the result of the step can
    // be compared with a fresh build.
    std::vector<std::string> text;
    std::vector<CellAttribute> attributes;
    for (int row = 0; row < 10; ++row) {
      text.push_back(editor_->RowText(row));
      for (int column = 0; column < editor_->Columns(); ++column) attributes.push_back(editor_->AttributeAt(row, column));
    }
    session_.Pump();
    std::unique_ptr<Surface> stepped = CaptureWindow(editor_->m_hWnd);
    editor_->RebuildRows(0, -1);
    ::InvalidateRect(editor_->m_hWnd, nullptr, FALSE);
    session_.Pump();
    std::unique_ptr<Surface> repainted = CaptureWindow(editor_->m_hWnd);
    // The index i runs through the flat attribute list in the order it was filled, row by row, and
    // so is not reset for each row.
    for (int row = 0, i = 0; row < 10; ++row) {
      EXPECT_EQ(text[row], editor_->RowText(row)) << "row " << row;
      for (int column = 0; column < editor_->Columns(); ++column, ++i)
        EXPECT_TRUE(attributes[i] == editor_->AttributeAt(row, column)) << "row " << row << " column " << column;
    }
    // Equal sizes must be certain before the loops read both pictures at the same points.
    ASSERT_EQ(stepped->width(), repainted->width());
    ASSERT_EQ(stepped->height(), repainted->height());
    // Counting the pixels gives a single failure with their number rather than one for each
    // differing pixel.
    int differing = 0;
    for (int y = 0; y < stepped->height(); ++y)
      for (int x = 0; x < stepped->width(); ++x) differing += stepped->Get(x, y) != repainted->Get(x, y);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
