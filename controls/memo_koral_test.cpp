// A memo field of a Koral table edited as a document: opened through its
// field reference, changed, saved, and read back by python3-dbf.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "controls/memo_edit.h"
#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/testing/database_layer_run.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_areas.h"
#include "foundation/foundation_test_support.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Each test gets a temporary directory with a one-record table and its memo file, and a running
// database layer. SetUp replaces the error presenter and the database layer and keeps the previous
// ones, so that TearDown can put them back.
class MemoKoralTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previousPresenter_ = SetErrorPresenter(&presenter_);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    // The only record has an empty BODY, so the memo file below can start with a header block and
    // no text.
    temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
    std::string header(512, '\0');
    header[0] = 1;  // the next free block
    temp_.write("notes.dbt", header);
    // The test opens the table by the bare name "notes", so the session directory must be the one
    // the two files were written to.
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  }
  void TearDown() override {
    // The work areas close while the database layer still runs; the rest is undone in the reverse
    // order of SetUp.
    CloseAllWorkAreas();
    StopTestDatabaseLayer(previous_);
    SetErrorPresenter(previousPresenter_);
    ValueRuntimeTest::TearDown();
  }

  ScopedResourceLibrary resources_;
  RecordingPresenter presenter_;
  IErrorPresenter *previousPresenter_ = nullptr;
  IDatabaseLayerServices *previous_ = nullptr;
  TempDir temp_;
};

TEST_F(MemoKoralTest, AnEditedMemoIsReadBackByAnotherProgram) {
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("notes", request, kKoralFileType, 0, kChooseTableTitle));
  ASSERT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
  CMerlaDriver &table = GetAreaTableDriver(0);
  table.GoToRecord(1, true);
  CVar body = *table.FindFieldReference("BODY");
  {
    // The inner scope destroys the editor before the work areas close, so it does not outlive the
    // table behind its field.
    CMEdit editor;
    ASSERT_EQ(editor.OpenValue(body, nullptr), 1);
    EXPECT_EQ(editor.Buffer()->GetFlags() & kEdBufMemoField, kEdBufMemoField);
    EdPos pos;
    editor.Buffer()->GetStartPos(&pos);
    const char text[] = "first line\r\nsecond line";
    // The length leaves out the terminating null, which would otherwise become part of the memo.
    editor.Buffer()->PutText(&pos, text, sizeof text - 1);
    editor.Buffer()->EndPutText(&pos);
    ASSERT_EQ(editor.Save(false), 1) << presenter_.boxText;
    EXPECT_FALSE(editor.IsModified());
    ASSERT_EQ(editor.QueryCloseAndDetach(), 1);
  }
  // The table must be closed before another process opens its files.
  CloseAllWorkAreas();
  const std::string read = "/usr/bin/python3 -c 'import dbf,sys; t=dbf.Table(sys.argv[1]); t.open(); "
                           "sys.exit(0 if t[0].body == \"first line\\r\\nsecond line\" else 1)' '" +
                           temp_.path() + "/notes.dbf'";
  // The exit status is 0 only when the body equals the text exactly, CR LF included; a missing
  // interpreter or dbf module fails the test as well.
  EXPECT_EQ(std::system(read.c_str()), 0);
}

}  // namespace
