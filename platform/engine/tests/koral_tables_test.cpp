// Koral tables through the library: create and open, moves and fetches over
// a three-record fixture, deleted records and their visibility, bookmarks,
// clones, field maps, properties and the header image; the field value
// conversions as a table of cases; damaged headers refused cleanly.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/engine/tests/koral_fixture.h"

namespace {

// A record of this table is 28 bytes: one byte for the deletion mark, then 10 + 8 + 8 + 1 for the
// fields, which puts NAME at offset 1, AMOUNT at 11, BORN at 19 and OK at 27. The descriptor
// checks and the byte positions in the damaged-header cases are worked out from this list, so a
// field added, moved or resized here means recomputing them.
const std::vector<FieldSpec> kPeople = {
    {"NAME", 513, 10, 0}, {"AMOUNT", 514, 8, 2}, {"BORN", 517, 8, 0}, {"OK", 516, 1, 0}};

// Each test gets its own PEOPLE table of three records and one cursor standing before the first of
// them. Record numbers in the tests follow the append order: Ann 1, Bob 2, Cy 3.
class KoralCursor : public KoralTables {
 protected:
  // The base SetUp runs first because creating and opening a table need the engine it prepares.
  // Blank fields (null texts) are spread over the records so that reads meet them too. The last
  // move matters: the appends leave the cursor elsewhere, and the tests count on the first
  // fetch-next giving Ann.
  void SetUp() override {
    KoralTables::SetUp();
    ASSERT_EQ(Create("PEOPLE", kPeople), kEngOk);
    ASSERT_EQ(Open("PEOPLE", cursor_), kEngOk);
    AppendTexts(cursor_, {"Ann", "1.5", "19991231", "T"});
    AppendTexts(cursor_, {"Bob", "-20", nullptr, "n"});
    AppendTexts(cursor_, {"Cy", nullptr, "20000229", nullptr});
    ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  }
  // The names met moving with step (+1/-1) from where the cursor is.
  std::string Walk(int step) {
    // Each record adds exactly three characters, since the physical NAME is padded to 10: "Cy"
    // comes out as "Cy " with a blank. A full walk forward therefore reads "AnnBobCy ".
    std::string names;
    std::vector<uint8_t> r = Blank(cursor_);
    auto fetch = step > 0 ? ENG_OP(EngineFetchNextRecord) : ENG_OP(EngineFetchPriorRecord);
    ENGResult result;
    while ((result = fetch(cursor_, 0, r.data(), nullptr)) == kEngOk) names += Text(cursor_, r, 1).substr(0, 3);
    // The loop stops on any result but success, so this check tells a walk that reached the end
    // from one cut short by an error. It also means the cursor is left past the last record, or
    // before the first one, when the walk returns.
    EXPECT_EQ(result, step > 0 ? kEngEndOfCursor : kEngBeginOfCursor);
    return names;
  }
  ENGHandle cursor_ = 0;
};

// The steps depend on each other's final position. The forward walk ends past Cy, which is why the
// backward walk begins with Cy; that one ends before Ann, which is why a distance of 2 then lands
// on record 2.
TEST_F(KoralCursor, MovesFetchesAndCounts) {
  EXPECT_EQ(Walk(1), "AnnBobCy ");
  EXPECT_EQ(Walk(-1), "Cy BobAnn");
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(cursor_, &count), kEngOk);
  EXPECT_EQ(count, 3u);

  std::vector<uint8_t> r = Blank(cursor_);
  EngineRecordProperties p{};
  ASSERT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(cursor_, 2, 0, r.data(), &p), kEngOk);
  EXPECT_EQ(uint32_t(p.recordNumber), 2u);
  // Five on from record 2 runs past record 3. The move does not stop at the last record, and the
  // cursor does not go back to where it was.
  EXPECT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(cursor_, 5, 0, r.data(), &p), kEngEndOfCursor);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, r.data(), &p), kEngEndOfCursor) << "left on the crack";
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 3), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, r.data(), &p), kEngOk);
  EXPECT_EQ(Text(cursor_, r, 1), "Cy        ");
  EXPECT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 4), kEngEndOfCursor);
  ASSERT_EQ(ENG_OP(EngineOrdinal222)(cursor_, 1), kEngOk);
  // The buffer must hold Ann's whole record before the put below, because the put changes only
  // NAME in it and the modify then writes the full buffer over the current record.
  ASSERT_EQ(ENG_OP(EngineOrdinal69)(cursor_, r.data()), kEngOk);
  EXPECT_EQ(Text(cursor_, r, 1), "Ann       ");

  // A modified record is what the next read finds.
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(cursor_, 1, r.data(), "Anna"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(cursor_, r.data(), 0), kEngOk);
  // A fresh buffer, so that "Anna" can only come from the table and not from the bytes just edited
  // in r.
  std::vector<uint8_t> again = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, again.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(cursor_, again, 1), "Anna      ");
}

