// The expression control as its hosting dialog drives it: by message, with
// the mouse and the keyboard through the window layer, the in-place edit of
// literals, the notifications it sends, auto-scroll while selecting, its
// pinned picture, and a template item of its class after the start-up's
// registration.
#include "controls/expression_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/resource_library.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Drives one expression control through a host popup that exists only to receive and record
// messages. Each test starts with an empty control, builds an expression by inserting tokens at
// the caret or over the selection, and then reads back text, positions and notifications.
// Selections are set in token indexes but read in characters, so the two numbers differ for the
// same place. Because every insertion depends on where the last step left the caret, the order of
// calls inside a test matters.
constexpr int kControlId = 300;

class ExpressionEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterExprEditClass());
    // Set before the host exists, so messages sent while windows are being created get the same
    // answers. The font and the brush are fixed here to give the control known drawing resources;
    // nullopt marks a message the handler does not answer.
    recorder_.SetHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(GetStandardDialogFont());
      if (message == WM_CTLCOLORBTN) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      return std::nullopt;
    });
    host_ = CreateWindowExA(0, hostClass_.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    control_ = Make(200, 60);
  }
  void TearDown() override {
    // Destroying the host destroys its child control too. The pump then runs while the recorder
    // and the window class are still alive, as members are only destroyed after this returns.
    DestroyWindow(host_);
    session_.Pump();
  }
  HWND Make(int width, int height) {
    // For a child window the menu parameter carries the control id, which later comes back in the
    // low word of WM_COMMAND's wParam.
    return CreateWindowExA(0, kExprEditClassName, "", WS_CHILD | WS_VISIBLE, 10, 10, width, height, host_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)), GetModuleHandleA(nullptr),
                           nullptr);
  }
  void Insert(const char *text, int32_t type, const char *names = nullptr) {
    // The record lives on this stack frame; that is enough because SendMessageA returns only after
    // the control has handled the message.
    ExprInsertRecord record{text, names, type};
    SendMessageA(control_, kExprInsertToken, 0, reinterpret_cast<LPARAM>(&record));
  }
  std::string Text() {
    char text[512] = {};
    SendMessageA(control_, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
  }
  // The notification codes the host got from the control, then forgotten.
  std::vector<WORD> Notices() {
    std::vector<WORD> codes;
    for (const MessageRecorder::Entry &entry : recorder_.entries())
      if (entry.message == WM_COMMAND && LOWORD(entry.wParam) == kControlId) codes.push_back(HIWORD(entry.wParam));
    // Clears every recorded message, not just the notifications, so a call whose result is ignored
    // serves to start a fresh count.
    recorder_.Clear();
    return codes;
  }
  // The WORD casts keep a negative coordinate in its own 16 bits: -5 becomes 0xFFFB in the high
  // word and leaves x untouched.
  static LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
  int CaretCharacters() { return static_cast<int>(SendMessageA(control_, EM_LINEINDEX, static_cast<WPARAM>(-1), 0)); }

  // Declared first, so it is constructed before the session, recorder and host class and is
  // destroyed after them.
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  MessageRecorder recorder_;
  TestWindowClass hostClass_{"ExprHost", &MessageRecorder::Procedure};
  HWND host_ = nullptr;
  HWND control_ = nullptr;
};

TEST_F(ExpressionEditTest, AnEmptyControlShowsOnlyItsCaretBar) {
  session_.Pump();
  EXPECT_EQ(SendMessageA(control_, EM_GETLINECOUNT, 0, 0), 0);
  // Starts as 'x' to show that the control really writes the terminator: a buffer of 1 has room
  // for nothing else, so the returned length is 0.
  char one[1] = {'x'};
  EXPECT_EQ(SendMessageA(control_, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(one)), 0);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(SendMessageA(control_, WM_GETTEXTLENGTH, 0, 0), 0);
  auto picture = CaptureWindow(control_);
  const uint32_t face = picture->Get(0, 0);
  int dark = 0;
  for (int y = 0; y < picture->height(); ++y)
    for (int x = 0; x < picture->width(); ++x)
      if (picture->Get(x, y) != face) {
        EXPECT_EQ(picture->Get(x, y), 0u);
        ++dark;
        // The bar is two pixels wide, in columns 3 and 4, and begins no higher than row 3; any
        // other pixel that differs from the corner fails here.
        EXPECT_TRUE(x >= 3 && x < 5 && y >= 3) << x << "," << y;
      }
  EXPECT_GT(dark, 4) << "the bar is drawn";
}

