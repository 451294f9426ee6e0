// Companion icons on a form and on a report page: the bitmap with the
// button colours, the place kept in the object's `left` and `top` in the
// form's units, the icon's size kept whatever rectangle it is given, and
// the designer's questions every control answers.
#include <gtest/gtest.h>

#include <memory>

#include "forms/companion.h"
#include "forms/companion_bitmap.h"
#include "forms/companion_report.h"
#include "forms/control_window_test_form.h"
#include "foundation/foundation_test_support.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "objects/dispatch_bag.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_geometry.h"
#include "tests/support/objects/value_runtime.h"

namespace {

constexpr int32_t kQueryIcon = 1070;
constexpr int32_t kDatabaseIcon = 1071;
// None of the four colours that are remapped, so it looks the same under any button colours.
constexpr COLORREF kQueryTitleBand = RGB(0, 0, 128);

// Puts icons on a test form over one plain object, whose members the tests set and read back
// directly.
class CompanionWindowTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    object_ = new CBDispatchBag;
    // Design mode, in which companions get windows; 10 pixels per unit make a mix-up of units and
    // pixels show.
    form.running = 0;
    form.pixelsPerUnit = 10;
  }
  void TearDown() override {
    // The icons refer to the object, so they go before it is released.
    form.DropControls();
    object_->Release();
    ValueRuntimeTest::TearDown();
  }
  // Gives the object a number member of that name.
  void SetMember(const char *name, long double value) {
    uint32_t handle = 0;
    // Creates the member when it is missing. An icon stores its place just in members that exist,
    // so a test that expects a stored place calls this first.
    ASSERT_TRUE(object_->FindMember(InternNameCopy(name), &handle, kFindCreate));
    ScopedCell cell;
    CVar::SetFloat(*cell, value);
    object_->PutValue(handle, *cell);
  }
  long double Member(const char *name) {
    uint32_t handle = 0;
    // Looks up without creating, so that asking for a member cannot make it appear; -1 means
    // missing or not a float.
    if (!object_->FindMember(InternNameCopy(name), &handle, 0)) return -1;
    ScopedCell cell;
    object_->GetValue(handle, *cell);
    return cell->tag == TAG_FLOAT ? CVar::GetFloat(*cell) : -1;
  }
  // The icon's window rectangle in the form window.
  RECT WindowPlace(COrvikPanelObject &icon) {
    RECT place{};
    icon.GetWindowRectInForm(place);
    return place;
  }

  // Members are destroyed in reverse order, so the form goes before the window session and the
  // resource library it was used with.
  ScopedResourceLibrary resources;
  WindowTestSession session;
  CWindowTestForm form;
  // Reference counted: made in SetUp and released in TearDown.
  CBDispatchBag *object_ = nullptr;
};

TEST(CompanionBitmapTest, BlackGreysAndWhiteOfTheFirstSixteenTakeTheButtonColours) {
  const CompanionButtonColors colors{RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), RGB(10, 11, 12)};
  // RGBQUAD keeps its bytes as blue, green, red; the helper takes them in the usual order.
  auto quad = [](BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; };
  // The first four entries match exactly. The last three must stay as they are; 192, 192, 191
  // misses the grey by one, so a near match does not count.
  RGBQUAD table[18] = {quad(0, 0, 0), quad(128, 128, 128), quad(192, 192, 192), quad(255, 255, 255),
                       quad(0, 0, 128), quad(128, 128, 0), quad(192, 192, 191)};
  // Black and white would be remapped among the first sixteen entries. At 16 and 17 they must
  // survive although the count passed is 18.
  table[16] = quad(0, 0, 0);
  table[17] = quad(255, 255, 255);
  RemapCompanionColors(table, 18, colors);
  struct Case {
    int index;
    COLORREF expected;
  } cases[] = {{0, colors.text},         {1, colors.shadow},        {2, colors.face},
               {3, colors.highlight},    {4, RGB(0, 0, 128)},       {5, RGB(128, 128, 0)},
               {6, RGB(192, 192, 191)},  {16, RGB(0, 0, 0)},        {17, RGB(255, 255, 255)}};
  for (const Case &c : cases) {
    const RGBQUAD &q = table[c.index];
    EXPECT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), c.expected) << "entry " << c.index;
  }
  // A short table is remapped only as far as it goes.
  RGBQUAD shortTable[2] = {quad(0, 0, 0), quad(9, 9, 9)};
  RemapCompanionColors(shortTable, 1, colors);
  EXPECT_EQ(RGB(shortTable[1].rgbRed, shortTable[1].rgbGreen, shortTable[1].rgbBlue), RGB(9, 9, 9));
}

