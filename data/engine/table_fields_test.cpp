// A table driver on a three-record Koral fixture through the real engine:
// moves and the xBase position rules, typed reads of the record, stores of
// script values by field tag (widths, bounds, blanks), the texts fields
// render as and a memo read through its display window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/engine/database_layer.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_values.h"
#include "data/engine/table_driver.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/work_areas.h"
#include "data/engine/testing/database_layer_run.h"
#include "foundation/dates.h"
#include "foundation/memo_string.h"
#include "foundation/name_table.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "script/vm/conversions.h"
#include "script/vm/work_area_argument.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// The rows written in the tests must fit these widths. AMOUNT has six characters with two
// decimals, so 3.5 is kept as "  3.50", and SINCE has eight digits in year, month, day order, or
// eight blanks.
const std::vector<KoralFieldSpec> customerFields = {
    {"NAME", 'C', 10, 0}, {"STATE", 'C', 2, 0}, {"AMOUNT", 'N', 6, 2}, {"PAID", 'L', 1, 0}, {"SINCE", 'D', 8, 0}};

// Each test gets its own temporary directory, with both tables written afresh, so a test may
// change records without disturbing another. The derived fixtures below add their own tables to
// the same directory.
class TableFieldsTest : public ValueRuntimeTest {
 protected:
  // The order matters: the database layer starts on the value runtime, and the session directory
  // is set last so that a bare name such as "customer" is found among the tables just written.
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    // A fatal failure here makes the test body be skipped, so no test goes on to open tables
    // through an engine that did not start.
    ASSERT_TRUE(IsEngineInitialised());
    // The three records differ where the reads branch: PAID holds "y", "N" and "?", and SINCE is a
    // leap day, a blank and an ordinary date. Record 1 has AMOUNT 3.50, which several tests start
    // from.
    temp_.write("customer.dbf", KoralTableBytes(customerFields, {{"AB", "CA", "  3.50", "y", "20240229"},
                                                                  {"Bob", "NY", " 12.00", "N", "        "},
                                                                  {"Cy", "CA", "  0.25", "?", "19991231"}}));
    temp_.write("empty.dbf", KoralTableBytes(customerFields, {}));
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
  }
  // Undone in the reverse order of SetUp: the layer stops, given back the services pointer that
  // starting it returned, while the value runtime it works with is still there.
  void TearDown() override {
    StopTestDatabaseLayer(previous_);
    ValueRuntimeTest::TearDown();
  }

  // Opens a table by its bare name in area 0 and gives that area's driver. The -1 stands where
  // another test passes an interned alias. The checks are EXPECT because ASSERT cannot be used in
  // a function that returns a value, so after a failed open the test still runs on.
  CMerlaDriver &Open(const std::string &name) {
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName(name, request, kKoralFileType, 0, kChooseTableTitle));
    EXPECT_EQ(OpenTableInArea(request, 0, 0, -1, false), 0);
    return GetAreaTableDriver(0);
  }
  // The result is dereferenced at once, so the name must be one of the open table's fields.
  static const CVar &Field(CMerlaDriver &driver, const char *name) { return *driver.FindFieldReference(name); }
  // Reads the file's bytes from disk, past the driver and its record buffer, so a value found here
  // has really been written. Binary mode keeps the bytes as they are.
  std::string Stored(const std::string &file) {
    std::ifstream in(temp_.path() + "/" + file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  TempDir temp_;
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(TableFieldsTest, MovesFollowTheXbasePositionRules) {
  CMerlaDriver &table = Open("customer");
  EXPECT_EQ(table.GetRecordNumber(), 1u) << "an open stands on the first record";
  EXPECT_FALSE(table.IsBof());
  // Five records on from record 1 of three runs off the end, which is reported as the end of the
  // cursor rather than as an error.
  EXPECT_EQ(table.SkipRecords(5, true), kEngEndOfCursor);
  EXPECT_TRUE(table.IsEof());
  EXPECT_EQ(table.GetRecordNumber(), 4u) << "past the end: the count plus one";

  EXPECT_EQ(table.GoToRecord(2, true), 0);
  EXPECT_EQ(table.GetRecordNumber(), 2u);
  // From record 2 this would lead before the first record. The move stops on record 1 and sets
  // BOF, so BOF and a readable current record hold together, unlike at the end.
  table.SkipRecords(-5, true);
  EXPECT_TRUE(table.IsBof());
  EXPECT_FALSE(table.IsEof());
  EXPECT_EQ(table.GetRecordNumber(), 1u);
  char name[16];
  EXPECT_EQ(table.GetText(Field(table, "NAME"), name, 0, 10), 2) << "BOF stands on the first record";

  EXPECT_EQ(table.GoBottom(true), 0);
  EXPECT_EQ(table.GetRecordNumber(), 3u);
  // The first step past the last record only reports the end. It is the next one, begun while
  // already at the end, that raises error 4.
  EXPECT_EQ(table.SkipNext(true), kEngEndOfCursor);
  EXPECT_TRUE(table.IsEof());
  EXPECT_EQ(RaisedError([&] { table.SkipNext(true); }), 4) << "a skip at the end is an error";

  // Record 9 of three does not exist, and going there answers -1, not the end-of-cursor result a
  // skip gives. GoTop then brings the driver back to a real record.
  EXPECT_EQ(table.GoToRecord(9, true), -1);
  EXPECT_EQ(table.GoTop(true), 0);
  EXPECT_EQ(table.GetRecordNumber(), 1u);
  EXPECT_EQ(table.GetRecordCount(), 3u);
}

// With no records, both end flags hold at once, and the record number still follows the rule of
// the count plus one: 0 + 1 = 1. Field reads give blanks instead of failing.
TEST_F(TableFieldsTest, AnEmptyTableIsAtBothEnds) {
  CMerlaDriver &table = Open("empty");
  EXPECT_EQ(table.GoBottom(true), kEngEndOfCursor);
  EXPECT_TRUE(table.IsEof());
  EXPECT_EQ(table.GetRecordCount(), 0u);
  EXPECT_TRUE(table.IsBof());
  EXPECT_EQ(table.GetRecordNumber(), 1u);
  char text[16];
  EXPECT_EQ(table.GetText(Field(table, "NAME"), text, 0, 10), 0);
  EXPECT_TRUE(table.IsBlank(Field(table, "NAME")));
}

TEST_F(TableFieldsTest, ReadsGiveTheRecordsValuesAndBlanksAtTheEnd) {
  CMerlaDriver &table = Open("customer");
  const CVar &name = Field(table, "NAME");
  const CVar &paid = Field(table, "PAID");
  const CVar &since = Field(table, "SINCE");
  char text[16];
  EXPECT_EQ(table.GetText(name, text, 0, 10), 2);
  EXPECT_STREQ(text, "AB") << "trailing blanks are not part of the text";
  EXPECT_EQ(table.GetNumber(Field(table, "AMOUNT")), 3.5L);
  // The fraction is dropped, not rounded: 3.50 gives 3, where rounding would give 4.
  EXPECT_EQ(table.GetInteger(Field(table, "AMOUNT")), 3);
  EXPECT_EQ(table.GetLogical(paid), 1) << "y is true";
  EXPECT_EQ(table.GetDate(since), DayNumberFromParts(2024, 2, 29, false));
  // The last argument picks the part of the date: 4 gives the month and 0 the year, so 29 February
  // 2024 answers 2 and 2024.
  EXPECT_EQ(table.GetDatePart(since, 4), 2);
  EXPECT_EQ(table.GetDatePart(since, 0), 2024);

  table.SkipNext(false);
  EXPECT_EQ(table.GetLogical(paid), 0) << "N is false";
  // Eight blanks in the record read as the blank day, and the field also counts as blank, so a
  // caller can tell a missing date from a real one.
  EXPECT_EQ(table.GetDate(since), kBlankDay);
  EXPECT_TRUE(table.IsBlank(since));
  table.SkipNext(false);
  EXPECT_EQ(table.GetLogical(paid), 0) << "? is false";

  // From record 3 this reaches the end, where the same references stay usable but read as empty:
  // no text, zero and the blank day, rather than what record 3 held.
  table.SkipNext(false);
  ASSERT_TRUE(table.IsEof());
  // The length 0 matters here, since the buffer still held "AB" from the first read of this test.
  EXPECT_EQ(table.GetText(name, text, 0, 10), 0);
  EXPECT_EQ(table.GetNumber(Field(table, "AMOUNT")), 0);
  EXPECT_EQ(table.GetDate(since), kBlankDay);
  EXPECT_TRUE(table.IsBlank(name));
}

TEST_F(TableFieldsTest, CompareTextFollowsTheExactSetting) {
  CMerlaDriver &table = Open("customer");
  CVar abc, ab, empty;
  // A cell must be initialised before a value is set in it, and the strings set here are released
  // at the end of the test.
  CVar::Init(abc), CVar::Init(ab), CVar::Init(empty);
  CVar::SetCString(abc, "ABC");
  CVar::SetCString(ab, "AB");
  CVar::SetCString(empty, "");
  EXPECT_EQ(table.CompareText(false, abc, empty), 0) << "an empty right side matches anything";
  EXPECT_NE(table.CompareText(false, abc, ab), 0);
  EXPECT_EQ(table.CompareText(true, Field(table, "NAME"), ab), 0) << "the field's padding does not count";
  // The field holds "AB" and padding. As "AB" is the beginning of "ABC" and shorter, it sorts
  // before it, hence -1.
  EXPECT_EQ(table.CompareText(true, Field(table, "NAME"), abc), -1);
  for (CVar *cell : {&abc, &ab, &empty}) CVar::Release(*cell);
}

// One store and what it should leave behind. The value is a function rather than a cell, so that
// each cell is built only when its case runs and can be released right after it.
struct StoreCase {
  const char *field;
  CVar (*value)();
  uint16_t result;
  const char *stored;  // the field's bytes afterwards
};

// Gives a cell that the caller must release.
CVar Float(long double x) {
  CVar cell;
  CVar::Init(cell);
  CVar::SetFloat(cell, x);
  return cell;
}
CVar Text(const char *text) {
  CVar cell;
  CVar::Init(cell);
  CVar::SetCString(cell, text);
  return cell;
}

// The cases run in turn on one record, so a refused store is expected to leave the bytes of the
// case before it: "  3.50" after the type mismatch, " 12346" after the overflow.
TEST_F(TableFieldsTest, StoresIntoKoralFieldsKeepTheFieldsLayout) {
  // AMOUNT gives up decimals before it gives up the number. 12345.6 with two decimals would be
  // "12345.60", eight characters for a width of six, so it is stored as " 12346"; 1234567 needs
  // seven digits even without decimals and overflows. Text is different: it is cut at the width,
  // so ten characters of "Christopher Robin" remain.
  const StoreCase cases[] = {
      {"AMOUNT", [] { return Float(3.5L); }, 0, "  3.50"},
      {"AMOUNT", [] { return Text("1"); }, kStoreTypeMismatch, "  3.50"},
      {"AMOUNT", [] { return Float(-12.345L); }, 0, "-12.35"},
      {"AMOUNT", [] { return Float(12345.6L); }, 0, " 12346"},
      {"AMOUNT", [] { return Float(1234567.0L); }, kStoreNumericOverflow, " 12346"},
      {"NAME", [] { return Text("Christopher Robin"); }, 0, "Christophe"},
      {"NAME", [] { return Text("Al"); }, 0, "Al        "},
      {"PAID", [] { CVar c; CVar::Init(c); CVar::SetLogical(c, 0); return c; }, 0, "F"},
      {"SINCE", [] { CVar c; CVar::Init(c); CVar::SetDate(c, DayNumberFromParts(2001, 9, 9, false)); return c; }, 0,
       "20010909"},
      {"SINCE", [] { CVar c; CVar::Init(c); CVar::SetBlank(c, TAG_BLANK_DATE, 0); return c; }, 0, "        "},
  };
  CMerlaDriver &table = Open("customer");
  // Whatever the decimal point shown, a Koral number is stored with ".".
  GetRuntimeSettings().decimalPoint = ',';
  for (const StoreCase &c : cases) {
    const CVar &reference = Field(table, c.field);
    CVar value = c.value();
    uint8_t *record = table.RecordBuffer();
    EXPECT_EQ(table.StoreFieldValue(record, reference, value, false), c.result) << c.field << " " << c.stored;
    // The reference carries the field's offset in the record, which lets the test look at the raw
    // bytes instead of trusting the driver's own reads.
    const FieldRefParts parts = ReadFieldRef(reference);
    // Only as many bytes as the expected text has are compared, so each expected text spells out
    // its field's full width, blanks included.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(record) + parts.offset, std::strlen(c.stored)), c.stored) << c.field;
    CVar::Release(value);
  }
  GetRuntimeSettings().decimalPoint = '.';
}

// An owner whose fields are engine-typed, for the bounds checked before any
// value reaches the engine.
class CTypedOwner : public CXenoField {
 public:
  void SyncRecord() override {}
  bool IsDirectBuffer() override { return false; }
  bool UsesNegatedFieldNumbers() override { return false; }
  bool AtPhantomRecord() override { return false; }
  uint8_t *RecordBuffer() override { return record; }
  // The tests depend on this null cursor: a value that gets past the owner's own checks meets an
  // engine call that fails, which gives a result other than the range error.
  ENGHandle EngineCursor() override { return 0; }
  // Both conversions copy the bytes unchanged, so the character set plays no part in what these
  // tests see.
  void ToTableChars(const char *s, char *d, int32_t n) override { std::memmove(d, s, n); }
  void FromTableChars(const char *s, char *d, int32_t n) override { std::memmove(d, s, n); }
  bool NeedsCharConversion() override { return false; }
  uint16_t OwnerSlot() override { return 0; }
  const EngineFieldDescriptor *FieldDescriptor(uint16_t) override { return nullptr; }
  uint16_t WriteBlobValue(const CVar &, const CVar &) override { return 0; }
  int32_t ReadBlob(uint16_t, uint32_t, uint32_t, char *, bool) override { return 0; }
  uint16_t GetBlobSize(const CVar &, uint32_t &) override { return 0; }
  bool IsBlobOpen(const CVar &) override { return false; }
  // Zeroed storage handed out as the record buffer. It is larger than any field the tests
  // describe, the widest being eight bytes.
  uint8_t record[64] = {};
};

// The values sit on either side of each bound. Tag 5 takes -32768 to 32767 and tag 12 takes 0 to
// 65535; tag 6 stops at 2147483647 and tag 13 at 4294967295, and neither 12 nor 13 takes -1.
TEST_F(TableFieldsTest, IntegerStoresOutOfTheFieldsRangeAreRefused) {
  struct Case {
    uint8_t tag;
    long double value;
    bool inRange;
  } cases[] = {
      {5, 32767, true},  {5, 32768, false}, {5, -32768, true}, {5, -32769, false}, {12, 65535, true},
      {12, 65536, false}, {12, -1, false},  {6, 2147483647.0L, true}, {6, 2147483648.0L, false},
      {13, 4294967295.0L, true}, {13, -1, false},
  };
  CTypedOwner owner;
  for (const Case &c : cases) {
    CVar reference, value = Float(c.value);
    CVar::Init(reference);
    CVar::SetFieldRef(reference, c.tag, 0, 6, 0);
    const uint16_t result = owner.StoreFieldValue(owner.record, reference, value, false);
    // In range the value goes on to the engine (which refuses the owner's
    // null cursor); out of range nothing reaches it.
    if (c.inRange)
      EXPECT_NE(result, kStoreOutOfRange) << int(c.tag) << " " << double(c.value);
    else
      EXPECT_EQ(result, kStoreOutOfRange) << int(c.tag) << " " << double(c.value);
  }
  // The value 1 would fit any number field, so the refusal comes from the field's type alone.
  for (uint8_t tag : {16, 17, 20, 27}) {
    CVar reference, value = Float(1);
    CVar::Init(reference);
    CVar::SetFieldRef(reference, tag, 0, 6, 0);
    EXPECT_EQ(owner.StoreFieldValue(owner.record, reference, value, false), kStoreWrongFieldType) << int(tag);
  }
}

// A caller that ignores the failure must not take leftovers for data, so a failed read fills the
// result and also marks the reference blank. Text becomes blanks of the asked length, a number 0
// and a date the blank day.
TEST_F(TableFieldsTest, AFailedReadGivesBlanksMarkedBlankNeverOldBytes) {
  CTypedOwner owner;  // its null cursor makes every engine read fail
  CVar text, number;
  CVar::Init(text), CVar::Init(number);
  CVar::SetFieldRef(text, 1, 0, 6, 0);
  CVar::SetFieldRef(number, 7, 0, 8, 2);
  char buffer[8];
  // Seven letters and the terminator fill the buffer. After the read, six blanks and a new
  // terminator must stand there; had the terminator not been written, the second "!" would still
  // show at index 6.
  std::memcpy(buffer, "stale!!", 8);
  // The length is 6, the blanks written, unlike the 0 that a read at the end of a Koral table
  // gives.
  EXPECT_EQ(owner.GetText(text, buffer, 0, 6), 6);
  EXPECT_STREQ(buffer, "      ");
  EXPECT_TRUE(CVar::FieldIsBlank(text));
  EXPECT_EQ(owner.GetNumber(number), 0);
  EXPECT_TRUE(CVar::FieldIsBlank(number));
  EXPECT_EQ(owner.GetDate(number), kBlankDay);
}

// The raw text is the stored form and ignores the settings; the display text follows them. With a
// comma as the decimal point, AMOUNT is "  3.50" raw and "  3,50" displayed.
TEST_F(TableFieldsTest, FieldsRenderAsRawAndDisplayText) {
  CMerlaDriver &table = Open("customer");
  GetRuntimeSettings().decimalPoint = ',';
  GetRuntimeSettings().dateFormat = 9;
  // The expected date is made by the same formatter under the same settings, so the test does not
  // spell out the date format. The string must outlive the cases, which keep only a pointer into
  // it.
  const std::string shownDate = FormatDate(DayNumberFromParts(2024, 2, 29, false));
  struct Case {
    const char *field, *raw, *display;
  } onFirst[] = {
      {"NAME", "AB        ", "AB        "},
      {"AMOUNT", "  3.50", "  3,50"},
      {"PAID", "T", ".T."},
      {"SINCE", "20240229", shownDate.c_str()},
  };
  for (const Case &c : onFirst) {
    EXPECT_EQ(table.GetFieldRawText(Field(table, c.field)), c.raw) << c.field;
    EXPECT_EQ(table.GetFieldDisplayText(Field(table, c.field)), c.display) << c.field;
  }
  table.GoBottom(false);
  table.SkipNext(false);
  ASSERT_TRUE(table.IsEof());
  // At the end a field still renders at its full width, though the text read there has length 0. A
  // logical has no blank form here and shows as false, raw and displayed.
  EXPECT_EQ(table.GetFieldRawText(Field(table, "NAME")), std::string(10, ' '));
  EXPECT_EQ(table.GetFieldRawText(Field(table, "PAID")), "F");
  EXPECT_EQ(table.GetFieldDisplayText(Field(table, "PAID")), ".F.");
  EXPECT_EQ(table.GetFieldRawText(Field(table, "SINCE")), std::string(8, ' '));
  GetRuntimeSettings().decimalPoint = '.';

  const char *letters[][2] = {{"NAME", "C"}, {"AMOUNT", "N"}, {"PAID", "L"}, {"SINCE", "D"}};
  for (const auto &l : letters) EXPECT_EQ(std::string(1, table.GetFieldTypeLetter(Field(table, l[0]))), l[1]);
}

TEST_F(TableFieldsTest, AnAssignedValueIsWrittenWhenTheDriverMoves) {
  CMerlaDriver &table = Open("customer");
  CVar value = Float(99.5L);
  // The assignment changes only the record in memory and marks it modified. The move below is what
  // writes it and clears the mark.
  table.AssignField(Field(table, "AMOUNT"), value);
  EXPECT_TRUE(table.IsModified());
  table.SkipNext(true);
  EXPECT_FALSE(table.IsModified());
  // 99.5 is laid out in six characters with two decimals, as " 99.50", a run of bytes that none of
  // the three original records contains.
  EXPECT_NE(Stored("customer.dbf").find(" 99.50"), std::string::npos);
  CVar::Release(value);
}

// The checked form answers 1 for a refusal and leaves the cause in the error word, where the plain
// store returns the cause itself. The text beside it names the field's type for a mismatch and the
// field itself for an overflow.
TEST_F(TableFieldsTest, ACheckedAssignmentReportsWhatAnAssignmentWouldRaise) {
  CMerlaDriver &table = Open("customer");
  const struct {
    const char *field;
    CVar (*value)();
    uint16_t result;
    uint16_t error;
    std::string text;  // of the error word
  } refusals[] = {
      {"AMOUNT", [] { return Text("1"); }, 1, kStoreTypeMismatch, GetValueTypeName(Field(table, "AMOUNT"), false)},
      {"AMOUNT", [] { return Float(1234567.0L); }, 1, kStoreNumericOverflow, "AMOUNT"},
  };
  for (const auto &c : refusals) {
    // Cleared before each case, so an error left by the previous one cannot pass for this one's.
    SetErrorWord(0);
    CVar value = c.value();
    EXPECT_EQ(table.AssignFieldChecked(Field(table, c.field), value), c.result) << c.error;
    EXPECT_EQ(GetErrorWord(), c.error);
    EXPECT_EQ(GetErrorText(), c.text);
    EXPECT_EQ(PendingRuntimeError().number, 0) << "nothing is left for the next engine call to raise";
    EXPECT_FALSE(table.IsModified()) << "a refused value leaves the record unchanged";
    EXPECT_FALSE(table.HasPendingChanges());
    CVar::Release(value);
  }
  // Two refusals later, the field still has the value the record was opened with.
  EXPECT_EQ(table.GetFieldRawText(Field(table, "AMOUNT")), "  3.50");

  CVar value = Float(7.25L);
  EXPECT_EQ(table.AssignFieldChecked(Field(table, "AMOUNT"), value), 0);
  EXPECT_TRUE(table.HasPendingChanges());
  table.SkipNext(false);
  EXPECT_FALSE(table.HasPendingChanges()) << "leaving the record wrote it";
  EXPECT_NE(Stored("customer.dbf").find("  7.25"), std::string::npos);
  CVar::Release(value);
}

TEST_F(TableFieldsTest, ABlankedFieldIsWrittenBlank) {
  CMerlaDriver &table = Open("customer");
  // One field each of character, number and date type. A blanked number is stored as spaces, not
  // as a zero, so it can later be told from 0.
  for (const char *field : {"STATE", "AMOUNT", "SINCE"}) EXPECT_EQ(table.BlankField(Field(table, field), true), 0);
  EXPECT_TRUE(table.IsModified());
  EXPECT_TRUE(table.IsBlank(Field(table, "AMOUNT")));
  // Going to the last record and back writes record 1 and reads it again, so the checks below see
  // the stored record and not the edited buffer.
  table.GoBottom(false);
  table.GoTop(false);
  EXPECT_EQ(table.GetFieldRawText(Field(table, "NAME")), "AB        ") << "the other fields keep their values";
  for (const char *field : {"STATE", "AMOUNT", "SINCE"})
    EXPECT_EQ(table.GetFieldRawText(Field(table, field)).find_first_not_of(' '), std::string::npos) << field;

  table.GoBottom(false);
  table.SkipNext(false);
  ASSERT_TRUE(table.IsEof());
  EXPECT_EQ(table.BlankField(Field(table, "NAME"), true), 0) << "nothing to blank at the end";
  EXPECT_FALSE(table.IsModified());

  // Area 0 is freed first so that the same table can be opened there read-only. The driver must
  // then be fetched again for the new open.
  table.CloseTable();
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("customer", request, kKoralFileType, 0, kChooseTableTitle));
  ASSERT_EQ(OpenTableInArea(request, 0, kOpenReadOnly, -1, false), 0);
  CMerlaDriver &readOnly = GetAreaTableDriver(0);
  // On a read-only table, blanking a field of a real record raises error 287, while at the end it
  // quietly answers 0.
  EXPECT_EQ(RaisedError([&] { readOnly.BlankField(Field(readOnly, "NAME"), true); }), 287);
}

TEST_F(TableFieldsTest, ListingColumnsFitTheirNamesAndValues) {
  // QUANTITY and CODE have names longer than their values, N a value wider than its name. The
  // column takes the larger of the two: "7" is set in eight places for QUANTITY, and the heading
  // "N" in five.
  temp_.write("stock.dbf", KoralTableBytes({{"QUANTITY", 'N', 3, 0}, {"CODE", 'C', 2, 0}, {"N", 'N', 5, 0},
                                            {"DUE", 'D', 8, 0}},
                                           {{"  7", "AB", "   42", "20240229"}}));
  CMerlaDriver &table = Open("stock");
  GetRuntimeSettings().dateFormat = 9;
  const std::string due = FormatDate(DayNumberFromParts(2024, 2, 29, false));
  const struct {
    const char *field, *column, *heading;
  } cases[] = {
      // Numbers are right-justified, the rest padded; a narrow column
      // widens to its name.
      {"QUANTITY", "       7", "QUANTITY"},
      {"CODE", "AB  ", "CODE"},
      {"N", "   42", "    N"},
  };
  std::string text;
  for (const auto &c : cases) {
    EXPECT_TRUE(table.GetFieldColumnText(Field(table, c.field), text));
    EXPECT_EQ(text, c.column) << c.field;
    EXPECT_TRUE(table.GetFieldHeadingText(Field(table, c.field), text));
    EXPECT_EQ(text, c.heading) << c.field;
  }
  // A date column leaves room for the century when it is shown.
  const bool century = GetRuntimeSettings().century;
  GetRuntimeSettings().century = true;
  // With the century shown, the heading is padded to 10 characters, the width of a date with a
  // four-digit year; without it, to 8.
  table.GetFieldHeadingText(Field(table, "DUE"), text);
  EXPECT_EQ(text, "DUE       ");
  table.GetFieldColumnText(Field(table, "DUE"), text);
  EXPECT_EQ(text, due);
  GetRuntimeSettings().century = false;
  table.GetFieldHeadingText(Field(table, "DUE"), text);
  EXPECT_EQ(text, "DUE     ");
  // The setting goes back to what it was before this test, which is not assumed to be either
  // value.
  GetRuntimeSettings().century = century;
}

// Another process's lock on record 1, taken as the engine's lock families
// take theirs: a write lock on the record's byte far above the data.
class CForeignRecordLock {
 public:
  // The file is opened for writing because a write lock needs a writable descriptor. F_SETLK does
  // not wait: if the byte is already held, the call fails at once and m_locked stays false. For
  // record 1 the locked byte is at 0x40000001.
  CForeignRecordLock(const std::string &path, uint32_t record) : m_fd(open(path.c_str(), O_RDWR)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000 + static_cast<off_t>(record);
    lock.l_len = 1;
    m_locked = m_fd >= 0 && fcntl(m_fd, F_SETLK, &lock) == 0;
  }
  // Closing the descriptor also drops the lock, so no separate unlock is needed.
  ~CForeignRecordLock() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Locked() const { return m_locked; }

 private:
  int m_fd;
  bool m_locked = false;
};

TEST_F(TableFieldsTest, ALockedRecordIsTriedAsOftenAsTheRetrySettingSays) {
  CMerlaDriver &table = Open("customer");
  CForeignRecordLock foreign(temp_.path() + "/customer.dbf", 1);
  // Without this lock in place, the attempts counted below would mean nothing.
  ASSERT_TRUE(foreign.Locked());
  const struct {
    int32_t retries;
    uint32_t attempts;
  } cases[] = {{3, 4}, {0, 1}, {-1, 1}};
  // The setting counts the tries after the first one, so 3 gives four attempts and 0 gives one. A
  // negative setting counts as no retries.
  for (const auto &c : cases) {
    GetRuntimeSettings().lockRetry = c.retries;
    // The driver's counter runs on from call to call, so each case is measured as a difference.
    const uint32_t before = table.LockAttempts();
    EXPECT_EQ(table.LockRecord(false), kEngRecordLocked) << c.retries;
    EXPECT_EQ(table.LockAttempts() - before, c.attempts) << c.retries;
  }
  // With no retries, the assignment below is refused after a single attempt.
  GetRuntimeSettings().lockRetry = 0;
  CVar value = Float(1);
  EXPECT_EQ(RaisedError([&] { table.AssignField(Field(table, "AMOUNT"), value); }), 109)
      << "an edit of a record another user holds is refused";
  EXPECT_FALSE(table.IsModified());
  // The foreign lock covers one byte, that of record 1, so record 2 can still be locked.
  table.SkipNext(false);
  EXPECT_EQ(table.LockRecord(false), 0) << "other records stay free";
  CVar::Release(value);
}

}  // namespace

