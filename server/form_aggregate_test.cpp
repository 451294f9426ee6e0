// The form aggregate's objects and pictures: its rowset and popup menu of
// the right kind, the elements collection of its named controls, its icon
// and background from files and the program's resource library, its page
// count and the record commands of its toolbar.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "forms/panel_aggregate.h"
#include "foundation/foundation_test_support.h"
#include "foundation/name_table.h"
#include "reports/table_script_fixture.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"
#include "server/linked_control_fixture.h"
#include "server/server_install.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/icon.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"

namespace {

class FormAggregateTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    Run("f = new Form()");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    Run("close all");
    Run("f = null; c = null; e = null");
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }

  std::string File(const char *name, const std::string &bytes) {
    const std::string path = temp_.path() + "/" + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
  }
  // A control with a script object held by the script variable of the name.
  CLinkedControl *Named(const char *name, const char *variable) {
    auto *control = new CLinkedControl(form, kControlEntry, name);
    ISupports *face = MakeControlFace(*control);
    Run(std::string(variable) + " = 0");
    CVar::SetObject(*NameVariable(LookupName(variable)), face);
    face->Release();
    return control;
  }

  CDefWind *form = nullptr;
};

// A 2 by 1 pixel bitmap file of two colours.
std::string TwoPixelBitmap() {
  std::string bmp(54 + 8 + 4, '\0');
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54 + 8, bmp[14] = 40, bmp[18] = 2, bmp[22] = 1, bmp[26] = 1, bmp[28] = 1;
  bmp[46] = 2, bmp[54 + 4 + 2] = static_cast<char>(255), bmp[62 + 1] = 1;
  return bmp;
}

// An icon file of one 1 by 1 pixel image of 32 bits with its mask.
std::string OnePixelIcon() {
  std::string image(40 + 4 + 4, '\0');
  image[0] = 40, image[4] = 1, image[8] = 2, image[12] = 1, image[14] = 32;
  image[40] = static_cast<char>(0xFF), image[43] = static_cast<char>(0xFF);
  std::string file(6 + 16, '\0');
  file[2] = 1, file[4] = 1, file[6] = 1, file[7] = 1, file[10] = 1, file[12] = 32;
  file[14] = static_cast<char>(image.size()), file[18] = static_cast<char>(file.size());
  return file + image;
}

TEST_F(FormAggregateTest, RowsetAndPopupMenuTakeOnlyObjectsOfTheirKind) {
  RunCases({
      {"q = new Query(\"select * from people\")", ""},
      {"f.rowset = q.rowset", ""},
      {"? f.rowset == q.rowset", "true\n"},
      {"f.rowset = q", Error(60)},
      {"? f.rowset == q.rowset", "true\n"},
      {"f.rowset = null", ""},
      {"? f.rowset == null", "true\n"},
      {"f.PopupMenu = q", Error(143)},
      {"? f.PopupMenu == null", "true\n"},
  });
}

// A form lets go of a rowset whose fields go (its query opened on a table
// of another structure), as its controls do; a rowset the form let go of,
// or whose form went, tells it nothing more.
TEST_F(FormAggregateTest, AFormLetsGoOfARowsetWhoseFieldsGo) {
  const char *reopenOnCustomer = "q.active = false; q.sql = \"select * from customer\"; q.active = true";
  const char *reopenOnPeople = "q.active = false; q.sql = \"select * from people\"; q.active = true";
  RunCases({
      {"q = new Query(\"select * from people\")", ""},
      {"f.rowset = q.rowset", ""},
      {"q.requery()", ""},
      {"? f.rowset == q.rowset", "true\n"},
      {reopenOnCustomer, ""},
      {"? f.rowset == null", "true\n"},
      {"f.rowset = q.rowset; f.rowset = null", ""},
      {"g = new Form(); g.rowset = q.rowset", ""},
  });
  const int before = FormWindowCount();
  RunCases({{"g.release(); g = null", ""}});
  ASSERT_EQ(FormWindowCount(), before - 1) << "the second form is gone";
  RunCases({
      {reopenOnPeople, ""},
      {"? q.rowset.fields.length", "         3\n"},
      {"f.rowset = q.rowset", ""},
      {"q = null", ""},
      {"? f.rowset.fields.length", "         3\n"},
  });
}

