// The data requests of VBX controls on the three-record "people" table
// (NAME, STATE, AGE): field counts and names, values read by data type,
// refusals that leave the block and the field alone, the end of the table,
// a new blank record, requests on a bookmarked record that leave the table
// where it was, and pictures read from a binary field of "media".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "forms/vbx_data_requests.h"
#include "foundation/runtime_error.h"
#include "images/testing_bitmaps.h"
#include "platform/vbx/vbx_host.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "reports/table_script_fixture.h"

namespace {

// Sends data requests to `VbxExtensionProc` and checks both its return value and what it wrote
// into the request block. `Request` builds a block and `Ask` passes it in with a read, move or
// write code; scripts run through `Run` then show what happened to the table. Each test starts
// with "people" open, which is the table the requests act on until a test opens another.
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

  // The index is preset to 9, which no field of the three-field table has, so a test can tell
  // whether the call wrote it. A null `field` gives a null name handle, while "" gives a handle to
  // an empty string; the remaining members start at zero.
  static VBXDATAREQUEST Request(int16_t action, const char *field = nullptr, int16_t dataType = 0) {
    VBXDATAREQUEST request{};
    request.action = action;
    request.fieldName = field ? VBXCreateCString(0, field) : nullptr;
    request.fieldIndex = 9;
    request.dataType = dataType;
    return request;
  }
  // The block goes in by address, so value, index and status are read from the caller's own
  // `request` after the call.
  static intptr_t Ask(int code, VBXDATAREQUEST &request) {
    return VbxExtensionProc(nullptr, 0, code, 0, &request, 0, 0);
  }
  // For the string types `value` carries a string handle rather than a number, hence the cast
  // before the text is copied out.
  static std::string Text(VBXVALUE handle) {
    char text[64] = {};
    EXPECT_TRUE(VBXGetCStringBuf(reinterpret_cast<HSZ>(handle), text, sizeof text));
    return text;
  }
  // The number prints right-aligned in ten columns with a newline, so record 3 compares as nine
  // blanks, "3" and "\n".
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

  // Field names match in any case: "name", "STATE" and "Age" all resolve. Only the first three
  // characters are compared, so padding up to the field width does not matter.
  VBXDATAREQUEST name = Request(0, "name", VBX_DATA_C_STRING);
  ASSERT_EQ(Ask(VBX_DATA_READ, name), 0);
  EXPECT_EQ(name.fieldIndex, 0);
  EXPECT_EQ(Text(name.value).substr(0, 3), "Ann");
  VBXDATAREQUEST basic = Request(0, "STATE", VBX_DATA_BASIC_STRING);
  ASSERT_EQ(Ask(VBX_DATA_READ, basic), 0);
  EXPECT_EQ(VBXGetBasicStringLength(reinterpret_cast<HSZ>(basic.value)), 2);
  // Short, long and the bare type 9 must all deliver AGE as the plain integer 10.
  for (int16_t type : {int16_t{VBX_DATA_SHORT}, int16_t{VBX_DATA_LONG}, int16_t{9}}) {
    VBXDATAREQUEST age = Request(0, "Age", type);
    ASSERT_EQ(Ask(VBX_DATA_READ, age), 0) << type;
    EXPECT_EQ(age.value, 10) << type;
  }
  VBXDATAREQUEST real = Request(0, "AGE", VBX_DATA_FLOAT);
  ASSERT_EQ(Ask(VBX_DATA_READ, real), 0);
  float number = 0;
  // A float travels as its bit pattern in the low 32 bits of `value`: 10.0f arrives as 0x41200000,
  // which a numeric conversion would turn into 1092616192. Copying the bytes gives back 10.0f.
  const uint32_t bits = static_cast<uint32_t>(real.value);
  std::memcpy(&number, &bits, sizeof number);
  EXPECT_EQ(number, 10.0f);
  VBXDATAREQUEST fieldName = Request(1);
  // Action 1 goes by index instead of name, counted from 0, so 1 is the second field, STATE.
  fieldName.fieldIndex = 1;
  ASSERT_EQ(Ask(VBX_DATA_READ, fieldName), 0);
  EXPECT_EQ(Text(fieldName.value), "STATE");
  VBXDATAREQUEST records = Request(21);
  ASSERT_EQ(Ask(VBX_DATA_READ, records), 0);
  EXPECT_EQ(records.value, 3);
  HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // This code takes the list box handle where the others take a request block, and returns the
  // same handle.
  EXPECT_EQ(VbxExtensionProc(nullptr, 0, VBX_DATA_FIELD_NAMES, 0, list, 0, 0), reinterpret_cast<intptr_t>(list));
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3) << "one line per field";
  DestroyWindow(list);
  VBXDATAREQUEST none = Request(0);
  EXPECT_EQ(VbxExtensionProc(nullptr, 0, VBX_DATA_READ, 0, nullptr, 0, 0), -1) << "no request block";
  EXPECT_EQ(Ask(4141, none), 0) << "not a data request";
}