namespace {

class FieldConversionsTest : public TableFieldsTest {
 protected:
  void SetUp() override {
    TableFieldsTest::SetUp();
    // Two records that differ in being filled: the first has a title and will be given a memo, the
    // second is empty in both fields and serves the blank cases.
    temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}, {"", ""}}, 0x83));
    // The memo file needs its 512-byte header before the driver can add a memo to it.
    std::string header(512, '\0');
    header[0] = 1;  // the next free block
    temp_.write("notes.dbt", header);
  }
  void TearDown() override {
    // The mode is a global that the length test changes, so it is reset here even when a test
    // stops early.
    MemoLengthMode = 0;
    TableFieldsTest::TearDown();
  }
};

// A field's length as the text built-ins count it: a character field its
// characters (a native character field its width), a memo its size; while
// keys are built a character field counts its width and a memo is refused
// or counts 254.
TEST_F(FieldConversionsTest, FieldLengthsFollowTheMemoLengthMode) {
  CMerlaDriver &table = Open("notes");
  const CVar &title = Field(table, "TITLE");
  const CVar &body = Field(table, "BODY");
  CVar text;
  CVar::Init(text);
  CVar::SetCString(text, "a memo of 21 letters.");
  table.AssignField(body, text);
  CVar::Release(text);
  // The character type other drivers give their fields (a Koral table's
  // have the native type): the same field read through that type counts
  // what the read gives (the engine pads a Koral text), 0 when blank.
  CVar typed = title;
  typed.tag = TAG_FIELD_CHAR;
  const struct {
    int32_t record;
    int32_t mode;
    const CVar *field;
    int32_t length;  // -1: error 32
    int32_t nullSeen;
  } cases[] = {
      {1, 0, &typed, 8, 0}, {2, 2, &typed, 8, 0}, {2, 0, &typed, 0, 1}, {2, 0, &title, 8, 0},
      {1, 0, &body, 21, 0}, {1, 1, &body, -1, 0}, {1, 2, &body, 254, 0},  {2, 0, &body, 0, 1},
  };
  for (const auto &c : cases) {
    table.GoToRecord(static_cast<uint32_t>(c.record), true);
    MemoLengthMode = c.mode;
    // Reset for each case, because the flag stays set once something has set it.
    NullSeen = 0;
    const std::string what = std::to_string(c.record) + "/" + std::to_string(c.mode) + "/" +
                             (c.field == &title ? "title" : c.field == &typed ? "typed title" : "body");
    if (c.length < 0) {
      EXPECT_EQ(RaisedError([&] { ValueLength(*c.field); }), 32) << what;
    } else {
      EXPECT_EQ(ValueLength(*c.field), c.length) << what;
    }
    EXPECT_EQ(NullSeen, c.nullSeen) << what;
  }
}

