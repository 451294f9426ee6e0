// The form's own surface: its colour under the windowless lines and shapes
// of the current page, which the form draws itself, each on the form's
// colour and given the form's cell as its paint information.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "forms/panel_object.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_window.h"
#include "server/form_window_test_fixture.h"

namespace {

// A windowless control of the line or shape kind that fills its rectangle
// in green, and remembers what the form gave it to paint with.
class CDrawnTestShape : public COrvikPanelObject {
 public:
  CDrawnTestShape(CDefWind *form, int32_t kind, RECT place) : COrvikPanelObject(form, kind, -1) {
    SetRect(place.left, place.top, place.right, place.bottom);
  }
  void CreateControlWindow() override {}
  void Paint(HDC dc, int) override {
    ++paints;
    background = ::GetBkColor(dc);
    RECT size{};
    GetPixelSize(size);
    zoomedWidth = size.right - size.left;
    RECT place{};
    GetStoredRect(place);
    HBRUSH green = ::CreateSolidBrush(RGB(0, 160, 0));
    ::FillRect(dc, &place, green);
    ::DeleteObject(green);
  }
  int paints = 0;
  COLORREF background = 0;
  int32_t zoomedWidth = 0;
};

class FormWindowPaint : public FormWindowScriptTest {
 protected:
  void SetUp() override {
    FormWindowScriptTest::SetUp();
    Run("f = new Form(); f.MDI = false; f.color = \"white/maroon\"; f.width = 30; f.height = 8");
    form = GetFormWindowAt(FormWindowCount() - 1);
  }
  // The pixel at a client point of the form's picture.
  uint32_t PixelAt(int x, int y) {
    session.Pump();
    std::unique_ptr<Surface> picture = CaptureWindow(form->m_hWnd);
    RECT window{};
    ::GetWindowRect(form->m_hWnd, &window);
    POINT origin{0, 0};
    ::ClientToScreen(form->m_hWnd, &origin);
    return picture->Get(origin.x - window.left + x, origin.y - window.top + y);
  }
};

TEST_F(FormWindowPaint, TheFormDrawsTheLinesAndShapesOfItsCurrentPage) {
  auto *line = new CDrawnTestShape(form, kControlLine, {10, 10, 60, 14});
  auto *shape = new CDrawnTestShape(form, kControlShape, {10, 30, 60, 50});
  auto *later = new CDrawnTestShape(form, kControlShape, {80, 30, 120, 50});
  later->SetPageNo(3);
  shape->SetPageNo(0);
  Run("b = new Button(f, \"b\"); b.text = \"Go\"; b.left = 16; b.top = 1; f.open()");
  const uint32_t maroon = 0x800000, green = 0x00A000;
  EXPECT_EQ(PixelAt(100, 60), maroon) << "the form's colour";
  EXPECT_EQ(PixelAt(30, 12), green) << "the line of page 1";
  EXPECT_EQ(PixelAt(30, 40), green) << "the shape of every page";
  EXPECT_EQ(PixelAt(100, 40), maroon) << "a shape of another page is not drawn";
  EXPECT_EQ(later->paints, 0);
  EXPECT_EQ(line->background, RGB(128, 0, 0)) << "drawn on the form's colour";
  EXPECT_EQ(line->zoomedWidth, 50) << "at the form's own cell";
  Run("f.pageno = 3");
  EXPECT_EQ(PixelAt(100, 40), green) << "its page shows it";
  EXPECT_EQ(PixelAt(30, 12), maroon) << "and no longer the line of page 1";
  EXPECT_EQ(PixelAt(30, 40), green);
  ExpectGolden(*CaptureWindow(form->m_hWnd), "server/testdata/form_shapes_page3.png", GoldenTolerance{8, 0.01});
  Run("f.close()");
}

// A control whose window is a plain child of the form.
class CPlainWindowControl : public COrvikPanelObject {
 public:
  CPlainWindowControl(CDefWind *form, const char *className, RECT place)
      : COrvikPanelObject(form, kControlButton, -1), m_form(form), m_className(className), m_place(place) {
    SetWindowId(700);
  }
  void CreateControlWindow() override {
    if (Window() || !m_form->HasWindow()) return;
    ::CreateWindowExA(0, m_className, "", WS_CHILD | WS_VISIBLE, m_place.left, m_place.top,
                      m_place.right - m_place.left, m_place.bottom - m_place.top, m_form->m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(WindowId())), nullptr, nullptr);
  }

 private:
  CDefWind *m_form;
  const char *m_className;
  RECT m_place;
};

// A 2 by 1 pixel bitmap file of 24 bits: red, then blue.
std::string RedBlueBitmapFile() {
  std::string bmp(54 + 8, '\0');
  bmp[0] = 'B', bmp[1] = 'M', bmp[2] = static_cast<char>(bmp.size()), bmp[10] = 54, bmp[14] = 40;
  bmp[18] = 2, bmp[22] = 1, bmp[26] = 1, bmp[28] = 24;
  bmp[54 + 2] = static_cast<char>(0xFF);
  bmp[57] = static_cast<char>(0xFF);
  const std::string path = ::testing::TempDir() + "/form_paint_redblue.bmp";
  std::FILE *file = std::fopen(path.c_str(), "wb");
  std::fwrite(bmp.data(), 1, bmp.size(), file);
  std::fclose(file);
  return path;
}

TEST_F(FormWindowPaint, AControlsBackgroundIsWhatTheFormShowsBehindIt) {
  TestWindowClass plain{"PlainPaintControl", DefWindowProcA};
  RECT client{};
  auto *control = new CPlainWindowControl(form, plain.name(), {150, 20, 190, 40});
  Run("f.open()");
  ::GetClientRect(form->m_hWnd, &client);
  auto paintBehind = [&] {
    HWND window = control->Window() ? control->Window() : form->ControlWindowHandle(control);
    HDC dc = ::GetDC(window);
    form->PaintControlBackground(control, dc);
    ::ReleaseDC(window, dc);
  };
  paintBehind();
  EXPECT_EQ(PixelAt(160, 30), 0x800000u) << "the form's colour";
  // With a picture, the part of it that lies behind the window: the right
  // half of the stretched picture is blue.
  Run("f.background = \"filename " + RedBlueBitmapFile() + "\"");
  session.Pump();
  paintBehind();
  // The window lies inside the right half.
  ASSERT_GT(client.right, 190);
  ASSERT_LT(client.right, 300);
  EXPECT_EQ(PixelAt(160, 30), 0x0000FFu);
  EXPECT_EQ(PixelAt(145, 30), 0x0000FFu) << "as beside it";
  Run("f.close()");
}

}  // namespace
