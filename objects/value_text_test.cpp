// Values as texts: run with the object model, whose String, Date and
// property-bag objects the values hold.
#include "foundation/value_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_settings.h"
#include "foundation/times.h"
#include "objects/dispatch_bag.h"
#include "foundation/interface_ids.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/module.h"
#include "foundation/compiler_messages.h"
#include "foundation/name_table.h"
#include "foundation/memory_block.h"
#include "tests/support/foundation/resource_messages.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

namespace {

// A script object that is an array.
class ArrayBag : public CBDispatchBag {
 public:
  // Answering for the array interface is the one difference from a plain bag, and it turns the
  // type letters from "O" into "A" and the text into "[Array]".
  void *GetInterface(int id) override {
    return id == IID_IArrayInfo ? this : CBDispatchBag::GetInterface(id);
  }
};

// Fixture that owns the cells of a test until TearDown and pins the settings on which the expected
// texts depend.
class ValueTextTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    library_ = LoadResourceMessages();
    ASSERT_NE(library_, nullptr);
    // A copy taken before the changes below. The settings are shared by the whole process, so
    // TearDown has to put them back for later tests.
    settings_ = GetRuntimeSettings();
    // The expected texts rest on these four values: 07/01/1996 with a four-digit year, 13:05:09
    // rather than a twelve-hour time, and 3.14159 shown as 3.14.
    GetRuntimeSettings().dateFormat = 0;
    GetRuntimeSettings().century = true;
    GetRuntimeSettings().hours24 = true;
    GetRuntimeSettings().decimals = 2;
  }
  void TearDown() override {
    // The cells are cleared before the base class ends the runtime, so that the objects and blocks
    // they hold are let go while it still runs.
    for (CVar &cell : cells_) CVar::Clear(cell);
    GetRuntimeSettings() = settings_;
    FreeResourceMessages(library_);
    ValueRuntimeTest::TearDown();
  }
  // A new initialised cell, valid until the end of the test; the caller need not clear it.
  CVar &Cell() {
    cells_.emplace_back();
    CVar::Init(cells_.back());
    return cells_.back();
  }
  // Uses up the caller's reference: it is released here, and from then on the cell keeps the
  // object alive. Pass a new object, and use its raw pointer later only while a cell holds it.
  CVar &ObjectCell(ISupports *object) {
    CVar &cell = Cell();
    CVar::SetObject(cell, object);
    object->Release();
    return cell;
  }

 private:
  // A deque, because tests keep references to several cells at once and adding at its end does not
  // move the existing elements; a vector could move them.
  std::deque<CVar> cells_;
  HMODULE library_ = nullptr;
  RuntimeSettings settings_;
};

TEST_F(ValueTextTest, TypesAndTheirTexts) {
  const int32_t day = DayNumberFromParts(1996, 7, 1, false);
  // Each row fills a fresh cell and gives its type letters, type name and text. Whole numbers are
  // right-aligned in ten columns, and decimals add to that: 3.14 takes 10 + 1 + 2 = 13. Blank
  // dates and times keep their separators, a blank date-time shows only the blank time, and blank
  // numbers and null give an empty text. A blank number still counts as numeric, while null has a
  // type of its own.
  struct {
    const char *what;
    std::function<void(CVar &)> make;
    const char *letters;
    const char *name;
    const char *text;
  } cases[] = {
      {"integer", [](CVar &c) { CVar::SetInt(c, -42); }, "N", "numeric", "       -42"},
      {"float", [](CVar &c) { CVar::SetFloat(c, 3.14159L); }, "N", "numeric", "         3.14"},
      {"logical", [](CVar &c) { CVar::SetLogical(c, 1); }, "L", "logical", "true"},
      {"false", [](CVar &c) { CVar::SetLogical(c, 0); }, "L", "logical", "false"},
      {"string", [](CVar &c) { CVar::SetCString(c, "text"); }, "C", "string", "text"},
      {"date", [&](CVar &c) { CVar::SetDate(c, day); }, "D", "date", "07/01/1996"},
      {"blank date", [](CVar &c) { CVar::SetDate(c, kBlankDay); }, "D", "date", "  /  /    "},
      {"time", [](CVar &c) { CVar::SetTime(c, MakeTime(13, 5, 9000)); }, "T", "time", "13:05:09"},
      {"blank time", [](CVar &c) { CVar::SetTime(c, kBlankTime); }, "T", "time", "  :  :  "},
      {"date-time", [&](CVar &c) { CVar::SetDateTime(c, day, MakeTime(1, 2, 3000)); }, "DT", "date and time",
       "07/01/1996 01:02:03"},
      {"blank date-time", [](CVar &c) { CVar::SetDateTime(c, kBlankDay, kBlankTime); }, "DT", "date and time",
       "  :  :  "},
      {"function", [](CVar &c) { CVar::SetFunctionRef(c, InternNameCopy("Report"), nullptr); }, "FP", "function",
       "Function: Report"},
      {"blank number", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_INT, 0); }, "N", "numeric", ""},
      {"blank float", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_FLOAT, 0); }, "N", "numeric", ""},
      {"null", [](CVar &c) { CVar::SetBlank(c, TAG_NULL, 0); }, "U", "null", ""},
  };
  for (const auto &c : cases) {
    CVar &cell = Cell();
    c.make(cell);
    EXPECT_EQ(GetValueTypeName(cell, true), c.letters) << c.what;
    EXPECT_EQ(GetValueTypeName(cell, false), c.name) << c.what;
    EXPECT_EQ(FormatValueToText(cell, false), c.text) << c.what;
  }
  CVar &bytes = Cell();
  // The length is passed because the text holds a zero byte; the expected string needs it too, or
  // it would end after "a".
  CVar::SetString(bytes, "a\0b", 3);
  EXPECT_EQ(FormatValueToText(bytes, false), std::string("a\0b", 3));
}