// A name looked up in a work area: the field's reference, its value, or
// error 25 naming it where that area's table has no such field.
// A field's name as listings and messages show it, and the memo-only
// operations' refusal of every other kind of field by its own error.
TEST_F(FieldConversionsTest, FieldNamesAreQualifiedAndOnlyTextMemosPassAsMemos) {
  temp_.write("kinds.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}, {"PIC", 'B', 10, 0},
                                            {"OBJ", 'G', 10, 0}}, {}, 0x83));
  // One character is replaced by one other, so the header keeps its 512 bytes and only its first
  // byte becomes 1.
  temp_.write("kinds.dbt", std::string(512, '\0').replace(0, 1, 1, '\1'));
  TableRequest request;
  ASSERT_TRUE(ParseTableOpenName("kinds", request, kKoralFileType, 0, kChooseTableTitle));
  // The alias contains a space on purpose: it is no identifier, so it shows when the quoted form
  // of a name puts colons around it.
  ASSERT_EQ(OpenTableInArea(request, 0, 0, InternCString("MY KINDS"), false), 0);
  CMerlaDriver &table = GetAreaTableDriver(0);
  const CVar title = Field(table, "TITLE");  // a reference owns nothing: it outlives the close
  EXPECT_EQ(GetFieldRefAlias(title), "MY KINDS");
  EXPECT_EQ(FormatFieldRefName(title, false, false), "TITLE");
  EXPECT_EQ(FormatFieldRefName(title, true, false), "MY KINDS->TITLE");
  EXPECT_EQ(FormatFieldRefName(title, true, true), ":MY KINDS:->TITLE") << "only a name that is no identifier is quoted";
  struct Case {
    const char *field;
    int error;
  };
  // An error of 0 means that nothing was raised, as for the text memo BODY. The other three kinds
  // each have their own number, and the error text is the field's name.
  for (const Case &c : {Case{"BODY", 0}, Case{"PIC", 310}, Case{"OBJ", 311}, Case{"TITLE", 248}}) {
    EXPECT_EQ(RaisedError([&] { RequireMemoField(Field(table, c.field)); }), c.error) << c.field;
    if (c.error) {
      EXPECT_EQ(GetErrorText(), c.field);
    }
  }
  CloseWorkArea(0);
  // The reference finds its alias through the driver's slot, so after the close it gives an empty
  // text rather than the old name.
  EXPECT_EQ(GetFieldRefAlias(title), "") << "the slot holds no driver any more";
}