TEST_F(CompanionWindowTest, TheIconsOfTheLibraryLoadWithTheirSizeAndMissingOnesGiveNone) {
  for (int32_t id : {1070, 1071, 1072}) {
    SIZE size{};
    HBITMAP bitmap = LoadCompanionBitmap(id, size);
    ASSERT_NE(bitmap, nullptr) << id;
    EXPECT_EQ(size.cx, 28) << id;
    EXPECT_EQ(size.cy, 28) << id;
    // The caller owns the bitmap it gets.
    DeleteObject(bitmap);
  }
  for (int32_t id : {0, -3, 1069}) {
    // Starts at 5 by 5 to show that a failed load sets the size to 0 instead of leaving it
    // untouched.
    SIZE size{5, 5};
    EXPECT_EQ(LoadCompanionBitmap(id, size), nullptr) << id;
    EXPECT_EQ(size.cx, 0) << id;
  }
}

TEST_F(CompanionWindowTest, ADesignedFormShowsTheIconWhereTheObjectSaysARunningOneShowsNone) {
  SetMember("left", 5);
  SetMember("top", 0);
  auto *icon = new COrvikCompanion(&form, object_, kQueryIcon);
  // The place the icon has before it reads the object; its top of 9 is what remains when the
  // member `top` is 0.
  icon->SetRect(7, 9, 35, 37);
  // Tried on a running form first, where the call returns before it reads the place or makes a
  // window.
  form.running = 1;
  icon->CreateControlWindow();
  EXPECT_EQ(icon->Window(), nullptr) << "no window while the form runs";
  form.running = 0;
  icon->CreateControlWindow();
  ASSERT_NE(icon->Window(), nullptr);
  const RECT place = WindowPlace(*icon);
  EXPECT_EQ(place.left, 50) << "left 5 in units of 10 pixels";
  EXPECT_EQ(place.top, 9) << "top 0 keeps the designer's place";
  EXPECT_EQ(place.right - place.left, 28);
  EXPECT_EQ(place.bottom - place.top, 28);
  // Lets the waiting paint message through, so that the capture shows the bitmap.
  session.Pump();
  const std::unique_ptr<Surface> picture = CaptureWindow(icon->Window());
  EXPECT_EQ(picture->Get(10, 6), picture->PixelOf(kQueryTitleBand)) << "the bitmap is painted";
  // Button face is what the bitmap's grey 192 becomes on loading, so this pixel shows the remapped
  // colours on the screen.
  EXPECT_EQ(picture->Get(2, 2), picture->PixelOf(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(CompanionWindowTest, ADraggedIconKeepsItsSizeStoresItsPlaceAndShowsThereAgain) {
  // The members must exist for the icon to store its place in them; their 0 does not move it when
  // the window is made.
  SetMember("left", 0);
  SetMember("top", 0);
  auto *icon = new COrvikCompanion(&form, object_, kDatabaseIcon);
  icon->CreateControlWindow();
  ASSERT_NE(icon->Window(), nullptr);
  // Dragged and stretched: the bitmap's size stays.
  icon->NormalizeRect(RECT{100, 40, 300, 200});
  RECT place = WindowPlace(*icon);
  EXPECT_EQ(place.left, 100);
  EXPECT_EQ(place.top, 40);
  EXPECT_EQ(place.right, 128);
  EXPECT_EQ(place.bottom, 68);
  // 100 and 40 pixels at 10 pixels per unit.
  EXPECT_DOUBLE_EQ(static_cast<double>(Member("left")), 10.0) << "form units";
  EXPECT_DOUBLE_EQ(static_cast<double>(Member("top")), 4.0);
  // The same rectangle again moves nothing; another one moves the icon.
  icon->MoveToRect(RECT{100, 40, 128, 68});
  // The 1 by 1 rectangle gives just the corner: the left is stored as 60 / 10 = 6.0 and the right
  // edge becomes 60 + 28 = 88.
  icon->MoveToRect(RECT{60, 20, 61, 21});
  EXPECT_DOUBLE_EQ(static_cast<double>(Member("left")), 6.0);
  EXPECT_EQ(WindowPlace(*icon).right, 88);
  // The form designed again shows the icon where the object keeps it.
  form.DropControls();
  // A new icon over the same object: it has nothing but the stored 6.0 and 2.0 to find its way
  // back to 60, 20.
  auto *again = new COrvikCompanion(&form, object_, kDatabaseIcon);
  again->CreateControlWindow();
  place = WindowPlace(*again);
  EXPECT_EQ(place.left, 60);
  EXPECT_EQ(place.top, 20);
}

TEST_F(CompanionWindowTest, AnObjectWithoutAPlaceOfItsOwnIsLeftAlone) {
  // No `left` or `top` members: the icon stays where it is put and stores
  // nothing; no bitmap: the icon keeps the default size.
  auto *icon = new COrvikCompanion(&form, object_, 0);
  EXPECT_EQ(icon->IconSize().cx, 28);
  icon->CreateControlWindow();
  icon->NormalizeRect(RECT{30, 30, 31, 31});
  // 30 + 28: the default size replaces the 1 by 1 pixel asked for.
  EXPECT_EQ(WindowPlace(*icon).right, 58);
  // -1 shows that the members are still missing: storing a place does not create them.
  EXPECT_EQ(Member("left"), -1);
  EXPECT_EQ(Member("top"), -1);
}

TEST_F(CompanionWindowTest, AControlAnswersTheDesignerInFormWindowCoordinates) {
  // Units equal pixels here, so the width of 60 below can be read either way.
  form.pixelsPerUnit = 1;
  CWindowTestControl *control = form.Add(kControlButton, RECT{10, 10, 50, 30});
  ASSERT_NE(control->Window(), nullptr);
  control->SetFixedHeight(12);
  // Left and right, and top and bottom, are given the wrong way round. They must be swapped into
  // order, and the fixed height then sets the bottom at 40 + 12 = 52 instead of 60.
  control->NormalizeRect(RECT{80, 60, 20, 40});
  RECT place = WindowPlace(*control);
  EXPECT_EQ(place.left, 20);
  EXPECT_EQ(place.top, 40);
  EXPECT_EQ(place.right, 80);
  EXPECT_EQ(place.bottom, 52) << "the fixed height";
  EXPECT_DOUBLE_EQ(static_cast<double>(control->Width(0, 0)), 60.0);
  // The outline is drawn in the window-frame colour around that place.
  HDC dc = GetDC(form.owner);
  control->DrawDesignOutline(form.owner, dc);
  EXPECT_EQ(GetPixel(dc, 20, 40), GetSysColor(COLOR_WINDOWFRAME));
  // The right and bottom edges, 80 and 52, lie just outside the rectangle, so its last pixel is
  // 79, 51.
  EXPECT_EQ(GetPixel(dc, 79, 51), GetSysColor(COLOR_WINDOWFRAME));
  ReleaseDC(form.owner, dc);
}

// The design frame: eight 5-by-5 handles around the control's place, the
// corners reaching 2 pixels outside it, the middles on its middle lines;
// on a control too small for them the middle handles are left empty.
TEST_F(CompanionWindowTest, TheDesignFrameHasEightHandlesAroundTheControl) {
  form.pixelsPerUnit = 1;
  CWindowTestControl *control = form.Add(kControlButton, RECT{10, 20, 60, 40});
  ASSERT_NE(control->Window(), nullptr);
  control->PaintDesignFrame();
  // Row by row from the top left, without a centre. The left handles start at 10 - 2 = 8 and the
  // right ones end at 60 + 2 = 62. The middle lines are x = 35 and y = 30, and a handle reaches 2
  // pixels before them, to 33 and 28.
  const RECT expected[] = {{8, 18, 13, 23},  {33, 18, 38, 23}, {57, 18, 62, 23}, {8, 28, 13, 33},
                           {57, 28, 62, 33}, {8, 37, 13, 42},  {33, 37, 38, 42}, {57, 37, 62, 42}};
  ASSERT_EQ(form.shownHandles.size(), 8u);
  // The form is shown the same rectangles that the control keeps for itself.
  for (int index = 0; index < 8; ++index) {
    EXPECT_TRUE(EqualRect(&form.shownHandles[index], &expected[index])) << "handle " << index;
    EXPECT_TRUE(EqualRect(&control->DesignHandles()[index], &expected[index])) << "handle " << index;
  }
  // At 6 by 6 pixels the corner handles already meet: the left ones end at x = 13, where the right
  // ones begin (16 + 2 - 5), which leaves no room between them.
  control->NormalizeRect(RECT{10, 20, 16, 26});
  control->PaintDesignFrame();
  const RECT topLeft{8, 18, 13, 23}, bottomRight{13, 23, 18, 28};
  EXPECT_TRUE(EqualRect(&form.shownHandles[0], &topLeft));
  EXPECT_TRUE(EqualRect(&form.shownHandles[7], &bottomRight));
  // In the row by row order these are the middles of the top, left, right and bottom sides.
  for (int middle : {1, 3, 4, 6}) EXPECT_TRUE(IsRectEmpty(&form.shownHandles[middle])) << "handle " << middle;
}

TEST_F(CompanionWindowTest, AReportIconDrawsItsBitmapAtTheObjectsPlaceOverTheDivisor) {
  // The fraction is cut off, not rounded: 30.7 gives a left of 30.
  SetMember("left", 30.7);
  SetMember("top", 12);
  COrvikCompanionReport icon;
  // Placed before a bitmap is loaded: the corner is set, while right and bottom keep their 0.
  icon.PlaceFromObject(object_);
  RECT rect{};
  icon.GetIconRect(rect);
  EXPECT_EQ(rect.right, 0) << "no bitmap, no size";
  ASSERT_TRUE(icon.LoadIconBitmap(kQueryIcon));
  EXPECT_FALSE(COrvikCompanionReport().LoadIconBitmap(1069));
  // Loading does not touch the rectangle, so the icon is placed again to take the bitmap's size:
  // 30 + 28 = 58 and 12 + 28 = 40.
  icon.PlaceFromObject(object_);
  icon.GetIconRect(rect);
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.top, 12);
  EXPECT_EQ(rect.right, 58);
  EXPECT_EQ(rect.bottom, 40);
  HDC screen = GetDC(nullptr);
  HDC page = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, 100, 100);
  HGDIOBJ previous = SelectObject(page, surface);
  RECT all{0, 0, 100, 100};
  // A white page, so that the dark blue found later must come from the icon.
  FillRect(page, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // x and y are the corner where the icon should land: 30 / 2 = 15 and 12 / 2 = 6 for the divisor
  // 2, while 0 counts as 1 and leaves 30, 12.
  struct Case {
    int32_t divisor;
    int x, y;
  } cases[] = {{2, 15, 6}, {0, 30, 12}};
  for (const Case &c : cases) {
    icon.DrawIcon(page, c.divisor);
    // The same spot inside the icon for both divisors, as the divisor moves the picture but does
    // not shrink it.
    EXPECT_EQ(GetPixel(page, c.x + 10, c.y + 6), kQueryTitleBand) << "divisor " << c.divisor;
    EXPECT_EQ(GetPixel(page, c.x + 2, c.y + 2), GetSysColor(COLOR_BTNFACE)) << "divisor " << c.divisor;
  }
  // The surface has to be out of the context before it is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(page, previous);
  DeleteObject(surface);
  DeleteDC(page);
  ReleaseDC(nullptr, screen);
}

}  // namespace
