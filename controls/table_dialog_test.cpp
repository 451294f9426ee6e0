// A table dialog over the real database layer: its caption names the table
// of its rowset context, else the current work area's, and its record scope
// follows whether the current work area has a table open, asking it for its
// records first.
#include <gtest/gtest.h>

#include <string>

#include "controls/dialog_bases.h"
#include "controls/glyph_button.h"
#include "data/access/database_layer_maker.h"
#include "data/access/query_object.h"
#include "data/engine/database_layer_objects.h"
#include "data/engine/engine_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "objects/application_object.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/objects/absent_application.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Runs a real modal dialog, built from a template in memory, against tables written to a temporary
// directory. The fixture starts the database layer and opens tables in the current work area, and
// each test hooks the running dialog, calls one update method and reads the controls. The dialog
// must be closed from inside the hook, because DoModal returns only then.
class RecordScopeTableDialog : public COrvikDialog2 {
 public:
  // The template is held by reference, so it must outlive the dialog; the fixture's member does.
  RecordScopeTableDialog(const TemplateBytes &bytes, ISupports *rowset)
      : COrvikDialog2(0, nullptr, rowset, nullptr), bytes_(bytes) {}
  INT_PTR DoModal() override {
    // The constructor was given template id 0, so the template in memory has to be set before the
    // modal loop starts.
    InitModalIndirect(bytes_.data(), nullptr);
    return CDialog::DoModal();
  }
  BOOL OnInitDialog() override {
    // The control wrappers are attached first, so that the base's initialisation already finds
    // them in place.
    SubclassControls();
    return COrvikDialog2::OnInitDialog();
  }

 private:
  const TemplateBytes &bytes_;
};

std::string CaptionOf(HWND window) {
  // The zeroed buffer gives an empty string if no text is read; a caption longer than 127
  // characters is cut.
  char text[128] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class TableDialogTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    InstallDatabaseLayerMaker();
    SetApplicationObject(&application_);
    // The services that were in place before are kept, because stopping the layer in TearDown
    // needs them.
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    // Both tables have the same single field and differ only in their records, two against none.
    temp_.write("customer.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Ann"}, {"Bob"}}));
    temp_.write("empty.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}}, {}));
    // Lets the tests name the tables without a path.
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    bytes_.Item(WS_TABSTOP, 8, 8, 60, 12, MDbRangeDialog2::kScope, kButtonClass, "&All");
    bytes_.Item(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 8, 26, 120, 12, MDbRangeDialog2::kCondition, kEditClass, "");
    bytes_.NamedItem(WS_TABSTOP, 134, 26, 50, 14, MDbRangeDialog2::kBuilder, CGlyphButton::kClassName, "&Build");
    bytes_.NamedItem(WS_TABSTOP, 80, 50, 50, 14, IDCANCEL, CGlyphButton::kClassName, "Cancel");
  }
  void TearDown() override {
    // The work area is closed and waiting messages are handled while the database layer still
    // runs; the layer, the application object and the layer's objects go after that.
    CloseWorkArea(0);
    session_.Pump();
    StopTestDatabaseLayer(previous_);
    SetApplicationObject(nullptr);
    InstallDatabaseLayerObjects(nullptr);
    ValueRuntimeTest::TearDown();
  }
  // True only when the name could be parsed and the open call answered 0, its success value.
  static bool OpenInCurrentArea(const char *table) {
    TableRequest request;
    if (!ParseTableOpenName(table, request, kKoralFileType, 0, kChooseTableTitle)) return false;
    return OpenTableInArea(request, 0, 0, -1, false) == 0;
  }

  TempDir temp_;
  WindowTestSession session_;
  DatabaseLayerApplication application_;
  IDatabaseLayerServices *previous_ = nullptr;
  TemplateBytes bytes_{WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 200, 70, "Find"};
};