TEST_F(FieldConversionsTest, AFieldIsFoundByItsNameInAWorkArea) {
  CMerlaDriver &table = Open("notes");
  const int16_t title = InternNameCopy("TITLE");
  const int16_t missing = InternNameCopy("NOSUCH");
  // Names are passed as interned numbers, and the second argument is the area counted from zero:
  // area 0 holds the notes table and area 1 is empty.
  const CVar reference = FindFieldByName(title, 0);
  EXPECT_EQ(reference.tag, Field(table, "TITLE").tag);
  EXPECT_EQ(CVar::FieldWidth(reference), 8);
  CVar value;
  CVar::Init(value);
  FieldValueByName(title, 0, value);
  EXPECT_EQ(ValueToText(value), "first");
  CVar::Release(value);
  EXPECT_EQ(RaisedError([&] { FindFieldByName(missing, 0); }), 25);
  EXPECT_EQ(GetErrorText(), "NOSUCH");
  EXPECT_EQ(RaisedError([&] { FindFieldByName(title, 1); }), 25) << "an area with no table has no field";
}

}  // namespace

namespace {

// A memo read through its display window over the notes table's BODY field.
class MemoStringTest : public FieldConversionsTest {
 protected:
  // The memo of the record, written as the driver leaves the record.
  void WriteMemo(CMerlaDriver &table, uint32_t record, const std::string &text) {
    // The skip at the end is what writes the memo, and it leaves the driver on the following
    // record, or at the end after the last one. A caller must go back to the record before reading
    // it.
    table.GoToRecord(record, true);
    CVar value;
    CVar::Init(value);
    CVar::SetString(value, text.data(), static_cast<int32_t>(text.size()));
    table.AssignField(Field(table, "BODY"), value);
    CVar::Release(value);
    table.SkipNext(true);
  }
};

// Ranges inside the window, across its end, before its start and wider than
// it: each gives the memo's own bytes, then zeros past its end.
TEST_F(MemoStringTest, RangesGiveTheMemosBytesThenZeros) {
  CMerlaDriver &table = Open("notes");
  std::string longMemo(10000, ' ');
  // The letters repeat every 26 bytes, starting a, h, o, v, c. As 4096 is not a multiple of 26,
  // bytes taken from a place 4096 too early or too late would differ from the expected ones.
  for (size_t i = 0; i < longMemo.size(); ++i) longMemo[i] = static_cast<char>('a' + i * 7 % 26);
  WriteMemo(table, 1, "0123456789");
  WriteMemo(table, 2, longMemo);
  // The ranges jump forwards and backwards so that the window has to move. In the 10000-byte memo,
  // 20 bytes from 9990 are ten letters and ten zeros, and 5 bytes from 12000 are all zeros.
  const struct {
    uint32_t record;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // in turn on one window
  } cases[] = {
      {1, {{0, 32000}, {3, 4}}},
      {2, {{0, 10}, {4090, 10}, {100, 20}, {5000, 4096}, {9990, 20}, {12000, 5}, {0, 10000}, {9999, 1}}},
  };
  for (const auto &c : cases) {
    table.GoToRecord(c.record, true);
    const std::string memo = c.record == 1 ? "0123456789" : longMemo;
    // One window serves all the ranges of a case, so each read starts from the state the previous
    // one left.
    CMemoString window(Field(table, "BODY"), "", "");
    for (const auto &[offset, n] : c.ranges) {
      // substr throws when the offset lies past the end, so that case is given as an empty text.
      // The resize then adds the zeros that the window should give.
      std::string expected = offset < memo.size() ? memo.substr(offset, n) : "";
      expected.resize(n, '\0');
      // The length is passed explicitly, since the zeros past the memo's end would otherwise cut
      // the comparison short.
      EXPECT_EQ(std::string(window.GetRange(offset, n), n), expected)
          << "record " << c.record << ", " << n << " from " << offset;
    }
  }
}

// The template merges with the function codes at each load, and "!" among
// the codes upper-cases what was read.
TEST_F(MemoStringTest, TheTemplateAndTheCodesApplyToWhatIsRead) {
  CMerlaDriver &table = Open("notes");
  // With "R", the dash is added between the digits: "555-1234". Without it, the dash takes the
  // place of the fourth character, so the 1 is lost and "555-234" remains. The template also
  // limits the length: three X keep only "abc" of "abcdef".
  const struct {
    const char *memo, *pictureTemplate, *codes, *shown;
  } cases[] = {
      {"Memo text", "", "!", "MEMO TEXT"},
      {"5551234", "999-9999", "R", "555-1234"},
      {"5551234", "999-9999", "", "555-234"},
      {"abcdef", "XXX", "!", "ABC"},
      {"Memo text", "", "", "Memo text"},
  };
  for (const auto &c : cases) {
    WriteMemo(table, 1, c.memo);
    // Writing the memo left the driver on record 2, so it must return before the window is opened.
    table.GoToRecord(1, true);
    CMemoString window(Field(table, "BODY"), c.pictureTemplate, c.codes);
    // Twenty bytes are asked for and fewer are shown; the comparison as a string ends at the first
    // of the zeros that follow.
    EXPECT_STREQ(window.GetRange(0, 20), c.shown) << c.memo << " under " << c.pictureTemplate << " @" << c.codes;
  }
}

// The window holds the field's data open for its life and lets it go at its
// end; at the end of the table there is nothing to read.
TEST_F(MemoStringTest, TheWindowReleasesTheFieldsData) {
  CMerlaDriver &table = Open("notes");
  WriteMemo(table, 1, "kept open");
  table.GoToRecord(1, true);
  const CVar &body = Field(table, "BODY");
  {
    // The inner block ends the window's life before the check that the field's data is closed
    // again.
    CMemoString window(body, "", "");
    EXPECT_TRUE(table.IsBlobOpen(body));
    EXPECT_STREQ(window.GetRange(0, 9), "kept open");
  }
  EXPECT_FALSE(table.IsBlobOpen(body));

  table.GoBottom(true);
  table.SkipNext(true);
  ASSERT_TRUE(table.IsEof());
  // A window can be made at the end of the table too; it then gives zeros for whatever range is
  // asked.
  CMemoString atEnd(body, "", "");
  EXPECT_EQ(std::string(atEnd.GetRange(0, 4), 4), std::string(4, '\0'));
}

}  // namespace