TEST_F(ValueTextTest, ObjectsCodeBlocksAndPointers) {
  CVar &plain = ObjectCell(new CBDispatchBag);
  EXPECT_EQ(GetValueTypeName(plain, true), "O");
  EXPECT_EQ(FormatValueToText(plain, false), "[Object]");
  CVar &array = ObjectCell(new ArrayBag);
  EXPECT_EQ(GetValueTypeName(array, true), "A");
  EXPECT_EQ(GetValueTypeName(array, false), "array");
  EXPECT_EQ(FormatValueToText(array, true), "[Array]");

  // With the object-name flag a named object shows its path from its
  // container; an object without a name keeps the fixed text.
  auto *box = new CBDispatchBag;
  auto *button = new CBDispatchBag;
  // Sets a member by name, creating it when the bag lacks it; the handle from FindMember is what
  // PutValue needs. A failed ASSERT_TRUE leaves only this lambda, not the test.
  const auto put = [](CBDispatchBag *bag, const char *member, const CVar &value) {
    uint32_t handle = 0;
    ASSERT_TRUE(bag->FindMember(InternNameCopy(member), &handle, kFindCreate));
    bag->PutValue(handle, value);
  };
  CVar &boxName = Cell();
  CVar::SetCString(boxName, "box");
  put(box, "name", boxName);
  CVar &buttonName = Cell();
  CVar::SetCString(buttonName, "okButton");
  put(button, "name", buttonName);
  CVar &container = ObjectCell(box);
  // This link makes box the container of button, so the path below is the parent's name, a dot and
  // the button's own name.
  put(button, "parent", container);
  CVar &named = ObjectCell(button);
  EXPECT_EQ(FormatValueToText(named, true), "box.okButton");
  EXPECT_EQ(FormatValueToText(named, false), "[Object]");
  EXPECT_EQ(FormatValueToText(plain, true), "[Object]");

  // flags, total, pool, code; 2 bytes of code and none of pool; the source.
  const char source[] = "||x+1";
  // 16 bytes of header (four 32-bit numbers), 2 of code and 6 of source with its closing zero make
  // 24.
  std::vector<char> block(16 + 2 + sizeof source);
  int32_t header[4] = {0x20, 2, 0, 2};
  std::memcpy(block.data(), header, sizeof header);
  // The source starts at 16 + 2 = 18, right after the code. The two code bytes stay zero from the
  // vector; the block is only named and shown here, never run.
  std::memcpy(block.data() + 18, source, sizeof source);
  IMemoryBlock *registry = GetMemoryBlockRegistry();
  void *data = registry->AllocCopy(block.data(), block.size(), kBlockCode);
  CVar &code = Cell();
  CVar::SetCodeBlock(code, registry->HandleOf(data), nullptr);
  // The test gives up its own hold only after the cell has been given the handle; the checks below
  // still read the block through the cell.
  registry->Release(data);
  EXPECT_EQ(GetValueTypeName(code, true), "CB");
  EXPECT_EQ(FormatValueToText(code, false), "{||x+1}");

  CVar &pointer = Cell();
  CVar::SetPointerPair(pointer, registry->Alloc(4, kBlockText), nullptr);
  EXPECT_EQ(GetValueTypeName(pointer, true), "BM");
  EXPECT_EQ(FormatValueToText(pointer, false), "[Pointer]");
  CString text;
  // The CString form writes into its first argument and has to give the same text as the form that
  // returns a string.
  FormatValueToCString(text, pointer, false);
  EXPECT_STREQ(text, "[Pointer]");
}

TEST_F(ValueTextTest, ValuesWithoutATextRaiseTheTypeError) {
  CVar &name = Cell();
  // Only the tag is set: the type alone makes the formatting fail, whatever the cell holds.
  CVar::SetTag(name, TAG_NAMEREF);
  EXPECT_EQ(RaisedError([&] { FormatValueToText(name, false); }), 163);
  // A table field goes to the table layer, which has no table open here.
  CVar &field = Cell();
  CVar::SetFieldRef(field, TAG_FIELD_CHAR, 2, 10, 0);
  EXPECT_EQ(RaisedError([&] { FormatValueToText(field, false); }), 34);
  EXPECT_EQ(GetErrorText(), "  3");
  // Naming the type works without an open table, although formatting the same field has just
  // failed.
  EXPECT_EQ(GetValueTypeName(field, true), "C");
}

TEST_F(ValueTextTest, AFloatFieldIsNamedByTheFloatEntry) {
  // The entry is shared with the engine's float field type; the name is
  // read from the flags without reaching the table.
  CVar &field = Cell();
  // A float field is told apart from a plain float value, which the table of types above names "N"
  // and "numeric".
  CVar::SetFieldRef(field, 22, 2, 10, 2);
  EXPECT_EQ(GetValueTypeName(field, true), "F");
  EXPECT_EQ(GetValueTypeName(field, false), "float");
}

TEST(TimeHelper, HundredthsSinceMidnightFollowTheClock) {
  // 15 March 2021 12:00 UTC plus 1.25 seconds; the local hour depends on
  // the zone, the rest does not.
  ScopedManualClock clock(132602832000000000ULL + 12500000ULL);
  int32_t hundredths = HundredthsSinceMidnight();
  // A minute has 6000 hundredths, so the remainder drops hours and minutes, and with them a zone
  // offset of whole minutes. The 12500000 units of 100 ns added to noon are 1.25 s, or 125
  // hundredths.
  EXPECT_EQ(hundredths % 6000, 125);
}

}  // namespace
