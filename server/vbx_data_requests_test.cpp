// The data requests of VBX controls on the three-record "people" table
// (NAME, STATE, AGE): field counts and names, values read by data type,
// refusals that leave the block and the field alone, the end of the table,
// and requests on a bookmarked record that leave the table where it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "forms/vbx_data_requests.h"
#include "platform/vbx/vbx_host.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "reports/table_script_fixture.h"

namespace {

class VbxDataRequests : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    ASSERT_EQ(Run("use people"), "");
  }
  void TearDown() override {
    Run("close all");
    TableScriptTest::TearDown();
  }

  static VBXDATAREQUEST Request(int16_t action, const char *field = nullptr, int16_t dataType = 0) {
    VBXDATAREQUEST request{};
    request.action = action;
    request.fieldName = field ? VBXCreateCString(0, field) : nullptr;
    request.fieldIndex = 9;
    request.dataType = dataType;
    return request;
  }
  static intptr_t Ask(int code, VBXDATAREQUEST &request) {
    return VbxExtensionProc(nullptr, 0, code, 0, &request, 0, 0);
  }
  static std::string Text(VBXVALUE handle) {
    char text[64] = {};
    EXPECT_TRUE(VBXGetCStringBuf(reinterpret_cast<HSZ>(handle), text, sizeof text));
    return text;
  }
  std::string Record() { return Run("? recno()"); }
};

TEST_F(VbxDataRequests, ReadsAnswerTheFieldCountNamesAndValuesByType) {
  VBXDATAREQUEST count = Request(4, "nosuchfield");
  EXPECT_EQ(Ask(VBX_DATA_READ, count), 0);
  EXPECT_EQ(count.value, 3) << "the field count needs no field";

  VBXDATAREQUEST empty = Request(0, "");
  EXPECT_EQ(Ask(VBX_DATA_READ, empty), -1);
  EXPECT_EQ(empty.fieldIndex, 9) << "an empty name leaves the index alone";
  VBXDATAREQUEST unknown = Request(0, "nosuchfield", VBX_DATA_C_STRING);
  EXPECT_EQ(Ask(VBX_DATA_READ, unknown), -1);

  VBXDATAREQUEST name = Request(0, "name", VBX_DATA_C_STRING);
  ASSERT_EQ(Ask(VBX_DATA_READ, name), 0);
  EXPECT_EQ(name.fieldIndex, 0);
  EXPECT_EQ(Text(name.value).substr(0, 3), "Ann");
  VBXDATAREQUEST basic = Request(0, "STATE", VBX_DATA_BASIC_STRING);
  ASSERT_EQ(Ask(VBX_DATA_READ, basic), 0);
  EXPECT_EQ(VBXGetBasicStringLength(reinterpret_cast<HSZ>(basic.value)), 2);
  for (int16_t type : {int16_t{VBX_DATA_SHORT}, int16_t{VBX_DATA_LONG}, int16_t{9}}) {
    VBXDATAREQUEST age = Request(0, "Age", type);
    ASSERT_EQ(Ask(VBX_DATA_READ, age), 0) << type;
    EXPECT_EQ(age.value, 10) << type;
  }
  VBXDATAREQUEST real = Request(0, "AGE", VBX_DATA_FLOAT);
  ASSERT_EQ(Ask(VBX_DATA_READ, real), 0);
  float number = 0;
  const uint32_t bits = static_cast<uint32_t>(real.value);
  std::memcpy(&number, &bits, sizeof number);
  EXPECT_EQ(number, 10.0f);
  VBXDATAREQUEST fieldName = Request(1);
  fieldName.fieldIndex = 1;
  ASSERT_EQ(Ask(VBX_DATA_READ, fieldName), 0);
  EXPECT_EQ(Text(fieldName.value), "STATE");
  VBXDATAREQUEST records = Request(21);
  ASSERT_EQ(Ask(VBX_DATA_READ, records), 0);
  EXPECT_EQ(records.value, 3);
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(VbxExtensionProc(nullptr, 0, VBX_DATA_FIELD_NAMES, 0, list, 0, 0), reinterpret_cast<intptr_t>(list));
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3) << "one line per field";
  DestroyWindow(list);
  VBXDATAREQUEST none = Request(0);
  EXPECT_EQ(VbxExtensionProc(nullptr, 0, VBX_DATA_READ, 0, nullptr, 0, 0), -1) << "no request block";
  EXPECT_EQ(Ask(4141, none), 0) << "not a data request";
}

TEST_F(VbxDataRequests, NavigationAnswersTheEndOfTheTable) {
  VBXDATAREQUEST last = Request(67);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, last), 0);
  EXPECT_EQ(Record(), "         3\n");
  VBXDATAREQUEST next = Request(65);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, next), 4) << "past the last record";
  VBXDATAREQUEST first = Request(64);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, first), 0);
  EXPECT_EQ(Record(), "         1\n");
  VBXDATAREQUEST other = Request(18);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, other), -1);
}

TEST_F(VbxDataRequests, WritesStoreByTypeAndRefusePictures) {
  VBXDATAREQUEST picture = Request(0, "NAME", VBX_DATA_PICTURE);
  picture.value = 1234;
  EXPECT_EQ(Ask(VBX_DATA_WRITE, picture), -1);
  EXPECT_EQ(Run("? name"), "Ann\n") << "the field is left as it was";
  VBXDATAREQUEST text = Request(0, "NAME", VBX_DATA_C_STRING);
  text.value = reinterpret_cast<VBXVALUE>(VBXCreateCString(0, "Dee"));
  EXPECT_EQ(Ask(VBX_DATA_WRITE, text), 0);
  VBXDATAREQUEST age = Request(0, "AGE", VBX_DATA_LONG);
  age.value = 42;
  EXPECT_EQ(Ask(VBX_DATA_WRITE, age), 0);
  EXPECT_EQ(Run("? name, age == 42"), "Dee true\n");
  VBXDATAREQUEST other = Request(5, "NAME", VBX_DATA_C_STRING);
  EXPECT_EQ(Ask(VBX_DATA_WRITE, other), -1);
}

TEST_F(VbxDataRequests, ARequestOnABookmarkedRecordReturnsToTheCurrentOne) {
  CMerlaDriver *driver = GetCurrentTableDriver();
  ASSERT_NE(driver, nullptr);
  Run("go 3");
  std::vector<char> mark(driver->GetBookmarkSize());
  ASSERT_EQ(driver->GetBookmark(mark.data()), 0);
  Run("go 1");
  VBXDATAREQUEST read = Request(0, "NAME", VBX_DATA_C_STRING);
  read.bookmark = VBXCreateBasicString(mark.data(), static_cast<int>(mark.size()));
  ASSERT_EQ(Ask(VBX_DATA_READ, read), 0);
  EXPECT_EQ(Text(read.value).substr(0, 2), "Cy");
  EXPECT_EQ(Record(), "         1\n") << "back on the record it was on";
  VBXDATAREQUEST write = Request(0, "NAME", VBX_DATA_PICTURE);
  write.bookmark = read.bookmark;
  EXPECT_EQ(Ask(VBX_DATA_WRITE, write), -1);
  EXPECT_EQ(Record(), "         1\n") << "also after a refused action";
}

}  // namespace