// A program that ends (exit, as a fatal error does) with a cursor open
// tears the engine down with it: the cursor gives back its language driver
// while the engine's state goes, and nothing it reads is gone before it.
TEST_F(KoralCursor, AProgramThatEndsWithACursorOpenEndsCleanly) {
  // The child inherits the fixture with its cursor open. It leaves by std::exit, which runs the
  // exit handlers and the destructors of static objects but not those of the fixture or its
  // TearDown, so nothing closes the cursor beforehand. _exit would skip the very teardown under
  // test.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) std::exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A crash during teardown ends the child by a signal, which makes WIFEXITED false; the exit code
  // has a meaning only after this check.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Deleting only marks a record. Bob keeps number 2 throughout, and the visibility property decides
// whether fetches and counts still include him, which is what makes the undelete at the end
// possible.
TEST_F(KoralCursor, DeletedRecordsAreMarkedAndHiddenOnRequest) {
  std::vector<uint8_t> r = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(cursor_, nullptr), kEngOk);
  // The second delete is refused, yet it still fills the buffer: the record's first byte is the
  // deletion mark, '*' for a deleted one.
  EXPECT_EQ(ENG_OP(EngineDeleteRecord)(cursor_, r.data()), kEngRecordGone);
  EXPECT_EQ(r[0], '*') << "the buffer holds the deleted record";
  EngineRecordProperties p{};
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, r.data(), &p), kEngOk);
  EXPECT_EQ(uint16_t(p.deleted), 1);

  // The cursor still stands on record 2, so the same fetch that has just succeeded now reports the
  // record as gone.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(cursor_, kPropCursorDeletedVisible, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, r.data(), &p), kEngRecordGone);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  EXPECT_EQ(Walk(1), "AnnCy ");
  // The two counts differ once deleted records are hidden: EngineGetRecordCount883 leaves Bob out
  // and gives 2, while EngineGetRecordCount counts what the table holds and gives 3.
  uint32_t visible = 0, all = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(cursor_, &visible), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(cursor_, &all), kEngOk);
  EXPECT_EQ(visible, 2u);
  EXPECT_EQ(all, 3u);

  // Deleted records are made visible again first, so that the cursor can be put on record 2 and
  // the mark taken off there.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(cursor_, kPropCursorDeletedVisible, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal830)(cursor_), kEngOk);
  EXPECT_EQ(ENG_OP(EngineOrdinal830)(cursor_), kEngNotApplicable) << "not deleted any more";
}

TEST_F(KoralCursor, BookmarksAndClones) {
  std::vector<uint8_t> r = Blank(cursor_);
  uint8_t none[8], second[8], third[8];
  // Before the first record there is no position to remember, so the call gives the result a
  // backward fetch would give there. The buffers are 8 bytes because that is the bookmark size the
  // cursor properties report.
  EXPECT_EQ(ENG_OP(EngineGetBookmark)(cursor_, none), kEngBeginOfCursor);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetBookmark)(cursor_, second), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 3), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetBookmark)(cursor_, third), kEngOk);
  int16_t order = 0;
  ASSERT_EQ(ENG_OP(EngineCompareBookmarks)(cursor_, second, third, &order), kEngOk);
  EXPECT_EQ(order, -1);
  // A bookmark this cursor never gave out. Comparing it succeeds with the order 2, which is
  // neither before nor after, so a caller has to look at the order and not just at the result;
  // going to it is refused.
  uint8_t foreign[8] = {2, 0, 0, 0, 9, 0, 0, 0};
  ASSERT_EQ(ENG_OP(EngineCompareBookmarks)(cursor_, second, foreign, &order), kEngOk);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(ENG_OP(EngineGoBookmark)(cursor_, foreign), kEngNoEqualKey);

  // The clone starts where the original is and moves on its own.
  ENGHandle clone = 0;
  ASSERT_EQ(ENG_OP(EngineGoBookmark)(cursor_, second), kEngOk);
  // The 1 asks for a read-only clone of a cursor that can write. The refused append further down
  // shows that the clone keeps to its own mode and not to the original's.
  ASSERT_EQ(ENG_OP(EngineCloneCursor)(cursor_, 1, 0, &clone), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(clone, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(clone, r, 1), "Bob       ");
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(clone, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(cursor_, r, 1), "Bob       ");
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(clone, &p), kEngOk);
  EXPECT_EQ(uint32_t(p.openMode), 1u) << "asked read-only";
  EXPECT_EQ(ENG_OP(EngineAppendRecord)(clone, r.data()), kEngTableReadOnly);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&clone), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, r.data(), nullptr), kEngOk) << "the original stays open";
}

