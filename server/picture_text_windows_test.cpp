// The Image and HTML text controls in a real form window: the form opens
// with their windows, each picture sits in its control by the alignment,
// the label's window only paints and follows its text, and the window's
// picture of a rotated, justified label beside a picture. The picture
// holds the focus when the form opens, so it shows the hatched frame of the
// form's current control.
#include <gtest/gtest.h>

#include <string>

#include "forms/html_text_control.h"
#include "forms/image_control.h"
#include "forms/panel_aggregate.h"
#include "images/image_oracle.h"
#include "images/testing_bitmaps.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "server/form_window_test_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kTeal = 0x008080;

class PictureTextWindows : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    picture = dir / "split.bmp";
    WriteSplitBmp(picture, 20, 20, kRed, kBlue);
    Run("f = new Form(); f.MDI = false; f.metric = 6; f.left = 0; f.top = 0; f.width = 240; f.height = 140;"
        "f.color = \"teal\"; f.title = \"Pictures\"");
    form = GetFormWindowAt(FormWindowCount() - 1);
  }
  void TearDown() override {
    Run("f.close(); f = null");
    FormWindowScriptTest::TearDown();
  }
  std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
  }
  // A pixel of the control's window as the form shows it.
  uint32_t PixelOf(int32_t control, int x, int y) {
    session.Pump();
    return CaptureWindow(form->GetControl(control)->Window())->Get(x, y);
  }

  TempDir dir;
  std::string picture;
};

TEST_F(PictureTextWindows, AFormHoldingAPictureAndALabelOpensPaintsAndCloses) {
  Run("i = new Image(f, \"photo\"); i.left = 10; i.top = 10; i.width = 80; i.height = 40; i.alignment = 3;"
      "i.dataSource = \"filename " + picture + "\"");
  Run("h = new HTML(f, \"label\"); h.left = 100; h.top = 10; h.width = 120; h.height = 110; h.rotate = 1;"
      "h.alignHorizontal = 3; h.color = \"white\";"
      "h.text = \"Spring <B>sale</B> on every chair, table and lamp in the shop\"");
  ASSERT_EQ(Run("f.open()"), "");
  HWND image = form->GetControl(0)->Window();
  HWND label = form->GetControl(1)->Window();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(ClassOf(image), "JSImage");
  EXPECT_EQ(ClassOf(label), "JSText");
  EXPECT_EQ(SendMessageA(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC) << "the label never takes input";
  session.Pump();
  ExpectGolden(*CaptureWindow(form->m_hWnd), "server/testdata/picture_text_windows.png", GoldenTolerance{8, 0.01});
  // Painting gave the window the label's plain text.
  char text[128] = "";
  GetWindowTextA(label, text, sizeof text);
  EXPECT_STREQ(text, "Spring sale on every chair, table and lamp in the shop");
  Run("f.close()");
  EXPECT_EQ(form->GetControl(0)->Window(), nullptr);
  EXPECT_EQ(form->GetControl(1)->Window(), nullptr);
  // Open again, both come back.
  ASSERT_EQ(Run("f.open()"), "");
  EXPECT_NE(form->GetControl(0)->Window(), nullptr);
  EXPECT_NE(form->GetControl(1)->Window(), nullptr);
}

TEST_F(PictureTextWindows, APictureSitsInItsControlByTheAlignment) {
  // A 20 by 20 picture, red on the left and blue on the right, in a
  // control 80 wide and 40 high on a teal form.
  Run("i = new Image(f); i.left = 10; i.top = 10; i.width = 80; i.height = 40;"
      "i.dataSource = \"filename " + picture + "\"; f.open()");
  struct Case {
    int alignment;
    struct Probe {
      int x, y;
      uint32_t colour;
    } probes[3];
  } cases[] = {
      {0, {{5, 20, kRed}, {75, 20, kBlue}, {39, 5, kRed}}},       // stretched over the control
      {1, {{5, 5, kRed}, {15, 5, kBlue}, {30, 30, kTeal}}},       // its own size at the top left
      {2, {{32, 12, kRed}, {48, 28, kBlue}, {20, 5, kTeal}}},     // centred at its own size
      {3, {{25, 20, kRed}, {55, 20, kBlue}, {10, 20, kTeal}}},    // 40 by 40, centred, keeping its aspect
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.alignment);
    Run("i.alignment = " + std::to_string(c.alignment));
    for (const auto &probe : c.probes) EXPECT_EQ(PixelOf(0, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
  }
  // Alignment 4: the control takes the picture's size.
  Run("i.alignment = 4");
  session.Pump();
  RECT window{};
  GetWindowRect(form->GetControl(0)->Window(), &window);
  EXPECT_EQ(window.right - window.left, 20);
  EXPECT_EQ(window.bottom - window.top, 20);
  EXPECT_EQ(Value("i.width") + " " + Value("i.height"), "20.00 20.00");
  // Sized again, it keeps the picture's size; moved, it goes.
  Run("i.width = 60; i.left = 30");
  session.Pump();
  GetWindowRect(form->GetControl(0)->Window(), &window);
  EXPECT_EQ(window.right - window.left, 20);
  EXPECT_EQ(Value("i.width") + " " + Value("i.left"), "20.00 30.00");
}

TEST_F(PictureTextWindows, ARefusedSourceLeavesTheShownPictureAndNoSourceShowsTheForm) {
  Run("i = new Image(f); i.left = 10; i.top = 10; i.width = 40; i.height = 20;"
      "i.dataSource = \"filename " + picture + "\"; f.open()");
  ASSERT_EQ(PixelOf(0, 5, 10), kRed);
  struct Case {
    std::string source;
    std::string error;
  } refused[] = {{"picture " + picture, Error(97, "picture")},
                 {"FI " + picture, Error(97, "FI")},
                 {"filename " + dir / "missing.bmp", "! "}};
  for (const Case &c : refused) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Run("i.dataSource = \"" + c.source + "\"").rfind(c.error, 0), 0u);
    EXPECT_EQ(PixelOf(0, 5, 10), kRed);
    EXPECT_EQ(PixelOf(0, 35, 10), kBlue);
  }
  // No picture: the running form shows through, without the designer's frame.
  Run("i.dataSource = \"\"");
  EXPECT_EQ(PixelOf(0, 5, 5), kTeal);
  EXPECT_EQ(PixelOf(0, 20, 10), kTeal);
}