TEST_F(ExpressionEditTest, MessagesBuildTheExpressionAndTellTheHost) {
  Insert("+", kExprOperator);
  // An operator put into an empty expression brings a placeholder for each missing operand.
  EXPECT_EQ(Text(), "<operand> + <operand>");
  EXPECT_EQ(Notices(), (std::vector<WORD>{kExprViewChanged, kExprContentChanged}));
  EXPECT_EQ(SendMessageA(control_, kExprPlaceholders, 0, 0), 2);
  EXPECT_EQ(SendMessageA(control_, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(control_, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(Text().size()));

  SendMessageA(control_, EM_SETSEL, 0, MAKELPARAM(0, 99));  // all of it: the caret after the last token
  // The caret is in the low word and the anchor in the high word. Spaces between tokens are not
  // counted: 9 + 1 + 9 gives 19, though the text itself is 21 characters long.
  EXPECT_EQ(SendMessageA(control_, EM_GETSEL, 0, 0), MAKELONG(19, 0));
  EXPECT_EQ(SendMessageA(control_, kExprSelectionBalanced, 0, 0), 1);
  Insert("total", kExprOperand);
  EXPECT_EQ(Text(), "total");
  EXPECT_EQ(SendMessageA(control_, kExprCanUndo, 0, 0), 1);
  SendMessageA(control_, kExprUndo, 0, 0);
  EXPECT_EQ(Text(), "<operand> + <operand>");
  // Undo goes back a single step, so nothing is left to undo after it.
  EXPECT_EQ(SendMessageA(control_, kExprCanUndo, 0, 0), 0);

  // A refused edit still tells that the content may have changed.
  SendMessageA(control_, EM_SETSEL, 0, MAKELPARAM(99, 99));
  Notices();
  SendMessageA(control_, kExprParenthesize, 0, 0);
  EXPECT_EQ(Notices(), (std::vector<WORD>{kExprContentChanged}));

  ExprArgumentReport report{};
  Insert("LEN(", kExprFunction);
  EXPECT_EQ(SendMessageA(control_, kExprCheckArguments, 0, reinterpret_cast<LPARAM>(&report)), 1);
  EXPECT_STREQ(report.functionText, "LEN(");
  EXPECT_EQ(SendMessageA(control_, kExprPointInside, 0, At(5, 5)), 1);
  EXPECT_EQ(SendMessageA(control_, kExprPointInside, 0, At(5, -5)), 0);
}

TEST_F(ExpressionEditTest, LiteralsAreEditedInPlace) {
  struct Case {
    const char *literal;
    const char *typed;
    const char *result;
  } cases[] = {
      {"0", ".5", "0.5"},
      {"0", "1.2.3", "1.23"},
      {"0", "4x2", "42"},  // a letter in a number is refused
      {"\"old\"", "new", "\"new\""},
      {"{01/02/2020}", "03/04/2021", "{03/04/2021}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    // Selects whatever the previous case left, so that the new literal replaces it instead of
    // joining it.
    SendMessageA(control_, EM_SETSEL, 0, MAKELPARAM(0, 99));
    Insert(c.literal, kExprLiteral);
    SendMessageA(control_, EM_SETSEL, 0, MAKELPARAM(0, 1));
    // Drops the notices of the insertion and selection; otherwise the first one below would not be
    // the edit's opening.
    Notices();
    SendMessageA(control_, WM_RBUTTONDOWN, 0, At(6, 6));
    HWND edit = GetDlgItem(control_, kExprInPlaceEditId);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Notices().front(), kExprEditOpened);
    session_.Type(c.typed);
    session_.Key(VK_RETURN);
    EXPECT_EQ(GetDlgItem(control_, kExprInPlaceEditId), nullptr);
    EXPECT_EQ(Text(), c.result);
    const std::vector<WORD> notices = Notices();
    EXPECT_NE(std::find(notices.begin(), notices.end(), kExprEditClosed), notices.end());
  }
  // An invalid date keeps the edit open; Esc leaves the literal as it was.
  SendMessageA(control_, WM_RBUTTONDOWN, 0, At(6, 6));
  session_.Type("nonsense");
  session_.Key(VK_RETURN);
  EXPECT_NE(GetDlgItem(control_, kExprInPlaceEditId), nullptr);
  session_.Key(VK_ESCAPE);
  EXPECT_EQ(GetDlgItem(control_, kExprInPlaceEditId), nullptr);
  EXPECT_EQ(Text(), "{03/04/2021}");
}

TEST_F(ExpressionEditTest, TypingOnASelectedNumberReplacesIt) {
  Insert("17", kExprLiteral);
  SendMessageA(control_, EM_SETSEL, 0, MAKELPARAM(0, 1));
  SetFocus(control_);
  // The key that opens the edit is also its first character, and the old 17 is gone: the result is
  // 5, not 175.
  session_.Type("5");
  ASSERT_NE(GetDlgItem(control_, kExprInPlaceEditId), nullptr) << "the edit opened";
  session_.Type("a");  // refused in a number
  session_.Key(VK_RETURN);
  EXPECT_EQ(Text(), "5");
}

TEST_F(ExpressionEditTest, ADragThatLeavesBeforeItEndsPutsTheCaretBack) {
  Insert("a", kExprOperand);
  Insert("+", kExprOperator);
  Insert("b", kExprOperand);
  const LRESULT before = SendMessageA(control_, EM_GETSEL, 0, 0);
  SendMessageA(control_, kExprDragBegin, 0, 0);
  SendMessageA(control_, kExprDragOver, 0, At(5, 6));
  EXPECT_EQ(SendMessageA(control_, EM_GETSEL, 0, 0), 0) << "the drop point follows the drag";
  // The point is far below the 60 pixel high control, so this drag counts as having left.
  SendMessageA(control_, kExprDragEnd, 0, At(5, 200));
  EXPECT_EQ(SendMessageA(control_, EM_GETSEL, 0, 0), before);

  // A drag that ends inside leaves the caret at the drop point for the
  // source's insertion.
  SendMessageA(control_, kExprDragBegin, 0, 0);
  SendMessageA(control_, kExprDragOver, 0, At(5, 6));
  SendMessageA(control_, kExprDragEnd, 0, At(5, 6));
  Insert("c", kExprOperand);
  // The caret stood before "a", and two operands cannot be neighbours, so an operator placeholder
  // is put between them.
  EXPECT_EQ(Text(), "c <operator> a + b");
}

TEST_F(ExpressionEditTest, ARightClickTurnsALogicalOver) {
  Insert(".F.", kExprLiteral);
  SendMessageA(control_, WM_RBUTTONDOWN, 0, At(6, 6));
  EXPECT_EQ(Text(), ".T.");
  SendMessageA(control_, WM_RBUTTONDOWN, 0, At(6, 6));
  EXPECT_EQ(Text(), ".F.");
  SetFocus(control_);
  session_.Type("t");
  EXPECT_EQ(Text(), ".t.") << "a typed letter becomes the logical's";
  SendMessageA(control_, kExprUndo, 0, 0);
  EXPECT_EQ(Text(), ".F.");
}

TEST_F(ExpressionEditTest, KeysMoveTheCaretAndDelete) {
  Insert("a", kExprOperand);
  Insert("+", kExprOperator);
  Insert("b", kExprOperand);
  SetFocus(control_);
  session_.Key(VK_HOME, {VK_CONTROL});
  EXPECT_EQ(CaretCharacters(), 0);
  session_.Key(VK_RIGHT);
  EXPECT_EQ(CaretCharacters(), 1);
  session_.Key(VK_RIGHT, {VK_SHIFT});
  // The caret has passed "a" and "+", which makes 2, while Shift keeps the anchor at 1.
  EXPECT_EQ(SendMessageA(control_, EM_GETSEL, 0, 0), MAKELONG(2, 1));
  session_.Key(VK_DELETE);
  // Deleting an operator between two operands leaves a placeholder in its place.
  EXPECT_EQ(Text(), "a <operator> b");
  session_.Key(VK_END, {VK_CONTROL});
  session_.Key(VK_BACK);
  // With "b" gone the operator placeholder has nothing to join, so it goes as well.
  EXPECT_EQ(Text(), "a");
}

TEST_F(ExpressionEditTest, SelectingAboveTheControlScrollsALineEach100Ms) {
  for (int i = 0; i < 30; ++i) {
    Insert("+", kExprOperator);
    Insert("amount", kExprOperand);
  }
  SetFocus(control_);
  session_.Key(VK_END, {VK_CONTROL});
  const int lines = static_cast<int>(SendMessageA(control_, EM_GETLINECOUNT, 0, 0));
  // Ensures there are enough lines above the view for each of the three ticks below to move up.
  ASSERT_GT(lines, 8);
  SendMessageA(control_, WM_LBUTTONDOWN, MK_LBUTTON, At(100, 30));
  const int start = CaretCharacters();
  // Four pixels above the top edge with the button down: the caret moves at once, and the timer
  // carries on from there.
  SendMessageA(control_, WM_MOUSEMOVE, MK_LBUTTON, At(100, -4));
  std::vector<int> positions{CaretCharacters()};
  for (int tick = 0; tick < 3; ++tick) {
    session_.Advance(100);
    positions.push_back(CaretCharacters());
  }
  EXPECT_LT(positions[0], start);
  for (size_t i = 1; i < positions.size(); ++i)
    EXPECT_LT(positions[i], positions[i - 1]) << "a line up at tick " << i;
  const LRESULT selection = SendMessageA(control_, EM_GETSEL, 0, 0);
  EXPECT_NE(LOWORD(selection), HIWORD(selection)) << "the anchor stays where the press was";
  // At one line each 100 ms, this is time enough to pass every line.
  session_.Advance(100 * lines);
  // The caret lands somewhere in the top line under x = 100, not necessarily at its start, hence a
  // small bound rather than 0.
  EXPECT_EQ(SendMessageA(control_, EM_LINEINDEX, static_cast<WPARAM>(-1), 0) <= 18, true) << "the top is reached";
  SendMessageA(control_, WM_LBUTTONUP, 0, At(100, -4));
  const int stopped = CaretCharacters();
  session_.Advance(500);
  EXPECT_EQ(CaretCharacters(), stopped) << "the timer stopped";
}

TEST_F(ExpressionEditTest, TheControlLooksAsPinned) {
  Insert("+", kExprOperator);
  Insert("price", kExprOperand);
  Insert("*", kExprOperator);
  Insert("MAX(", kExprFunction, "first,second");
  // Token indexes count from 0 and the end is exclusive, so this selects the third token alone.
  SendMessageA(control_, EM_SETSEL, 0, MAKELPARAM(2, 3));
  session_.Pump();
  {
    // The selected token is inverted: its box takes the face's inverse.
    auto picture = CaptureWindow(control_);
    // Flipping all 24 colour bits gives the inverse; a face of C0C0C0, for example, would become
    // 3F3F3F.
    const uint32_t inverse = picture->Get(0, 0) ^ 0xFFFFFF;
    int inverted = 0;
    for (int y = 0; y < picture->height(); ++y)
      for (int x = 0; x < picture->width(); ++x) inverted += picture->Get(x, y) == inverse;
    EXPECT_GT(inverted, 200);
  }
  ExpectGolden(*CaptureWindow(control_), "controls/testdata/expression_edit.png", {48, 0.005});
}

TEST_F(ExpressionEditTest, ATemplateItemOfTheClassOpensUnderTheResourceLibrary) {
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 160, 60, "Builder");
  bytes.NamedItem(WS_TABSTOP, 4, 4, 150, 40, 77, kExprEditClassName, "");
  // Must be set up before the dialog opens, because the call that opens it does not return until
  // EndDialog.
  session_.OnModal([&](HWND dialog) {
    HWND item = GetDlgItem(dialog, 77);
    ASSERT_NE(item, nullptr);
    char name[32] = {};
    GetClassNameA(item, name, sizeof name);
    EXPECT_STREQ(name, kExprEditClassName);
    // The control asks for arrows and characters, while Tab is left to the dialog for moving
    // between items.
    EXPECT_EQ(SendMessageA(item, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
    EndDialog(dialog, IDOK);
  });
  // The resource library's module is passed as the instance, so the item's class has to be found
  // for that module and not just for the program. The returned IDOK is the value given to
  // EndDialog.
  EXPECT_EQ(DialogBoxIndirectParamA(ResourceModule(), bytes.data(), host_, nullptr, 0), IDOK);
}

}  // namespace
