// Panes: the tab order through a pane inside a pane, moves in the pane's
// list that change nothing, its children ending with it, and its picture:
// a white rectangle in a black frame, its text at the top left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/control_window_test_form.h"
#include "forms/pane.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "tests/support/objects/value_runtime.h"

namespace {

// A child that says when it ends.
class CCountedChild : public CWindowTestControl {
 public:
  CCountedChild(IControlContainer *container, int *ended)
      : CWindowTestControl(container, kControlButton, RECT{0, 0, 10, 10}), m_ended(ended) {}
  ~CCountedChild() override { ++*m_ended; }

 private:
  int *m_ended;
};

class PaneTest : public ValueRuntimeTest {
 protected:
  void TearDown() override {
    form.DropControls();
    ValueRuntimeTest::TearDown();
  }

  // The pane's picture at 10, 10 on grey, with a margin of 10 round it.
  struct Picture {
    int width;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  };
  Picture Paint(COrvikPane &pane, int width, int height) {
    Picture picture{width + 20, {}};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(width + 20, height + 20, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width + 20, height + 20};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    RECT place{10, 10, 10 + width, 10 + height};
    pane.SetPaintInfo(&place, 1, 1);
    pane.Paint(dc, 0);
    pane.ClearPaintInfo();
    for (int y = 0; y < height + 20; ++y)
      for (int x = 0; x < width + 20; ++x) picture.pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
  }

  CWindowTestForm form;
};

TEST_F(PaneTest, PanesInsidePanesOwnTheirChildrenAndNameThemselvesToTheTabWalk) {
  int ended = 0;
  auto *outer = new COrvikPane(&form, -1);
  auto *a = new CCountedChild(&outer->Children(), &ended);
  auto *inner = new COrvikPane(&outer->Children(), -1);
  auto *b = new CCountedChild(&inner->Children(), &ended);
  auto *c = new CCountedChild(&inner->Children(), &ended);
  auto *d = new CCountedChild(&outer->Children(), &ended);
  new CCountedChild(&form, &ended);
  // The walk climbs from a child's list to the pane that holds it, and
  // goes down through the list a pane answers as its container.
  EXPECT_EQ(b->Container()->GetOwningControl(), inner);
  EXPECT_EQ(a->Container()->GetOwningControl(), outer);
  EXPECT_EQ(outer->Container()->GetOwningControl(), nullptr) << "the form owns the outer pane";
  EXPECT_EQ(GetInterfaceAs<IControlContainer>(inner, IID_IControlContainer), &inner->Children());
  EXPECT_EQ(inner->Children().GetControl(1), c);
  EXPECT_EQ(outer->Children().GetControl(2), d);
  EXPECT_EQ(outer->Children().GetControl(3), nullptr) << "past the count there is no control";
  // The pane owns its children, a pane inside it with its own.
  outer->Release();
  EXPECT_EQ(ended, 4);
  EXPECT_EQ(form.GetControlCount(), 1);
}

// The Tab key on a form with a pane inside a pane: the inner pane's children
// come in their list's order, and Shift+Tab goes the same way back.
TEST_F(PaneTest, TheTabKeyWalksThroughPanesInListOrder) {
  WindowTestSession session;
  auto add = [](IControlContainer *container, int x) {
    auto *control = new CWindowTestControl(container, kControlButton, RECT{x, 10, x + 20, 30});
    control->CreateControlWindow();
    return control;
  };
  COrvikPanelObject *first = add(&form, 0);
  auto *outer = new COrvikPane(&form, -1);
  COrvikPanelObject *a = add(&outer->Children(), 25);
  auto *inner = new COrvikPane(&outer->Children(), -1);
  COrvikPanelObject *b = add(&inner->Children(), 50);
  COrvikPanelObject *c = add(&inner->Children(), 75);
  COrvikPanelObject *d = add(&outer->Children(), 100);
  COrvikPanelObject *last = add(&form, 125);
  SetActiveWindow(form.owner);
  SetFocus(first->Window());
  session.Pump();
  auto focused = [] { return COrvikPanelObject::FromWindow(GetFocus()); };
  for (COrvikPanelObject *expected : {a, b, c, d, last, first}) {
    session.Key(VK_TAB);
    EXPECT_EQ(focused(), expected);
  }
  for (COrvikPanelObject *expected : {last, d, c, b, a, first}) {
    session.Key(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(focused(), expected);
  }
}

TEST_F(PaneTest, MovesInThePanesListChangeNothingUnlessTheyAreMoves) {
  int ended = 0;
  auto *pane = new COrvikPane(&form, -1);
  std::vector<COrvikPanelObject *> children;
  for (int i = 0; i < 3; ++i) children.push_back(new CCountedChild(&pane->Children(), &ended));
  auto order = [&] {
    std::string text;
    for (int32_t i = 0; i < pane->Children().GetControlCount(); ++i)
      for (size_t n = 0; n < children.size(); ++n)
        if (pane->Children().GetControl(i) == children[n]) text += static_cast<char>('A' + n);
    return text;
  };
  struct {
    int32_t from, to;
    const char *order;
  } const cases[] = {
      {1, 1, "ABC"},   // to its own place
      {0, 3, "ABC"},   // beyond the list
      {-1, 1, "ABC"},  // before the list
      {0, 2, "BCA"},   // down: after the one at the target
      {2, 0, "ABC"},   // up: before it
  };
  for (const auto &c : cases) {
    EXPECT_EQ(pane->Children().MoveControlOrder(c.from, c.to), 2) << c.from << " to " << c.to;
    EXPECT_EQ(order(), c.order) << c.from << " to " << c.to;
  }
}

TEST_F(PaneTest, APaneShowsAWhiteRectangleInABlackFrameAndItsText) {
  auto *pane = new COrvikPane(&form, -1);
  pane->SetRect(20, 20, 80, 60);
  const COLORREF white = 0xFFFFFF, black = 0x000000, grey = RGB(128, 128, 128);
  // Without text: the frame on the edge, white inside, nothing else.
  const Picture plain = Paint(*pane, 60, 40);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool inside = x >= 10 && x < 70 && y >= 10 && y < 50;
      const bool edge = inside && (x == 10 || x == 69 || y == 10 || y == 49);
      ASSERT_EQ(plain.At(x, y), !inside ? grey : edge ? black : white) << x << ", " << y;
    }
  // With a text, the text sits across the top edge, where the frame
  // leaves its place.
  ScopedCell caption;
  CVar::SetString(*caption, "Totals", 6);
  pane->Text(*caption, 1);
  const Picture titled = Paint(*pane, 60, 40);
  EXPECT_EQ(titled.At(69, 10), black);
  EXPECT_EQ(titled.At(40, 49), black);
  // The text's pixels, smoothed at their edges, are dark on white.
  int textPixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 12; x < 60; ++x) textPixels += (titled.At(x, y) & 0xFF) < 0x60;
  EXPECT_GT(textPixels, 30) << "the text is drawn";
  int gapsInTheTopEdge = 0;
  for (int x = 17; x < 45; ++x) gapsInTheTopEdge += titled.At(x, 10) != black;
  EXPECT_GT(gapsInTheTopEdge, 5) << "the frame leaves the text's place";
}

}  // namespace