TEST_F(PictureTextWindows, AClickOnThePictureReachesItsServerClickWithThePlace) {
  Run("i = new Image(f); i.left = 10; i.top = 10; i.width = 40; i.height = 20;"
      "i.dataSource = \"filename " + picture + "\"; seen = \"\";"
      "i.onImageServerClick = {|x, y| seen = seen + str(x, 2) + \",\" + str(y, 2)}; f.open()");
  session.Click(form->GetControl(0)->Window(), POINT{12, 7});
  EXPECT_EQ(Seen(), "12, 7|\n");
}

TEST_F(PictureTextWindows, AnAnimatedPicturePlaysOnceAndAClickPlaysItAgain) {
  REQUIRE_ORACLE("convert");
  ASSERT_EQ(image_oracle::RunTool("cd '" + dir.path() + "' && convert -delay 10 -size 8x6 xc:red xc:lime xc:blue a.gif"), 0);
  Run("i = new Image(f); i.left = 10; i.top = 10; i.width = 16; i.height = 12; i.alignment = 0;"
      "i.dataSource = \"filename " + dir / "a.gif" + "\"; f.open()");
  ASSERT_EQ(PixelOf(0, 8, 6), kRed);
  // Each frame shows for its delay (the first a little longer); the last
  // one stays.
  struct Step {
    ULONGLONG wait;
    uint32_t shown;
  } steps[] = {{300, kRed}, {150, 0x00FF00}, {150, kBlue}, {2000, kBlue}};
  for (const Step &step : steps) {
    session.Advance(step.wait);
    EXPECT_EQ(PixelOf(0, 8, 6), step.shown) << step.wait;
  }
  session.Click(form->GetControl(0)->Window(), POINT{8, 6});
  session.Advance(300);
  EXPECT_EQ(PixelOf(0, 8, 6), kRed) << "a click plays it from the first frame";
  session.Advance(150);
  EXPECT_EQ(PixelOf(0, 8, 6), 0x00FF00u);
}

// Frames with a transparent colour each go over the form (its colour, and
// its picture where it has one), not over the frame before: the first
// frame's red half must not show through the second frame's transparent
// half.
TEST_F(PictureTextWindows, TransparentFramesAreLaidOverTheFormEachTime) {
  REQUIRE_ORACLE("convert");
  ASSERT_EQ(image_oracle::RunTool("cd '" + dir.path() +
                                  "' && convert -delay 10 -dispose none -size 8x6 "
                                  "\\( xc:red -fill blue -draw 'rectangle 0,0 3,5' \\) "
                                  "\\( xc:lime -fill blue -draw 'rectangle 4,0 7,5' \\) -transparent blue t.gif"),
            0);
  struct Case {
    std::string formPicture;
    uint32_t behind;
  } const cases[] = {{"", kTeal}, {picture, kBlue}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formPicture);
    // Over a picture, the image lies in its blue right half.
    Run("f.background = \"" + (c.formPicture.empty() ? std::string() : "filename " + c.formPicture) + "\"");
    Run("i = new Image(f); i.left = 160; i.top = 10; i.width = 16; i.height = 12; i.alignment = 0;"
        "i.dataSource = \"filename " + dir / "t.gif" + "\"; f.open()");
    EXPECT_EQ(PixelOf(0, 12, 6), kRed);
    EXPECT_EQ(PixelOf(0, 4, 6), c.behind) << "the first frame's transparent half shows the form";
    session.Advance(300);
    session.Advance(150);
    EXPECT_EQ(PixelOf(0, 4, 6), 0x00FF00u);
    EXPECT_EQ(PixelOf(0, 12, 6), c.behind) << "the second frame's transparent half shows the form again";
    Run("f.close(); i.release(); i = null");
  }
}