// The lock field holds nothing a script reads: its read says so in the
// status and answers no value.
TEST_F(VbxDataRequests, AFieldWithoutAReadableValueAnswersStatusOne) {
  temp_.write("locked.dbf", KoralTableBytes({{"NAME", 'C', 10, 0}, {"_KORALLOCK", 'C', 16, 0}},
                                            {{"Ann", "0123456789abcdef"}}));
  ASSERT_EQ(Run("use locked"), "");
  VBXDATAREQUEST lock = Request(0, "_KORALLOCK", VBX_DATA_C_STRING);
  // Seeding 77 shows that the read really sets the value to 0. The call itself still returns 0;
  // only the status tells that there was nothing to read.
  lock.value = 77;
  EXPECT_EQ(Ask(VBX_DATA_READ, lock), 0);
  EXPECT_EQ(lock.status, 1);
  EXPECT_EQ(lock.value, 0);
  VBXDATAREQUEST name = Request(0, "NAME", VBX_DATA_C_STRING);
  ASSERT_EQ(Ask(VBX_DATA_READ, name), 0);
  EXPECT_EQ(name.status, 0) << "a readable field leaves the status alone";
}

TEST_F(VbxDataRequests, NavigationAnswersTheEndOfTheTable) {
  VBXDATAREQUEST last = Request(67);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, last), 0);
  EXPECT_EQ(Record(), "         3\n");
  // The table stands on its last record here, so a step forward has nowhere to go and answers 4,
  // distinct from the -1 of an unsupported action.
  VBXDATAREQUEST next = Request(65);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, next), 4) << "past the last record";
  VBXDATAREQUEST first = Request(64);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, first), 0);
  EXPECT_EQ(Record(), "         1\n");
  VBXDATAREQUEST other = Request(18);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, other), -1);
}

TEST_F(VbxDataRequests, AddingARecordAppendsABlankOneOrRaisesTheRefusal) {
  VBXDATAREQUEST add = Request(73);
  EXPECT_EQ(Ask(VBX_DATA_MOVE, add), 0);
  EXPECT_EQ(Run("? reccount() == 4 && recno() == 4"), "true\n") << "on the new record";
  // Reopened read-only, the table refuses by raising a runtime error instead of returning a code.
  // The count stays at 4 because the record appended above is still there.
  ASSERT_EQ(Run("use people noupdate"), "");
  EXPECT_ANY_THROW(Ask(VBX_DATA_MOVE, add)) << "a read-only table takes no record";
  EXPECT_EQ(GetErrorWord(), 287);
  EXPECT_EQ(Run("? reccount()"), "         4\n");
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
  // A number is stored directly in `value`, unlike the text above, which goes in as a string
  // handle.
  age.value = 42;
  EXPECT_EQ(Ask(VBX_DATA_WRITE, age), 0);
  EXPECT_EQ(Run("? name, age == 42"), "Dee true\n");
  // Field and type are ones that were just accepted, so the -1 is due to action 5.
  VBXDATAREQUEST other = Request(5, "NAME", VBX_DATA_C_STRING);
  EXPECT_EQ(Ask(VBX_DATA_WRITE, other), -1);
}