// A rowset context decides alone, even when it is closed: the caption is then plain "Find",
// although the work area has the empty table open. Only a null context leads to the work area's
// table.
TEST_F(TableDialogTest, TheCaptionNamesTheRowsetContextsTableBeforeTheWorkAreas) {
  ASSERT_TRUE(OpenInCurrentArea("empty"));
  ISupports *query = NewQueryObject("select * from customer");
  ASSERT_NE(query, nullptr);
  ISupports *rowset = QueryOf(query)->Rowset();
  struct Case {
    ISupports *context;
    bool active;
    const char *caption;
  } cases[] = {
      {rowset, true, "customer.DBF - Find"},
      {rowset, false, "Find"},  // a closed rowset names no table; the work area is not asked
      {nullptr, true, "empty.DBF - Find"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    // The query is opened or closed before the dialog is made, so the dialog meets the rowset in
    // the row's state.
    QueryOf(query)->Active(c.active, 1);
    RecordScopeTableDialog dialog(bytes_, c.context);
    // The hook is set before DoModal, which blocks until the dialog ends; the Escape in it ends
    // the dialog.
    session_.OnModal([&](HWND box) {
      dialog.SetCaptionFromTable();
      EXPECT_EQ(CaptionOf(box), c.caption);
      session_.Key(VK_ESCAPE);
    });
    dialog.DoModal();
    session_.Pump();
  }
  // Released only after the last dialog that used its rowset is gone.
  query->Release();
}

// One dialog stays open through all rows. Starting and ending with a closed area shows that the
// scope is also switched off again after a table was open.
TEST_F(TableDialogTest, TheScopeFollowsTheCurrentAreaAndItsRecords) {
  RecordScopeTableDialog dialog(bytes_, nullptr);
  session_.OnModal([&](HWND box) {
    HWND condition = GetDlgItem(box, MDbRangeDialog2::kCondition);
    auto scopeEnabled = [&] {
      int enabled = 0;
      // The three controls change together, so the sum is expected to be 0 or 3.
      for (int id : {110, 111, 114}) enabled += IsWindowEnabled(GetDlgItem(box, id)) ? 1 : 0;
      return enabled;
    };
    struct Case {
      const char *table;  // null: the area closed
      bool toEnd;
      int enabled;
      uint32_t records;
    } cases[] = {
        {nullptr, false, 0, 0},
        {"customer", false, 3, 2},
        {"customer", true, 3, 2},  // at the end: counted, not refreshed
        {"empty", false, 3, 0},
        {nullptr, false, 0, 0},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.table ? c.table : "closed");
      // Each row starts from a closed area, so neither the table nor the position of the row
      // before carries over.
      CloseWorkArea(0);
      if (c.table && !OpenInCurrentArea(c.table)) {
        ADD_FAILURE() << "not opened";
        continue;
      }
      CMerlaDriver *area = GetCurrentTableDriver();
      if (c.toEnd) {
        // The bottom is the last record, Bob, which is not yet the end; one step further makes
        // IsEof true.
        area->GoBottom(false);
        area->SkipNext(false);
        EXPECT_TRUE(area->IsEof());
      }
      // Filled anew in each row, since otherwise an empty condition would prove nothing after the
      // first.
      SetWindowTextA(condition, "name = \"Ann\"");
      dialog.UpdateScope();
      EXPECT_EQ(scopeEnabled(), c.enabled);
      EXPECT_EQ(GetWindowTextLengthA(condition), 0) << "the condition is emptied";
      if (c.table) {
        EXPECT_EQ(area->RecordCount(), c.records);
        // The update must not move the area: at the end it stays there, and a fresh customer table
        // stays on a record. The empty table is at its end from the start.
        EXPECT_EQ(area->IsEof(), c.toEnd || c.records == 0);
      }
    }
    // The focus may sit on a control the scope disabled: Cancel is sent.
    SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
  });
  dialog.DoModal();
}

}  // namespace