TEST_F(FormAggregateTest, ElementsCollectTheNamedControls) {
  Named("ok", "c");
  Named("cancel", "d");
  new CLinkedControl(form, kControlLine, nullptr);
  RunCases({
      {"e = f.elements", ""},
      {"? e.length", "         2\n"},
      {"? e[\"ok\"] == c, e[\"cancel\"] == d", "true true\n"},
  });
  // A control that went is in the next collection no more, and not in the
  // one a script kept.
  form->GetControl(1)->DestroyControl();
  RunCases({
      {"? f.elements.length, e.length", "         1          0\n"},
  });
}

TEST_F(FormAggregateTest, IconsAndBackgroundsComeFromFilesAndTheProgramsLibrary) {
  const std::string icon = File("one.ico", OnePixelIcon());
  const std::string bitmap = File("two.bmp", TwoPixelBitmap());
  const std::string text = File("notes.txt", "no picture here");
  struct Case {
    std::string statement;
    int error;
  } cases[] = {
      {"f.Icon = \"filename " + icon + "\"", 0},
      {"f.Icon = \"file " + text + "\"", 187},
      {"f.Icon = \"resource 999999\"", 265},
      {"f.Icon = \"resource 1 other.dll\"", 304},
      {"f.Icon = \"picture x\"", 97},
      {"f.Icon = \"filename " + temp_.path() + "/missing.ico\"", 7},
      {"f.background = \"filename " + bitmap + "\"", 0},
      {"f.background = \"filename " + text + "\"", 233},
      {"f.background = \"resource 999999\"", 233},
      {"f.background = \"reso 1 ../evil\"", 304},
  };
  for (const Case &c : cases) {
    const std::string shown = Run(c.statement);
    if (c.error)
      EXPECT_EQ(shown.rfind(Error(c.error), 0), 0u) << c.statement << ": " << shown;
    else
      EXPECT_EQ(shown, "") << c.statement;
  }
  // A refused text leaves the one before.
  EXPECT_EQ(Run("? f.Icon == \"filename " + icon + "\", f.background == \"filename " + bitmap + "\""),
            "true true\n");
  RunCases({{"f.Icon = \"\"; f.background = \"\"", ""}, {"? (f.Icon + f.background) == \"\"", "true\n"}});
}

// A 2 by 1 pixel bitmap of 24 bits: red, then blue.
std::string RedBlueBitmap() {
  std::string bmp(54 + 8, '\0');
  bmp[0] = 'B', bmp[1] = 'M', bmp[2] = static_cast<char>(bmp.size()), bmp[10] = 54, bmp[14] = 40;
  bmp[18] = 2, bmp[22] = 1, bmp[26] = 1, bmp[28] = 24;
  bmp[54 + 2] = static_cast<char>(0xFF);  // blue, green, red of the first pixel
  bmp[57] = static_cast<char>(0xFF);      // and of the second
  return bmp;
}