// The test goes from the physical types to the logical ones and then to a field map, on the same
// cursor. The order matters: the map's reads rely on the logical mode set before it.
TEST_F(KoralCursor, PropertiesDescriptorsAndFieldMap) {
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(cursor_, &p), kEngOk);
  EXPECT_STREQ(p.driverType, "KORAL");
  EXPECT_EQ(uint16_t(p.fields), 4);
  EXPECT_EQ(uint16_t(p.recordSize), 1 + 10 + 8 + 8 + 1);
  EXPECT_EQ(uint16_t(p.bookmarkSize), 8);
  EXPECT_EQ(uint16_t(p.tableLevel), 5);
  EXPECT_EQ(uint32_t(p.shareMode), 1u);
  EXPECT_STREQ(p.languageDriver, "KR1252BIN");
  // The last 11 characters are the backslash and "PEOPLE.DBF"; the folder before them changes with
  // the temporary directory and is left out.
  EXPECT_EQ(std::string(p.tableName).substr(std::string(p.tableName).size() - 11), "\\PEOPLE.DBF");

  std::vector<EngineFieldDescriptor> d(4);
  ASSERT_EQ(ENG_OP(EngineGetFieldDescriptors)(cursor_, d.data()), kEngOk);
  EXPECT_EQ(std::vector<uint16_t>({d[0].type, d[1].type, d[2].type, d[3].type}),
            std::vector<uint16_t>({513, 514, 517, 516}));
  EXPECT_EQ(d[1].offset, 11);
  EXPECT_EQ(d[1].units2, 2);
  // Mode 2 turns the descriptors to logical types: 513 becomes 1, 514 becomes 7, 517 becomes 2 and
  // 516 becomes 4. The file itself does not change.
  ASSERT_EQ(ENG_OP(EngineSetProperty)(cursor_, kPropCursorTranslationMode, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineGetFieldDescriptors)(cursor_, d.data()), kEngOk);
  EXPECT_EQ(std::vector<uint16_t>({d[0].type, d[1].type, d[2].type, d[3].type}),
            std::vector<uint16_t>({1, 7, 2, 4}));

  // A field map: BORN then NAME; field 1 is now BORN, -1 the base NAME.
  EngineFieldDescriptor map[2]{};
  // Lower case on purpose: map names match the table's fields whatever their case. Each entry also
  // picks its own type, so BORN is read as a logical date while NAME stays physical and comes back
  // padded to 10, although the cursor is in logical mode.
  std::strcpy(map[0].name, "born");
  map[0].type = 2;
  std::strcpy(map[1].name, "NAME");
  map[1].type = 513;
  ASSERT_EQ(ENG_OP(EngineOrdinal257)(cursor_, 2, map), kEngOk);
  std::vector<uint8_t> r = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), nullptr), kEngOk);
  int32_t born = 0;
  uint16_t blank = 1;
  ASSERT_EQ(ENG_OP(EngineGetFieldValue)(cursor_, 1, r.data(), &born, &blank), kEngOk);
  int32_t expected = 0;
  ASSERT_EQ(ENG_OP(EngineEncodeDate)(12, 31, 1999, &expected), kEngOk);
  EXPECT_EQ(born, expected);
  EXPECT_EQ(Text(cursor_, r, 2), "Ann       ");
  char name[20] = "";
  ASSERT_EQ(ENG_OP(EngineGetFieldValue)(cursor_, -1, r.data(), name, &blank), kEngOk);
  EXPECT_STREQ(name, "Ann") << "base fields keep the cursor's logical mode";
  std::strcpy(map[0].name, "NOSUCH");
  EXPECT_EQ(ENG_OP(EngineOrdinal257)(cursor_, 1, map), kEngBadField);
  // The refused map has not brought the base fields back: the table has four, so without a map
  // field 3 would be BORN and this read would succeed.
  EXPECT_EQ(ENG_OP(EngineGetFieldValue)(cursor_, 3, r.data(), name, &blank), kEngBadField);
}