namespace {

using WorkAreaArgumentTest = TableFieldsTest;

// Every form of an area argument, with the customer table in area A.
TEST_F(WorkAreaArgumentTest, EachFormDesignatesItsArea) {
  CMerlaDriver &table = Open("customer");
  // With no flags, the answer is the driver's slot and not the area, so the expected value is
  // taken from the table that was just opened.
  const int32_t slot = static_cast<int32_t>(table.GetDriverSlot());
  // Areas are named from 1 but answered from 0: "b", "_2" and the number 2 all give 1. Blanks
  // around a name are ignored. An unknown name raises 178, a number outside the areas 157, and an
  // area without a table 34 when a slot was asked for, with the area counted from 1 in the text.
  // With kAreaNoRaise the answer is just -1.
  struct Case {
    const char *text;  // null: the number
    int32_t number;
    uint32_t flags;
    int32_t result;  // -1 with an error below, or the answer
    int error;
    const char *errorText;
  } cases[] = {
      {"b", 0, kAreaNumber, 1, 0, ""},
      {"3", 0, kAreaNumber, 2, 0, ""},
      {"SQL_4", 0, kAreaNumber, 3, 0, ""},
      {"sql_4", 0, kAreaNumber, 3, 0, ""},
      {"_2", 0, kAreaNumber, 1, 0, ""},
      {"  customer  ", 0, kAreaNumber, 0, 0, ""},
      {" c ", 0, kAreaNumber, 2, 0, ""},
      {"customer", 0, 0, slot, 0, ""},
      {"a", 0, 0, slot, 0, ""},
      {nullptr, 2, kAreaNumber, 1, 0, ""},
      {"k", 0, kAreaNumber, -1, 178, "k"},
      {"nosuch", 0, kAreaNumber, -1, 178, "nosuch"},
      {nullptr, 0, kAreaNumber, -1, 157, "0"},
      {nullptr, 228, kAreaNumber, -1, 157, "228"},
      {"300", 0, kAreaNumber, -1, 157, "300"},
      {"b", 0, 0, -1, 34, "2"},
      {"b", 0, kAreaNoRaise, -1, 0, ""},
      {"nosuch", 0, kAreaNoRaise, -1, 0, ""},
  };
  for (const Case &c : cases) {
    CVar argument;
    CVar::Init(argument);
    if (c.text)
      CVar::SetCString(argument, c.text);
    else
      CVar::SetInt(argument, c.number);
    const std::string what = c.text ? c.text : std::to_string(c.number);
    // The cases with kAreaNoRaise have no error listed and so take the other branch, where the -1
    // itself is checked.
    if (c.error) {
      EXPECT_EQ(RaisedError([&] { WorkAreaOfArgument(argument, c.flags); }), c.error) << what;
      EXPECT_EQ(GetErrorText(), c.errorText) << what;
    } else {
      EXPECT_EQ(WorkAreaOfArgument(argument, c.flags), c.result) << what;
    }
    CVar::Release(argument);
  }
}

// A blank argument is the selected area only when asked; null-seen keeps
// what it had before and gains what the argument sets.
TEST_F(WorkAreaArgumentTest, ABlankArgumentIsTheSelectedAreaOnlyWhenAsked) {
  Open("customer");
  CVar blank;
  CVar::Init(blank);
  CVar::SetBlank(blank, TAG_BLANK_STRING, 0);
  NullSeen = 0;
  // The customer table's area 0 is the selected one, so a blank text gives 0. The blank is still
  // noted in null-seen although the call succeeds.
  EXPECT_EQ(WorkAreaOfArgument(blank, kAreaNumber | kAreaBlankIsCurrent), 0);
  EXPECT_EQ(NullSeen, 1);
  // Without the flag, a blank text is treated as a name that no area has, with an empty error
  // text. A blank number raises 157 instead, the same error as the number 0.
  EXPECT_EQ(RaisedError([&] { WorkAreaOfArgument(blank, kAreaNumber); }), 178);
  EXPECT_EQ(GetErrorText(), "");
  CVar::SetBlank(blank, TAG_BLANK_INT, 0);
  EXPECT_EQ(RaisedError([&] { WorkAreaOfArgument(blank, kAreaNumber); }), 157);
  CVar::Release(blank);
  CVar number;
  CVar::Init(number);
  CVar::SetInt(number, 1);
  NullSeen = 1;
  EXPECT_EQ(WorkAreaOfArgument(number, kAreaNumber), 0);
  EXPECT_EQ(NullSeen, 1) << "a flag set before stays set";
  NullSeen = 0;
  WorkAreaOfArgument(number, kAreaNumber);
  EXPECT_EQ(NullSeen, 0);
  // A logical is neither a name nor a number, and is refused by its type with error 163.
  CVar::SetLogical(number, 1);
  EXPECT_EQ(RaisedError([&] { WorkAreaOfArgument(number, kAreaNumber); }), 163);
}

}  // namespace
