// An Image control bound to a rowset's binary field: it shows the picture
// of the current row, follows the rowset's moves (in its window too), shows
// nothing for an empty field or past the last row, and a source text lets
// go of the field.
#include <gtest/gtest.h>

#include <string>

#include "forms/image_control.h"
#include "images/testing_bitmaps.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "reports/table_script_fixture.h"
#include "server/form_window.h"
#include "server/server_install.h"

namespace {

class ImageFieldBinding : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    WriteMediaTable();
    WriteSplitBmp(temp_ / "red.bmp", 10, 10, 0xFF0000, 0xFF0000);
    WriteSplitBmp(temp_ / "blue.bmp", 30, 20, 0x0000FF, 0x0000FF);
    // Rows: a red picture, a blue one, an empty field.
    ASSERT_EQ(Run("use media; replace binary pic from \"" + temp_ / "red.bmp" +
                  "\"; append blank; replace name with \"two\"; replace binary pic from \"" + temp_ / "blue.bmp" +
                  "\"; append blank; replace name with \"three\"; use"),
              "");
    ASSERT_EQ(Run("f = new Form(); f.MDI = false; f.metric = 6; f.width = 120; f.height = 80;"
                  "q = new Query(\"select * from media\"); r = q.rowset;"
                  "i = new Image(f); i.left = 0; i.top = 0; i.width = 40; i.height = 30; i.alignment = 1"),
              "");
    form = GetFormWindowAt(FormWindowCount() - 1);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    Run("f.close(); f.release(); f = null; i = null; r = null; q = null");
    CloseAllFormWindows();
    session.Pump();
    Run("close all");
    TableScriptTest::TearDown();
  }
  // The picture's size, "none" without one.
  std::string Shown() {
    int32_t width = 0, height = 0;
    auto &image = *static_cast<COrvikImage *>(form->GetControl(0));
    if (!image.GetImageSize(width, height)) return "none";
    return std::to_string(width) + "x" + std::to_string(height);
  }

  WindowTestSession session;
  CDefWind *form = nullptr;
};

TEST_F(ImageFieldBinding, ThePictureFollowsTheRowsetsRows) {
  ASSERT_EQ(Run("i.dataSource = r.fields[\"pic\"]"), "");
  EXPECT_EQ(Value("i.dataSource.fieldName"), "PIC") << "the bound field object reads back";
  struct Case {
    const char *move;
    const char *shown;
  } moves[] = {
      {"r.first()", "10x10"}, {"r.next()", "30x20"}, {"r.next()", "none"},  // an empty field shows nothing
      {"r.next()", "none"},                                                // past the last row
      {"r.first()", "10x10"},
  };
  for (const Case &c : moves) {
    ASSERT_EQ(Run(c.move), "") << c.move;
    EXPECT_EQ(Shown(), c.shown) << c.move;
  }
  // Other fields: the bound field is gone, and its picture with it.
  ASSERT_EQ(Run("q.active = false; q.sql = \"select name from media\"; q.active = true"), "");
  EXPECT_EQ(Shown(), "none");
  EXPECT_EQ(Value("i.dataSource"), "");
  // Bound again; a source text lets go of the field: the rowset's moves no
  // longer reach it.
  ASSERT_EQ(Run("q.active = false; q.sql = \"select * from media\"; q.active = true"), "");
  ASSERT_EQ(Run("r = q.rowset; i.dataSource = r.fields[\"pic\"]"), "");
  ASSERT_EQ(Shown(), "10x10");
  ASSERT_EQ(Run("i.dataSource = \"\""), "");
  EXPECT_EQ(Value("i.dataSource"), "");
  ASSERT_EQ(Run("r.next()"), "");
  EXPECT_EQ(Shown(), "none");
}

// A query naming its columns gives the same pictures as one reading every column.
TEST_F(ImageFieldBinding, AColumnListQueryGivesThePictures) {
  ASSERT_EQ(Run("q.active = false; q.sql = \"select pic, name from media\"; q.active = true; r = q.rowset"), "");
  ASSERT_EQ(Run("i.dataSource = r.fields[\"pic\"]"), "");
  for (const char *shown : {"10x10", "30x20", "none"}) {
    EXPECT_EQ(Shown(), shown);
    ASSERT_EQ(Run("r.next()"), "");
  }
}

TEST_F(ImageFieldBinding, TheOpenWindowShowsTheCurrentRowsPicture) {
  ASSERT_EQ(Run("i.dataSource = r.fields[\"pic\"]; f.open()"), "");
  HWND window = form->GetControl(0)->Window();
  ASSERT_NE(window, nullptr);
  session.Pump();
  EXPECT_EQ(CaptureWindow(window)->Get(5, 5), 0xFF0000u);
  ASSERT_EQ(Run("r.next()"), "");
  session.Pump();
  EXPECT_EQ(CaptureWindow(window)->Get(5, 5), 0x0000FFu);
  // Wider than the red picture: only the blue one reaches there.
  EXPECT_EQ(CaptureWindow(window)->Get(25, 15), 0x0000FFu);
}

}  // namespace