// A caller may change some header bytes through the image but not the record count. Byte 13 is
// accepted; an image whose count says 9 while the table holds 3 is refused.
TEST_F(KoralCursor, HeaderImageAndLastUpdate) {
  uint8_t header[32];
  ASSERT_EQ(ENG_OP(EngineOrdinal872)(cursor_, header, sizeof header), kEngOk);
  EXPECT_EQ(header[0], 0x03);
  EXPECT_EQ(header[4], 3) << "record count";
  header[13] = 7;
  ASSERT_EQ(ENG_OP(EngineOrdinal873)(cursor_, header, sizeof header), kEngOk);
  header[4] = 9;
  EXPECT_EQ(ENG_OP(EngineOrdinal873)(cursor_, header, sizeof header), kEngNotApplicable);
  // Read into a second array, since header still holds the refused 9. Byte 13 keeps the 7 from the
  // accepted write.
  uint8_t now[32];
  ASSERT_EQ(ENG_OP(EngineOrdinal872)(cursor_, now, sizeof now), kEngOk);
  EXPECT_EQ(now[13], 7);
  EXPECT_EQ(now[4], 3);

  double stamp = 0;
  uint16_t length = 0;
  ASSERT_EQ(ENG_OP(EngineGetProperty)(cursor_, kPropCursorLastUpdate, &stamp, sizeof stamp, &length), kEngOk);
  int32_t date = 0;
  uint32_t time = 0;
  ASSERT_EQ(ENG_OP(EngineDecodeTimestamp)(stamp, &date, &time), kEngOk);
  uint16_t month = 0, day = 0;
  int16_t year = 0;
  ASSERT_EQ(ENG_OP(EngineDecodeDate)(date, &month, &day, &year), kEngOk);
  EXPECT_EQ(year, now[1]) << "years since 1900, as the header keeps them";
  EXPECT_EQ(month, now[2]);
  EXPECT_EQ(day, now[3]);
}

// One value put into a field and what the file and the reads then hold.
struct Conversion {
  // The table has this one field only, so its bytes are the whole record after the deletion mark.
  FieldSpec field;
  bool logical;        // put in logical mode (the value below as its type)
  const char *text;    // physical text to put, or null for blank
  // Also used for the other logical types: for a date it is the year, for a logical field the
  // flag.
  double number;       // logical N value
  // For any result but kEngOk the test stops after the put, and stored and blank are not looked
  // at.
  ENGResult put;       // the put's result
  const char *stored;  // the field's bytes after the put
  // What the read reports, which is not always a field of spaces: a logical field holding '?'
  // reads as blank.
  bool blank;
};

class KoralConversions : public KoralTables, public ::testing::WithParamInterface<Conversion> {};

