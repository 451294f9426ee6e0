// The image viewer of a table's binary field: an empty field still opens a
// viewer, a filled one shows its picture, and closing the table closes the
// viewers bound to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/engine/blob_files.h"
#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_areas.h"
#include "foundation/file_types.h"
#include "images/viewer/image_wnd.h"
#include "images/testing_bitmaps.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "server/table_list.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Puts a picture field of a small table into a viewer and ends that viewer from either side, by
// closing the table or by Esc. SetUp writes the table and its memo file into a temporary directory
// and makes that the session directory, so OpenField can open the table by its bare name. A test
// passes the field reference from OpenField to OpenImageViewerWindow, and pumps messages before it
// checks what was opened or closed. TearDown closes windows and tables while the database layer is
// still running.
class ImageViewerOfAField : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    std::string table = KoralTableBytes({{"TITLE", 'C', 8, 0}, {"PIC", 'B', 10, 0}}, {{"rose", ""}}, 0x8B);
    table[29] = 0x01;
    dir.write("pictures.dbf", table);
    dir.write("pictures.dbt", std::string(512, '\0').replace(0, 1, 1, '\1'));
    SetSessionDirectory(CurrentContext(), WindowsName(dir.path()).c_str());
    picture = dir / "photo.bmp";
    WriteSplitBmp(picture, 300, 200, 0xFF0000, 0x0000FF);
  }
  void TearDown() override {
    CloseAllFormWindows();
    CloseAllWorkAreas();
    session.Pump();
    StopTestDatabaseLayer(previous_);
    ScriptRuntimeTest::TearDown();
  }

  // The table open in area 0 on its record; the field's reference.
  CVar OpenField() {
    // The table goes into area 0, on its single record, so the reference reads that record. The
    // test that closes all work areas calls this again for each pass.
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName("pictures", request, kKoralFileType, 0, kChooseTableTitle));
    EXPECT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
    CMerlaDriver &table = GetAreaTableDriver(0);
    table.GoToRecord(1, true);
    return *table.FindFieldReference("PIC");
  }

  IDatabaseLayerServices *previous_ = nullptr;
  WindowTestSession session;
  TempDir dir;
  std::string picture;
};

// The empty pass runs first, while nothing has been imported into the field; the expected widths
// are 0 and then 300.
TEST_F(ImageViewerOfAField, EmptyOrFilledItOpensAndGoesWithItsTable) {
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled" : "empty");
    const CVar field = OpenField();
    if (filled) {
      ImportFileToBlobField(*WorkAreaBlobOwner(field), field, WindowsName(picture), kImportBinary, 0, true);
      GetAreaTableDriver(0).GoToRecord(1, true);
    }
    const int32_t before = FormWindowCount();
    CImageWnd *window = OpenImageViewerWindow(true, nullptr, &field, "pictures", false);
    ASSERT_NE(window, nullptr);
    session.Pump();
    EXPECT_EQ(window->Image().GetImageSize().cx, filled ? 300 : 0);
    EXPECT_EQ(window->IsCommandEnabled(kSaveImageAsCommand), filled);
    // The handle is copied because the viewer object goes with its window, so `window` must not be
    // used after the close.
    const HWND handle = window->m_hWnd;
    CloseAllWorkAreas();
    session.Pump();
    EXPECT_FALSE(::IsWindow(handle)) << "the table's close closes its viewer";
    EXPECT_EQ(FormWindowCount(), before);
  }
}

// A window of the same table that keeps the viewers it hears went.
std::vector<std::pair<WPARAM, LPARAM>> viewerGoneNotices;
// A window procedure has no object to write to, so the notices go to a vector at namespace scope.
LRESULT CALLBACK ViewerGoneRecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kImageViewerGoneMessage) viewerGoneNotices.emplace_back(wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
class ViewerGoneRecorder : public ITableWindow {
 public:
  HWND GetTableWindowHandle() override { return window; }
  HWND window = nullptr;
};

TEST_F(ImageViewerOfAField, TheTablesWindowsHearWhenItsViewerGoes) {
  TestWindowClass windowClass("ViewerGoneRecorder", &ViewerGoneRecorderProc);
  ViewerGoneRecorder recorder;
  recorder.window = CreateWindowExA(0, windowClass.name(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The vector outlives a single test, so it is emptied before use.
  viewerGoneNotices.clear();
  const CVar field = OpenField();
  GetTableList().AddWindow(0, &recorder);
  CImageWnd *window = OpenImageViewerWindow(true, nullptr, &field, "pictures", false);
  ASSERT_NE(window, nullptr);
  // The viewer has more than one base, so its IMemoEditor pointer can differ from its CImageWnd
  // pointer. The notice carries the former, and it must be worked out while the viewer still
  // exists.
  const auto editor = reinterpret_cast<LPARAM>(static_cast<IMemoEditor *>(window));
  session.Pump();
  EXPECT_TRUE(viewerGoneNotices.empty());
  ::SendMessageA(window->m_hWnd, WM_CHAR, 27, 0);
  session.Pump();
  EXPECT_EQ(viewerGoneNotices, (std::vector<std::pair<WPARAM, LPARAM>>{{0, editor}}))
      << "once, with the work area and the viewer";
  // The recorder is a local, so the table list must drop its pointer before the test returns.
  GetTableList().RemoveWindow(0, &recorder);
  DestroyWindow(recorder.window);
}

}  // namespace