TEST_F(PictureTextWindows, TheLabelFollowsItsTextAndItsColours) {
  Run("h = new HTML(f); h.left = 10; h.top = 10; h.width = 100; h.height = 30; h.text = \"first\"; f.open()");
  HWND label = form->GetControl(0)->Window();
  session.Pump();
  char text[64] = "";
  GetWindowTextA(label, text, sizeof text);
  EXPECT_STREQ(text, "first");
  // Transparent (its default) it shows the form; the text is drawn over it.
  EXPECT_EQ(PixelOf(0, 95, 25), kTeal);
  Run("h.text = \"<I>second</I>\"");
  session.Pump();
  GetWindowTextA(label, text, sizeof text);
  EXPECT_STREQ(text, "second");
  // Not transparent, its own background shows: a new window, the same place.
  Run("h.color = \"black/yellow\"");
  auto &control = *static_cast<COrvikText *>(form->GetControl(0));
  control.Transparent(0, 1);
  EXPECT_NE(form->GetControl(0)->Window(), label) << "switching transparency off makes a new window";
  HWND remade = form->GetControl(0)->Window();
  ASSERT_NE(remade, nullptr);
  EXPECT_EQ(PixelOf(0, 95, 25), 0xFFFF00u);
  RECT window{};
  GetWindowRect(remade, &window);
  EXPECT_EQ(window.right - window.left, 100);
}

// A page of 200 by 120 pixels mapped to twips, white.
class TwipsPage {
 public:
  TwipsPage() {
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, 200, 120};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowExtEx(dc_, 1440, 1440, nullptr);
    SetViewportExtEx(dc_, GetDeviceCaps(dc_, LOGPIXELSX), GetDeviceCaps(dc_, LOGPIXELSY), nullptr);
  }
  ~TwipsPage() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  uint32_t At(int x, int y) const { return GetPixel(dc_, x * 15, y * 15) & 0xFFFFFF; }

 private:
  HDC dc_ = CreateCompatibleDC(nullptr);
  HBITMAP bitmap_ = CreateBitmap(200, 120, 1, 32, nullptr);
  HGDIOBJ old_ = nullptr;
};

// GetPixel answers 0x00BBGGRR.
constexpr uint32_t kPageRed = 0x0000FF, kPageBlue = 0xFF0000, kPageWhite = 0xFFFFFF;

TEST_F(PictureTextWindows, OnAReportPageThePictureIsDrawnByItsAlignmentInsideTheArea) {
  Run("i = new Image(f); i.left = 10; i.top = 10; i.width = 80; i.height = 40;"
      "i.dataSource = \"filename " + picture + "\"");
  IRender &render = form->GetControl(0)->Aggregate();
  struct Case {
    int alignment;
    RECT area;  // twips
    int32_t rendered;
    struct Probe {
      int x, y;  // page pixels
      uint32_t colour;
    } probes[3];
  } cases[] = {
      // Stretched over the element at its place in the area.
      {0, {0, 0, 3000, 1800}, 1, {{15, 30, kPageRed}, {85, 30, kPageBlue}, {5, 5, kPageWhite}}},
      // The area moves the element; its own size at alignment 1.
      {1, {150, 150, 3000, 1800}, 1, {{25, 25, kPageRed}, {35, 25, kPageBlue}, {45, 25, kPageWhite}}},
      // An area that ends inside the element cuts the picture there.
      {0, {0, 0, 750, 1800}, 1, {{15, 30, kPageRed}, {45, 30, kPageRed}, {85, 30, kPageWhite}}},
      // An element that starts right of the area is not drawn.
      {0, {0, 0, 120, 1800}, 0, {{15, 30, kPageWhite}, {85, 30, kPageWhite}, {5, 5, kPageWhite}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.alignment);
    Run("i.alignment = " + std::to_string(c.alignment));
    TwipsPage page;
    RECT area = c.area;
    EXPECT_EQ(render.Render(page.dc(), area, 0, 0), c.rendered);
    for (const auto &probe : c.probes) EXPECT_EQ(page.At(probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
  }
}

}  // namespace