// Puts one value into a blank record, compares the raw bytes, then reads the field back from the
// same buffer. No record is appended, so only the conversion is tested.
TEST_P(KoralConversions, PutThenGet) {
  const Conversion &c = GetParam();
  ASSERT_EQ(Create("CONV", {c.field}), kEngOk);
  ENGHandle cursor = 0;
  ASSERT_EQ(Open("CONV", cursor, 0, 1, c.logical ? 2 : 0), kEngOk);
  std::vector<uint8_t> r = Blank(cursor);
  ENGResult put;
  if (!c.logical) {
    put = ENG_OP(EnginePutFieldValue)(cursor, 1, r.data(), c.text);
  } else if (c.field.type == 514) {
    put = ENG_OP(EnginePutFieldValue)(cursor, 1, r.data(), &c.number);
  } else if (c.field.type == 517) {
    int32_t date = 0;
    // The day is fixed at 29 February, so a logical date case needs a leap year: 2024 is stored as
    // "20240229".
    ENG_OP(EngineEncodeDate)(2, 29, int16_t(c.number), &date);
    put = ENG_OP(EnginePutFieldValue)(cursor, 1, r.data(), &date);
  } else {
    uint16_t flag = uint16_t(c.number);
    put = ENG_OP(EnginePutFieldValue)(cursor, 1, r.data(), &flag);
  }
  ASSERT_EQ(put, c.put);
  if (put != kEngOk) return;
  EXPECT_EQ(std::string(reinterpret_cast<char *>(r.data()) + 1, r.size() - 1), c.stored);
  // Starts as 2, neither true nor false, so the check fails if the read leaves it alone.
  uint16_t blank = 2;
  uint8_t value[64] = {};
  ASSERT_EQ(ENG_OP(EngineGetFieldValue)(cursor, 1, r.data(), value, &blank), kEngOk);
  EXPECT_EQ(blank, c.blank);
  if (c.logical && c.field.type == 514 && !c.blank) {
    double back;
    std::memcpy(&back, value, sizeof back);
    // Compared with the stored text and not with the value put, because rounding happens on the
    // way in: 2/3 in a field with 3 decimals comes back as 0.667.
    EXPECT_NEAR(back, std::strtod(c.stored, nullptr), 1e-9);
  }
}

// Two cases turn on a narrow margin. "-0.001" fits a width of 4 only because a value rounding to
// zero loses its sign: "-0.00" would take 5. 29 February is accepted for 2000 and refused for
// 1900, since a century year is a leap year only when 400 divides it.
INSTANTIATE_TEST_SUITE_P(
    Fields, KoralConversions,
    ::testing::Values(
        // Numbers: right-aligned, rounded to the decimals, too wide refused.
        Conversion{{"N", 514, 8, 2}, false, "3.14159", 0, kEngOk, "    3.14", false},
        Conversion{{"N", 514, 5, 0}, false, "-1234", 0, kEngOk, "-1234", false},
        Conversion{{"N", 514, 5, 0}, false, "123456", 0, kEngValueOutOfRange, "", false},
        Conversion{{"N", 514, 4, 2}, false, "-0.001", 0, kEngOk, "0.00", false},
        Conversion{{"N", 514, 6, 0}, false, "12abc", 0, kEngValueOutOfRange, "", false},
        Conversion{{"N", 514, 6, 0}, false, nullptr, 0, kEngOk, "      ", true},
        Conversion{{"N", 514, 10, 3}, true, nullptr, 2.0 / 3, kEngOk, "     0.667", false},
        Conversion{{"N", 514, 3, 0}, true, nullptr, 1e6, kEngValueOutOfRange, "", false},
        Conversion{{"N", 514, 20, 0}, true, nullptr, 1e19, kEngOk, "10000000000000000000", false},
        // Dates: YYYYMMDD, leap days checked, blanks stay blank.
        Conversion{{"D", 517, 8, 0}, false, "20000229", 0, kEngOk, "20000229", false},
        Conversion{{"D", 517, 8, 0}, false, "19000229", 0, kEngValueOutOfRange, "", false},
        Conversion{{"D", 517, 8, 0}, false, "", 0, kEngOk, "        ", true},
        Conversion{{"D", 517, 8, 0}, true, nullptr, 2024, kEngOk, "20240229", false},
        // Logicals: y and ? as other xBase writers store them.
        Conversion{{"L", 516, 1, 0}, false, "y", 0, kEngOk, "y", false},
        Conversion{{"L", 516, 1, 0}, false, "?", 0, kEngOk, "?", true},
        Conversion{{"L", 516, 1, 0}, false, "x", 0, kEngValueOutOfRange, "", false},
        Conversion{{"L", 516, 1, 0}, true, nullptr, 1, kEngOk, "T", false},
        // Characters: cut to the width, blank-padded.
        Conversion{{"C", 513, 4, 0}, false, "abcdef", 0, kEngOk, "abcd", false},
        Conversion{{"C", 513, 4, 0}, false, nullptr, 0, kEngOk, "    ", true}));

