// Blocks dragged with the mouse, as a user drags them inside the program:
// a move within one file (one undo step; a blank before text dropped after a
// line's end; the distance kept below the last line; bookmark 9 taken),
// Ctrl copies, Shift and Ctrl refuse, a drop inside the block does nothing,
// the right button asks with the drop menu; a receiver that wants files gets
// a scrap ".txt" file in the scratch folder, made exclusively; and files
// dropped from outside are inserted when they are ".txt".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/frame_window_handles.h"
#include "foundation/insert_mode.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/settings_test_support.h"
#include "ide/editor/editor_drag_source.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_test_fixture.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/scriv_editor.h"
#include "platform/mfc/ole_data_transfer.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/drop_files.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/drop_source.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_geometry.h"

namespace editor {
namespace {

std::vector<std::string> framesDrops;
// The drop menu as it was shown: its default item and the move item's state.
UINT menuDefault = 0, menuMoveState = 0;
LRESULT CALLBACK DropOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP) {
    HMENU menu = reinterpret_cast<HMENU>(wParam);
    menuDefault = GetMenuDefaultItem(menu, FALSE, 0);
    menuMoveState = GetMenuState(menu, 4561, MF_BYCOMMAND);
  }
  if (message == WM_DROPFILES) {
    char name[261] = "";
    DragQueryFileA(reinterpret_cast<HDROP>(wParam), 0, name, sizeof name);
    framesDrops.push_back(name);
    DragFinish(reinterpret_cast<HDROP>(wParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

class ScrivEditorDrops : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    SetInsertMode(true);
    framesDrops.clear();
  }
  void TearDown() override {
    for (CScrivEditor *view : views)
      if (view->m_hWnd) view->DestroyWindow();
    for (HWND owner : owners) DestroyWindow(owner);
    SetFrameWindow(nullptr);
    session.Pump();
    SetInsertMode(false);
    EditorWindowTest::TearDown();
  }
  // A view of `text` filling a popup owner at x on the screen.
  CScrivEditor *MakeView(const std::string &text, int x = 0) {
    HWND window = CreateWindowExA(0, ownerClass.name(), "", WS_POPUP | WS_VISIBLE, x, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    owners.push_back(window);
    CWnd *owner = CWnd::FromHandle(window);
    auto *view = new CScrivEditor(0x54000000, owner, nullptr, nullptr, kEditorKindPlain);
    EXPECT_NE(view->m_hWnd, nullptr);
    views.push_back(view);
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
    EXPECT_TRUE(view->TakeFont(font));
    DeleteObject(font);
    EXPECT_GT(view->CharWidth(), 0);
    SetFocus(view->m_hWnd);
    session.Pump();
    view->InsertString(text.c_str());
    view->GoTo(1, 1);
    edit_kernel::ClearKernelUndo(view->Execute(), &view->View());
    return view;
  }
  static std::string Text(CScrivEditor *view) { return ViewText(view, "|"); }
  // The block from line/column to line/column (the end column not in it).
  void Mark(CScrivEditor *view, int32_t line, int16_t column, int32_t endLine, int16_t endColumn) {
    view->MarkRange(edit_kernel::BlockSpan{1, {column, line}, {endColumn, endLine}}, edit_kernel::kBlockNonInclusive);
  }
  // A screen point at the left edge of a text cell of the view (the column
  // a click there gives).
  POINT CellPoint(CScrivEditor *view, int32_t line, int column) {
    POINT point{view->LeftMargin() + (column - 1) * view->CharWidth() + 1,
                (line - view->View().topLine) * view->LineHeight() + view->LineHeight() / 2};
    ClientToScreen(view->m_hWnd, &point);
    return point;
  }
  // Presses the button inside the block at `from`, moves to `to` and
  // releases there with the keys held.
  void Drag(CScrivEditor *view, POINT from, POINT to, std::vector<BYTE> keys = {}, BYTE button = VK_LBUTTON) {
    SetFocus(view->m_hWnd);
    session.Pump();
    InjectMouseMove(from);
    session.OnModal([to](HWND) { InjectMouseMove(POINT{to.x, to.y + 1}); });
    session.OnModal([to, keys, button](HWND) {
      for (BYTE key : keys) InjectKey(key, true);
      InjectMouseMove(to);
      InjectMouseButton(button, false, to);
    });
    InjectMouseButton(button, true, from);
    session.Pump();
    for (BYTE key : keys) InjectKey(key, false);
    session.Pump();
  }

  WindowTestSession session;
  TestWindowClass ownerClass{"ScrivEditorDropOwner", DropOwnerProc};
  std::vector<CScrivEditor *> views;
  std::vector<HWND> owners;
};

TEST_F(ScrivEditorDrops, AMoveWithinTheTextIsOneUndoStepAndTakesBookmarkNine) {
  CScrivEditor *view = MakeView("alpha beta\r\ngamma\r\ndelta");
  Mark(view, 1, 7, 1, 11);  // "beta"
  Drag(view, CellPoint(view, 1, 8), CellPoint(view, 3, 3));
  EXPECT_EQ(Text(view), "alpha |gamma|debetalta");
  const edit_kernel::EditKernel &kernel = *static_cast<edit_kernel::EditKernel *>(view->Status());
  EXPECT_NE(kernel.bookmarks[9], 0u) << "bookmark 9 marks the drop";
  edit_kernel::KernelUndo(view->Execute(), &view->View());
  EXPECT_EQ(Text(view), "alpha beta|gamma|delta") << "one undo takes the whole move back";
}

TEST_F(ScrivEditorDrops, KeysDecideTheEffectAndADropInsideTheBlockDoesNothing) {
  const struct {
    std::vector<BYTE> keys;
    int32_t toLine;
    int toColumn;
    const char *text;
  } cases[] = {
      {{VK_CONTROL}, 2, 1, "one two|twoxyz"},        // Ctrl copies
      {{VK_SHIFT, VK_CONTROL}, 2, 1, "one two|xyz"},  // both refuse
      {{VK_SHIFT}, 2, 1, "one |twoxyz"},              // Shift alone moves
      {{}, 1, 6, "one two|xyz"},                      // inside the block: nothing
  };
  for (const auto &c : cases) {
    CScrivEditor *view = MakeView("one two\r\nxyz");
    Mark(view, 1, 5, 1, 8);  // "two"
    Drag(view, CellPoint(view, 1, 5), CellPoint(view, c.toLine, c.toColumn), c.keys);
    EXPECT_EQ(Text(view), c.text) << c.toLine << "," << c.toColumn;
    if (c.toLine == 1)  // nothing dropped: the cursor goes where the button was pressed
      EXPECT_EQ(view->View().cursor, (edit_kernel::TextPos{5, 1}));
    view->DestroyWindow();
    views.clear();
    session.Pump();
  }
}

TEST_F(ScrivEditorDrops, ADropAfterALinesEndGetsABlankFirst) {
  CScrivEditor *view = MakeView("abc\r\nword here\r\nend");
  Mark(view, 2, 1, 2, 5);  // "word"
  Drag(view, CellPoint(view, 2, 2), CellPoint(view, 1, 4));  // just after "abc"
  EXPECT_EQ(Text(view), "abc word| here|end");
}

TEST_F(ScrivEditorDrops, ADropBelowTheLastLineKeepsItsDistanceFromTheShortenedText) {
  CScrivEditor *view = MakeView("first\r\nsecond\r\nthird");
  view->Status()->options |= edit_kernel::kOptPadPastEnd;  // the cursor may go below the last line
  Mark(view, 1, 1, 2, 1);  // the whole first line
  Drag(view, CellPoint(view, 1, 2), CellPoint(view, 5, 1));
  // Two lines below "third" before the move, two lines below it after.
  EXPECT_EQ(view->LineText(2), "third");
  EXPECT_EQ(view->LineText(4), " first") << "below the last line the text also gets its blank";
}

// Between the texts of two files: a move takes the block out of the source
// (one undo step there), a copy leaves it.
TEST_F(ScrivEditorDrops, ABlockDraggedToAnotherTextMovesOrCopiesIt) {
  for (bool copy : {false, true}) {
    CScrivEditor *left = MakeView("one two\r\n", 0);
    CScrivEditor *right = MakeView("end", 400);
    Mark(left, 1, 5, 1, 8);
    Drag(left, CellPoint(left, 1, 5), CellPoint(right, 1, 1), copy ? std::vector<BYTE>{VK_CONTROL} : std::vector<BYTE>{});
    EXPECT_EQ(Text(right), "twoend");
    EXPECT_EQ(Text(left), copy ? "one two|" : "one |");
    if (!copy) {
      edit_kernel::KernelUndo(left->Execute(), &left->View());
      EXPECT_EQ(Text(left), "one two|");
    }
    left->DestroyWindow();
    right->DestroyWindow();
    views.clear();
    session.Pump();
  }
}

TEST_F(ScrivEditorDrops, ABlockDraggedToAnotherViewOfTheSameFileMovesOnce) {
  CScrivEditor *left = MakeView("one two\r\n", 0);
  left->LoadFile(WindowsName(dir.write("same.txt", "one two\r\nend")).c_str());
  CScrivEditor *right = MakeView("", 400);
  right->LoadFile(WindowsName(dir / "same.txt").c_str());
  ASSERT_EQ(left->Status(), right->Status());
  Mark(left, 1, 5, 1, 8);
  Drag(left, CellPoint(left, 1, 5), CellPoint(right, 2, 4));
  EXPECT_EQ(Text(right), "one |end two") << "dropped after the line's end: a blank first";
}

TEST_F(ScrivEditorDrops, TheRightButtonAsksWithTheDropMenu) {
  const struct {
    BYTE key;  // the item's mnemonic
    const char *text;
  } cases[] = {{'M', "ab |cdef"}, {'C', "ab cd|cdef"}, {'A', "ab cd|ef"}};
  for (const auto &c : cases) {
    CScrivEditor *view = MakeView("ab cd\r\nef");
    SetFrameWindow(owners.back());
    menuDefault = 0;
    Mark(view, 1, 4, 1, 6);  // "cd"
    const POINT from = CellPoint(view, 1, 4), to = CellPoint(view, 2, 1);
    SetFocus(view->m_hWnd);
    session.Pump();
    InjectMouseMove(from);
    session.OnModal([to](HWND) { InjectMouseMove(POINT{to.x, to.y + 1}); });
    session.OnModal([to](HWND) {
      InjectMouseMove(to);
      InjectMouseButton(VK_RBUTTON, false, to);
    });
    const BYTE key = c.key;
    session.OnModal([key](HWND) {
      InjectKey(key, true);
      InjectKey(key, false);
    });
    InjectMouseButton(VK_RBUTTON, true, from);
    session.Pump();
    EXPECT_EQ(Text(view), c.text) << c.key;
    EXPECT_EQ(menuDefault, 4561u) << "moving is the default effect";
    EXPECT_EQ(menuMoveState & MF_GRAYED, 0u);
    view->DestroyWindow();
    views.clear();
    session.Pump();
  }
}

TEST_F(ScrivEditorDrops, AReceiverThatWantsFilesGetsAScrapFileMadeExclusively) {
  TempDir scratch;
  ScopedEnv tmp("TMP", nullptr), temp("TEMP", nullptr), tmpdir("TMPDIR", scratch.path().c_str());
  const std::string text = "  function total(a, b) { return a + b; }";
  HGLOBAL block = GlobalAlloc(GHND, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size());
  GlobalUnlock(block);
  CScrivDataSource data(block);
  data.CacheGlobalData(CF_TEXT, block);
  data.DelayRenderData(CF_HDROP);
  COleDataObject reader;
  reader.Attach(&data);

  const std::string name = WindowsName(scratch.path()) + "\\Velmora 'function total...'.txt";
  const std::string linuxName = scratch / "Velmora 'function total...'.txt";
  // Something planted under the name is not written through.
  const std::string victim = scratch.write("victim", "keep");
  ASSERT_EQ(symlink(victim.c_str(), linuxName.c_str()), 0);

  CScrivDataSource::overEditorView = true;
  EXPECT_EQ(reader.GetGlobalData(CF_HDROP), nullptr) << "a code-editor view takes the text, not a file";
  CScrivDataSource::overEditorView = false;
  HGLOBAL files = reader.GetGlobalData(CF_HDROP);
  ASSERT_NE(files, nullptr);
  const auto *bytes = static_cast<const uint8_t *>(GlobalLock(files));
  const std::vector<uint8_t> header(bytes, bytes + 20);
  EXPECT_EQ(header, (std::vector<uint8_t>{20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes + 20)), name);
  EXPECT_EQ(GlobalSize(files), name.size() + 22);
  EXPECT_EQ(bytes[20 + name.size()], 0);
  EXPECT_EQ(bytes[21 + name.size()], 0);
  GlobalUnlock(files);
  GlobalFree(files);

  EXPECT_EQ(TempDir::read(linuxName), text);
  EXPECT_EQ(TempDir::read(victim), "keep");
  struct stat st {};
  ASSERT_EQ(lstat(linuxName.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ScrivEditorDrops, AFileDroppedFromOutsideIsInsertedWhenItIsText) {
  CScrivEditor *view = MakeView("start");
  SetFrameWindow(owners.front());
  const std::string note = dir.write("note.txt", "inserted ");
  const std::string image = dir.write("picture.bmp", "BM");
  view->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropBlock({WindowsName(note), WindowsName(image)},
                                                                         POINT{1, 1})), 0);
  EXPECT_EQ(Text(view), "inserted start");
  EXPECT_TRUE(framesDrops.empty());
  view->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDropBlock({WindowsName(image), WindowsName(note)},
                                                                         POINT{1, 1})), 0);
  EXPECT_EQ(Text(view), "inserted start");
  EXPECT_EQ(framesDrops, std::vector<std::string>{WindowsName(image)}) << "the main frame opens the others";
  edit_kernel::KernelUndo(view->Execute(), &view->View());
  EXPECT_EQ(Text(view), "start");
}

}  // namespace
}  // namespace editor