TEST_F(VbxDataRequests, ARequestOnABookmarkedRecordReturnsToTheCurrentOne) {
  CMerlaDriver *driver = GetCurrentTableDriver();
  ASSERT_NE(driver, nullptr);
  Run("go 3");
  // The driver decides how long a bookmark is, so the buffer is sized by asking it.
  std::vector<char> mark(driver->GetBookmarkSize());
  ASSERT_EQ(driver->GetBookmark(mark.data()), 0);
  // Leaving record 3 makes the bookmark differ from the current record; otherwise the read could
  // not show which of the two it used.
  Run("go 1");
  VBXDATAREQUEST read = Request(0, "NAME", VBX_DATA_C_STRING);
  // The mark is raw bytes, so it is passed as a string with an explicit length, not one that ends
  // at the first zero byte.
  read.bookmark = VBXCreateBasicString(mark.data(), static_cast<int>(mark.size()));
  ASSERT_EQ(Ask(VBX_DATA_READ, read), 0);
  EXPECT_EQ(Text(read.value).substr(0, 2), "Cy");
  EXPECT_EQ(Record(), "         1\n") << "back on the record it was on";
  // A picture write is refused, which makes this the failing path: the table must be moved back to
  // record 1 there as well.
  VBXDATAREQUEST write = Request(0, "NAME", VBX_DATA_PICTURE);
  write.bookmark = read.bookmark;
  EXPECT_EQ(Ask(VBX_DATA_WRITE, write), -1);
  EXPECT_EQ(Record(), "         1\n") << "also after a refused action";
}

// A binary field's image is read as a bitmap picture of the host; another
// field, data no decoder reads and an empty field answer -1 and leave the
// value alone.
TEST_F(VbxDataRequests, APictureIsReadFromABinaryFieldHoldingAnImage) {
  WriteMediaTable();
  WriteSplitBmp(temp_ / "split.bmp", 12, 7, 0xFF0000, 0x00FF00);
  temp_.write("broken.bmp", "BM but no picture follows");
  // Leaves three records: 1 with a readable 12 by 7 image, 2 with bytes that only begin like a
  // bitmap, 3 with an empty PIC.
  ASSERT_EQ(Run("use media; replace binary pic from \"" + temp_ / "split.bmp" +
                "\"; append blank; replace name with \"two\"; replace binary pic from \"" + temp_ / "broken.bmp" +
                "\"; append blank; replace name with \"three\"; go 1"),
            "");
  VBXDATAREQUEST read = Request(0, "PIC", VBX_DATA_PICTURE);
  ASSERT_EQ(Ask(VBX_DATA_READ, read), 0);
  VBXPICTURE record{};
  ASSERT_TRUE(VBXGetPicture(reinterpret_cast<HPIC>(read.value), &record));
  EXPECT_EQ(record.type, VBX_PIC_BITMAP);
  BITMAP size{};
  ASSERT_TRUE(GetObject(record.bitmap, sizeof size, &size));
  EXPECT_EQ(size.bmWidth, 12);
  EXPECT_EQ(size.bmHeight, 7);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, record.bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)) << "the image's own pixels";
  // (11, 6) is the last pixel of a 12 by 7 image, so the two probes cover opposite corners and
  // both colours.
  EXPECT_EQ(GetPixel(dc, 11, 6), RGB(0, 255, 0));
  // The picture's bitmap is taken out of the context before the context is deleted, so it does not
  // stay selected there.
  SelectObject(dc, old);
  DeleteDC(dc);

  const struct {
    const char *at;
    const char *field;
  } refused[] = {{"go 1", "NAME"}, {"go 2", "PIC"}, {"go 3", "PIC"}};
  for (const auto &c : refused) {
    SCOPED_TRACE(std::string(c.at) + " " + c.field);
    ASSERT_EQ(Run(c.at), "");
    VBXDATAREQUEST none = Request(0, c.field, VBX_DATA_PICTURE);
    none.value = 77;
    EXPECT_EQ(Ask(VBX_DATA_READ, none), -1);
    EXPECT_EQ(none.value, 77);
  }
  CMerlaDriver *driver = GetCurrentTableDriver();
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(Run("go 1"), "");
  std::vector<char> mark(driver->GetBookmarkSize());
  ASSERT_EQ(driver->GetBookmark(mark.data()), 0);
  // Record 3 has no picture and answered -1 above, so a 0 can only come from the bookmarked record
  // 1.
  ASSERT_EQ(Run("go 3"), "");
  VBXDATAREQUEST marked = Request(0, "PIC", VBX_DATA_PICTURE);
  marked.bookmark = VBXCreateBasicString(mark.data(), static_cast<int>(mark.size()));
  EXPECT_EQ(Ask(VBX_DATA_READ, marked), 0) << "the bookmarked record's picture";
  EXPECT_EQ(Record(), "         3\n");
}

}  // namespace