TEST_F(KoralTables, CreateRefusesBadFieldsAndExistingTables) {
  EXPECT_EQ(Create("T", {{"1BAD", 513, 5, 0}}), kEngBadField);
  EXPECT_EQ(Create("T", {{"NAME", 513, 0, 0}}), kEngBadField);
  // Three decimals need a width of at least 5, for the point and one digit before it.
  EXPECT_EQ(Create("T", {{"N", 514, 4, 3}}), kEngBadField) << "decimals need two places more";
  EXPECT_EQ(Create("T", {{"PIC", 521, 10, 0}}, 4), kEngBadField) << "binary fields need level 5";
  EXPECT_EQ(Create("T", {{"A", 513, 5, 0}, {"a", 513, 5, 0}}), kEngBadField) << "duplicate name";
  // The name is the one refused above, so this also shows that a refused create leaves no table
  // behind; otherwise the result would be kEngTableExists.
  ASSERT_EQ(Create("T", {{"A", 513, 5, 0}}), kEngOk);
  EXPECT_EQ(Create("T", {{"A", 513, 5, 0}}), kEngTableExists);
  ENGHandle cursor = 0;
  EXPECT_EQ(Open("MISSING", cursor), kEngFileNotFound);
  EXPECT_EQ(Open("T.DB", cursor), kEngFileNotFound) << "the Paradox table T.DB is not the Koral table T.DBF";
}

TEST_F(KoralTables, SharedUseAndOtherWritersVersions) {
  ASSERT_EQ(Create("SHARED", kPeople), kEngOk);
  ENGHandle a = 0, b = 0, c = 0;
  // The last two arguments are the open mode (0 read-write, 1 read-only) and the share mode (0
  // shared, 1 exclusive).
  ASSERT_EQ(Open("SHARED", a, 0, 0), kEngOk);
  ASSERT_EQ(Open("SHARED", b, 0, 0), kEngOk);
  EXPECT_EQ(Open("SHARED", c, 0, 1), kEngExclusiveImpossible) << "others have it open";
  AppendTexts(a, {"Ann", "1", nullptr, nullptr});
  AppendTexts(b, {"Bob", "2", nullptr, nullptr});
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(a, &count), kEngOk);
  EXPECT_EQ(count, 2u) << "one cursor sees the other's append";
  std::vector<uint8_t> r = Blank(a);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(a, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(a, 0, r.data(), nullptr), kEngOk);
  EXPECT_EQ(Text(a, r, 1), "Bob       ");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&a), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&b), kEngOk);

  // A version byte of a later writer opens read-only, never read-write.
  std::string bytes = TempDir::read(Path("SHARED.DBF"));
  // Byte 0 of the file is its version. Everything else in LATER.DBF is a good table, so the
  // results below come from that byte alone.
  bytes[0] = char(0xF5);
  temp_.write("LATER.DBF", bytes);
  EXPECT_EQ(Open("LATER", c, 0, 1), kEngCannotOpenForWriting);
  ASSERT_EQ(Open("LATER", c, 1, 1), kEngOk);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
  EXPECT_EQ(uint32_t(p.openMode), 1u);
  EXPECT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngTableReadOnly);

  // A production index is never left behind silently (a missing one is
  // reported); a quiet open that asks for no index files goes on.
  bytes[0] = 0x03;
  // Byte 28 says that the table has a production index. The version byte is back to its usual
  // value and no index file is written beside INDEXED.DBF, so the missing index is the only thing
  // that can stop the open.
  bytes[28] = 1;
  temp_.write("INDEXED.DBF", bytes);
  EXPECT_EQ(Open("INDEXED", c, 0, 1), kEngIndexNotFound);
  EXPECT_EQ(ENG_OP(EngineOpenTableCursor)(db_, "INDEXED", nullptr, nullptr, nullptr, 0xFFFF, 0, 1, 0, 0, nullptr, &c),
            kEngOk);
}

class KoralMalformedDefaults : public KoralTables {
 protected:
  const char *Configuration() override { return "[DRIVERS\\KORAL\\TABLE CREATE]\nLEVEL=three\n"; }
};

TEST_F(KoralMalformedDefaults, ARefusalNotACrash) {
  // Level 0 leaves the choice to the configuration, where "three" is not a number. The create is
  // refused and does not fall back on a level of its own.
  EXPECT_EQ(Create("T", {{"A", 513, 5, 0}}, 0), kEngNotApplicable) << "no level from the option or the file";
  EXPECT_EQ(Create("T", {{"A", 513, 5, 0}}, 4), kEngOk) << "the descriptor's option still counts";
}