TEST_F(FormAggregateTest, AnOpenFormShowsItsIconAndItsPictureStretchedOverItsColour) {
  WindowTestSession session;
  const std::string icon = File("one.ico", OnePixelIcon());
  const std::string bitmap = File("redblue.bmp", RedBlueBitmap());
  RunCases({{"f.MDI = false; f.width = 20; f.height = 5; f.Icon = \"filename " + icon + "\"", ""},
            {"f.background = \"filename " + bitmap + "\"; f.open()", ""}});
  ASSERT_TRUE(form->HasWindow());
  EXPECT_NE(form->Aggregate().IconHandle(), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(form->m_hWnd, GCLP_HICON)), form->Aggregate().IconHandle())
      << "the window's class shows the form's icon";
  RECT client{};
  GetClientRect(form->m_hWnd, &client);
  // The client area within the window's picture.
  auto pixelAt = [&](int x, int y) {
    session.Pump();
    std::unique_ptr<Surface> picture = CaptureWindow(form->m_hWnd);
    RECT window{};
    GetWindowRect(form->m_hWnd, &window);
    POINT origin{0, 0};
    ClientToScreen(form->m_hWnd, &origin);
    return picture->Get(origin.x - window.left + x, origin.y - window.top + y);
  };
  EXPECT_EQ(pixelAt(2, client.bottom / 2), 0xFF0000u) << "the left half is the picture's red";
  EXPECT_EQ(pixelAt(client.right - 3, client.bottom / 2), 0x0000FFu) << "the right half its blue";
  // Without a picture the form shows its colour again.
  Run("f.background = \"\"");
  EXPECT_EQ(pixelAt(client.right - 3, client.bottom / 2), 0xC0C0C0u);
  Run("f.close()");
}

TEST_F(FormAggregateTest, AFormCarriesTheProgramsIconUntilItsIconNamesAnother) {
  WindowTestSession session;
  ScopedResourceLibrary resources;
  const HICON program = LoadIconA(ResourceModule(), MAKEINTRESOURCEA(1));
  ASSERT_NE(program, nullptr) << "the library holds the program's icon";
  // The main frame's icons, the designer's and the server agent's.
  const HICON designer = LoadIconA(ResourceModule(), MAKEINTRESOURCEA(31234));
  ASSERT_NE(designer, nullptr);
  EXPECT_NE(LoadIconA(ResourceModule(), MAKEINTRESOURCEA(140)), nullptr);
  const std::string file = File("one.ico", OnePixelIcon());
  auto classIcon = [&] {
    return form->HasWindow() ? reinterpret_cast<HICON>(GetClassLongPtrA(form->m_hWnd, GCLP_HICON)) : nullptr;
  };
  struct Case {
    std::string icon;  // the Icon text set before the form opens
    HICON shown;       // null: the file's icon, which no other holds
  } cases[] = {
      {"", program},
      {"filename " + file, nullptr},
      {"resource 31234", designer},
      {"", program},  // an empty text gives the program's icon back
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.icon);
    ASSERT_EQ(Run("f.Icon = \"" + c.icon + "\"; f.open()"), "");
    session.Pump();
    ASSERT_TRUE(form->HasWindow());
    const HICON shown = classIcon();
    EXPECT_EQ(shown, form->Aggregate().IconHandle());
    if (c.shown)
      EXPECT_EQ(shown, c.shown);
    else
      EXPECT_TRUE(shown != nullptr && shown != program && shown != designer);
    ASSERT_EQ(Run("f.close()"), "");
    session.Pump();
  }
}

TEST_F(FormAggregateTest, ThePageCountIsTheLargestControlPage) {
  EXPECT_EQ(form->Aggregate().PageCount(), 1);
  CLinkedControl *first = Named("a", "c");
  first->SetPageNo(3);
  Named("b", "d")->SetPageNo(2);
  EXPECT_EQ(form->Aggregate().PageCount(), 3);
}

TEST_F(FormAggregateTest, RecordCommandsActOnTheCurrentWorkArea) {
  CFormAg &aggregate = form->Aggregate();
  // Without a table they do nothing.
  EXPECT_EQ(aggregate.BeginAppend(), 1);
  EXPECT_EQ(aggregate.SaveRecord(), 1);
  EXPECT_EQ(aggregate.TestWorkArea(), 0);
  Run("use customer");
  aggregate.BeginAppend();
  Run("replace name with \"Abandoned\"");
  aggregate.AbandonRecord();
  EXPECT_EQ(Run("? reccount()"), "         1\n");
  aggregate.BeginAppend();
  Run("replace name with \"Kept\"");
  aggregate.SaveRecord();
  EXPECT_EQ(Run("? reccount(), name + \"|\""), "         2 Kept|\n");
}

}  // namespace
