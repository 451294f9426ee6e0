// The mouse over an open form, given through the real input path: each
// button's press and release (and the moves before them) become the form's
// events with the position in the form's unit, and a move to the point the
// mouse already was at fires nothing. Sizing and moving the window fire the
// form's OnSize and OnMove in the same unit.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

class FormMouse : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    Run("seen = \"\"; lastX = 0; lastY = 0; f = new Form(); f.MDI = false; f.ScrollBar = 0");
    const char *events[][2] = {{"OnLeftMouseDown", "ld"},   {"OnLeftMouseUp", "lu"},  {"OnRightMouseDown", "rd"},
                               {"OnRightMouseUp", "ru"},    {"OnMiddleMouseDown", "md"}, {"OnMiddleMouseUp", "mu"},
                               {"OnMouseMove", "mv"}};
    for (const auto &event : events)
      Run(std::string("f.") + event[0] + " = {|k, x, y| seen = seen + \"" + event[1] + " \", lastX = x, lastY = y}");
    form = GetFormWindowAt(FormWindowCount() - 1);
    Run("f.open()");
    ASSERT_TRUE(form->HasWindow());
  }
  void TearDown() override {
    CloseAllFormWindows();
    session.Pump();
    Run("f = null");
    FormWindowScriptTest::TearDown();
  }
};

TEST_F(FormMouse, ButtonsAndMovesBecomeTheFormsEvents) {
  struct Case {
    const char *name;
    BYTE button;
    POINT at;
    const char *seen;
  };
  const Case cases[] = {
      {"left", VK_LBUTTON, {30, 40}, "mv ld lu |\n"},
      {"right at the same point: no move", VK_RBUTTON, {30, 40}, "rd ru |\n"},
      {"middle elsewhere", VK_MBUTTON, {52, 18}, "mv md mu |\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Run("seen = \"\"");
    // On the form's surface, where its controls lie.
    session.Click(form->SurfaceWindow(), c.at, c.button);
    EXPECT_EQ(Seen(), c.seen);
    // The position arrives in the form's unit.
    EXPECT_EQ(Run("? lastX"), Run("? " + std::to_string(static_cast<double>(form->PixelsToUnitsX(c.at.x)))));
    EXPECT_EQ(Run("? lastY"), Run("? " + std::to_string(static_cast<double>(form->PixelsToUnitsY(c.at.y)))));
  }
}

TEST_F(FormMouse, SizingAndMovingTheWindowFireOnSizeAndOnMove) {
  Run("sizeW = 0; sizeH = 0; f.OnSize = {|t, w, h| seen = seen + \"s\", sizeW = w, sizeH = h}");
  Run("f.OnMove = {|x, y, n| seen = seen + \"m\"}");
  Run("seen = \"\"");
  ::MoveWindow(form->m_hWnd, 40, 50, 300, 200, TRUE);
  EXPECT_EQ(Seen(), "ms|\n");
  RECT client{};
  ::GetClientRect(form->m_hWnd, &client);
  EXPECT_EQ(Run("? sizeW"), Run("? " + std::to_string(static_cast<double>(form->PixelsToUnitsX(client.right)))));
  EXPECT_EQ(Run("? sizeH"), Run("? " + std::to_string(static_cast<double>(form->PixelsToUnitsY(client.bottom)))));
  // Only a move: no size.
  Run("seen = \"\"");
  ::SetWindowPos(form->m_hWnd, nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(Seen(), "m|\n");
}

}  // namespace