// A damaged copy of a good table: each case changes some bytes (or cuts
// the file) and the open must fail with a clear result, never crash or
// read past the file.
struct Damage {
  const char *what;
  size_t at;             // where to write bytes (SIZE_MAX: none)
  // Written over the existing bytes without changing the length, so at plus their count must stay
  // inside the good file. Numbers are in the file's order, lowest byte first: {0xFF, 0x7F} is
  // 32767.
  std::vector<uint8_t> bytes;
  size_t cutTo;          // SIZE_MAX: keep the length
};

class KoralDamagedHeaders : public KoralTables, public ::testing::WithParamInterface<Damage> {};

// The table is built and closed by the engine itself, so the copy is valid except for the one
// change under test. All cases share one result code; the text on the error stack and the file
// name in the context are what tell a user which table is damaged.
TEST_P(KoralDamagedHeaders, AreRefused) {
  ASSERT_EQ(Create("GOOD", kPeople), kEngOk);
  ENGHandle cursor = 0;
  ASSERT_EQ(Open("GOOD", cursor), kEngOk);
  AppendTexts(cursor, {"Ann", "1", "20000101", "T"});
  AppendTexts(cursor, {"Bob", "2", "20000102", "F"});
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor), kEngOk);
  std::string bytes = TempDir::read(Path("GOOD.DBF"));
  const Damage &d = GetParam();
  if (d.at != SIZE_MAX)
    for (size_t i = 0; i < d.bytes.size(); ++i) bytes[d.at + i] = char(d.bytes[i]);
  if (d.cutTo != SIZE_MAX) bytes.resize(d.cutTo);
  temp_.write("BAD.DBF", bytes);
  EXPECT_EQ(Open("BAD", cursor), kEngNotATableOfDriver) << d.what;
  EXPECT_NE(StackEntry(1).second.find("BAD.DBF is damaged: "), std::string::npos) << StackEntry(1).second;
  EXPECT_NE(Context(kContextFile).find("BAD.DBF"), std::string::npos) << "the file in the context";
}

// The positions follow from kPeople: a 32-byte fixed part, then 32 bytes for each field, with the
// type letter at 11 and the width at 16 inside each. So 32 + 11 is NAME's type, 96 + 16 is BORN's
// width, and 32 + 4 * 32 = 160 is the byte that ends the list. In the fixed part, the record count
// is at 4, the header length at 8 and the record length at 10; a record length of 5 is too short
// for the 28 bytes needed.
INSTANTIATE_TEST_SUITE_P(
    Headers, KoralDamagedHeaders,
    ::testing::Values(Damage{"empty file", SIZE_MAX, {}, 0}, Damage{"cut inside the header", SIZE_MAX, {}, 20},
                      Damage{"cut inside the fields", SIZE_MAX, {}, 100},
                      Damage{"unknown version", 0, {0x02}, SIZE_MAX},
                      Damage{"header length past the file", 8, {0xFF, 0x7F}, SIZE_MAX},
                      Damage{"header length too small", 8, {0x10, 0x00}, SIZE_MAX},
                      Damage{"no end of the field list", 160, {0x41}, SIZE_MAX},
                      Damage{"record shorter than its fields", 10, {0x05, 0x00}, SIZE_MAX},
                      Damage{"record length zero", 10, {0x00, 0x00}, SIZE_MAX},
                      Damage{"record count past the end", 4, {0xFF, 0xFF, 0xFF, 0x0F}, SIZE_MAX},
                      Damage{"field of an unknown type", 32 + 11, {'Q'}, SIZE_MAX},
                      Damage{"date field of the wrong width", 96 + 16, {9}, SIZE_MAX}),
    [](const ::testing::TestParamInfo<Damage> &info) {
      // GoogleTest accepts only letters, digits and underscores in a test name, and each must be
      // unique. "empty file" becomes "empty_file", so two descriptions that differ only in
      // punctuation would clash.
      std::string name;
      // The cast keeps a negative char away from isalnum, whose behaviour is undefined for one.
      for (const char *p = info.param.what; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
      return name;
    });

}  // namespace
