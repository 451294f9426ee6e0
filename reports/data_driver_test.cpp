// The data drivers against the real engine and files: tables created from
// field and index descriptions and opened again with their indexes and
// checks, a restructure that drops an indexed field keeping the old files
// as backups, the drivers' types and value conversions, the SQL statement
// texts of the server kinds with awkward names, and the reading of bound
// constraints and expressions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/access/data_driver.h"
#include "data/access/sql_data_driver.h"
#include "data/engine/engine_results.h"
#include "data/engine/field_description.h"
#include "data/engine/sql_message.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "reports/table_script_fixture.h"

namespace {

// Builds table definitions, hands them to data drivers, and then reads the outcome back through
// engine cursors or from the files themselves, so a driver is not judged by its own report. The
// fixture supplies the standard database, the field and table descriptions and the cursors. Field
// takes its type number from the driver it is given, so a field belongs with a table made by that
// same driver. Cursors from Open are closed by the test, while drivers stay with the fixture until
// TearDown.
class DataDriverTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    // The loop does not stop at a match, so if several databases are marked standard the last one
    // is kept.
    for (const auto &d : CurrentContext().databases)
      if (d->standard) database_ = d;
    // A fatal failure in SetUp makes GoogleTest skip the test body, which is why Definition and
    // Open can use database_ without testing it.
    ASSERT_TRUE(database_);
  }
  // TearDown also runs after a failed ASSERT in the body, so the drivers are released even when a
  // test ends early. They go before the base fixture takes down its own state.
  void TearDown() override {
    for (CDataDriver *d : drivers_) d->Release();
    TableScriptTest::TearDown();
  }

  // The vector holds pointers, so a reference returned earlier stays good when a second driver is
  // added and the vector grows. The caller must not release the driver, since TearDown does.
  CDataDriver &Driver(const char *name, int32_t tableType = 1) {
    drivers_.push_back(NewDataDriver(name, tableType, true));
    return *drivers_.back();
  }

  // An indexKind of 0 makes no index, 1 an ascending one and 2 a descending one. An unknown type
  // name raises a runtime error in TypeIndexOfName instead of giving a field without a type.
  static FieldDefinition Field(CDataDriver &driver, const char *name, const char *type, int16_t size,
                               int16_t decimals = 0, int32_t indexKind = 0) {
    FieldDefinition f;
    f.name = name;
    f.driverName = driver.Name();
    f.typeIndex = driver.TypeIndexOfName(type);
    f.size = size;
    f.decimals = decimals;
    f.indexKind = indexKind;
    return f;
  }

  TableDefinition Definition(const char *table, const char *driver) {
    TableDefinition t;
    t.database = database_;
    t.tableName = table;
    t.driverName = driver;
    return t;
  }

  // EXPECT is used because ASSERT can only stand in a function that returns void. A failed open
  // therefore lets the test run on with whatever handle came back, starting from 0.
  ENGHandle Open(const char *table, const char *driver) {
    ENGHandle cursor = 0;
    EXPECT_EQ(EngineOpenTableCursor(database_->handle, table, driver, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, &cursor), 0);
    return cursor;
  }

  // Index numbers start at 1 in the engine and at 0 in the vector: with two indexes, calls for 1
  // and 2 fill all[0] and all[1].
  std::vector<EngineIndexDescription> Indexes(ENGHandle cursor) {
    EngineCursorProperties p{};
    EXPECT_EQ(EngineGetCursorProperties(cursor, &p), 0);
    std::vector<EngineIndexDescription> all(p.indexes);
    for (uint16_t n = 1; n <= p.indexes; ++n) EXPECT_EQ(CallEngine(215, cursor, n, &all[n - 1]), 0);
    return all;
  }

  // Has a separate program check the file and returns the status from std::system, which is 0 when
  // the program reports success. Its output is discarded, so a failure shows only as a nonzero
  // status.
  int Dbfdump(const std::string &file) {
    return std::system((std::string(VELMORA_DBFDUMP) + " --check " + (temp_ / file) + " > /dev/null").c_str());
  }

  std::shared_ptr<SessionDatabase> database_;
  std::vector<CDataDriver *> drivers_;
};

TEST_F(DataDriverTest, AKoralTableIsCreatedWithATagPerIndexedFieldAndItsBlockSizes) {
  CDataDriver &koral = Driver("KORAL");
  TableDefinition t = Definition("PARTS", "KORAL");
  // NOTE keeps the default index kind 0, so three fields give only two tags.
  t.fields = {Field(koral, "NAME", "C", 12, 0, 1), Field(koral, "QTY", "N", 6, 0, 2), Field(koral, "NOTE", "M", 10)};
  ASSERT_TRUE(koral.CreateTable(t)) << koral.ErrorText();
  ENGHandle c = Open("PARTS", "KORAL");
  std::vector<EngineIndexDescription> indexes = Indexes(c);
  // Fatal on purpose: the lines below index into the vector and would read past its end if a tag
  // were missing.
  ASSERT_EQ(indexes.size(), 2u);
  EXPECT_STREQ(indexes[0].tagName, "NAME");
  EXPECT_EQ(int(indexes[0].descending), 0);
  EXPECT_STREQ(indexes[1].tagName, "QTY");
  EXPECT_EQ(int(indexes[1].descending), 1) << "index kind 2 is a descending tag";
  EngineCloseHandle(&c);
  // An index-block setting of 1 counts as 2: 1024-byte blocks in the .mdx header.
  std::string mdx = temp_.read(temp_ / "PARTS.MDX");
  ASSERT_GT(mdx.size(), 22u);
  // The block size is a 16-bit number with its low byte first. The casts to uint8_t keep a byte
  // above 127 from turning negative before the two are joined.
  EXPECT_EQ(uint8_t(mdx[20]) | uint8_t(mdx[21]) << 8, 2) << "blocks of 2 x 512 bytes";
  EXPECT_EQ(Dbfdump("PARTS.DBF"), 0);
}

TEST_F(DataDriverTest, AParadoxTableKeepsItsIndexAndItsMinimumCheckWhenOpenedAgain) {
  CDataDriver &paradox = Driver("PARADOX");
  ASSERT_TRUE(paradox.ChecksSupported());
  TableDefinition t = Definition("STOCK.DB", "PARADOX");
  FieldDefinition qty = Field(paradox, "Qty", "N", 0, 0, 1);
  qty.valueForm = 3;
  // The bound is given as text here, but the engine hands it back further down as the eight bytes
  // of a double.
  qty.checks.minimum = "10";
  qty.checks.required = 1;
  t.fields = {Field(paradox, "Name", "C", 20), qty};
  t.primaryKey = {"Name"};  // secondary indexes need a keyed table
  ASSERT_TRUE(paradox.CreateTable(t)) << paradox.ErrorText();

  ENGHandle c = Open("STOCK.DB", "PARADOX");
  std::vector<EngineIndexDescription> indexes = Indexes(c);
  ASSERT_EQ(indexes.size(), 2u);
  // The primary key comes first in the list and the secondary index after it. Key fields are
  // numbered from 1, so Name is 1 and Qty is 2.
  EXPECT_EQ(int(indexes[0].primary), 1);
  EXPECT_EQ(int(indexes[0].keyFields[0]), 1);
  EXPECT_STREQ(indexes[1].indexName, "Qty");
  EXPECT_EQ(int(indexes[1].keyFields[0]), 2);
  ENGHandle list = 0;
  ASSERT_EQ(CallEngine(38, database_->handle, "STOCK.DB", "PARADOX", &list), 0);
  EngineValidityCheck check{};
  ASSERT_EQ(EngineFetchNextRecord(list, 0, &check, nullptr), 0);
  EngineCloseHandle(&list);
  EXPECT_EQ(int(check.field), 2);
  EXPECT_EQ(int(check.required), 1);
  EXPECT_EQ(int(check.hasMinimum), 1);
  double minimum = 0;
  // The bound arrives as raw bytes, and copying them avoids reading a double through a pointer of
  // another type.
  std::memcpy(&minimum, check.minimum, sizeof minimum);
  EXPECT_EQ(minimum, 10.0) << "a number's bound is stored as a number";
  // The check holds: 5 is refused, 12 taken.
  std::vector<uint8_t> record(64);
  for (double value : {5.0, 12.0}) {
    ASSERT_EQ(EngineInitialiseRecordBuffer(c, record.data()), 0);
    // Both rounds use the key "bolt". The second can succeed only because the first was refused
    // and left no record; otherwise 12 would fail as a duplicate key.
    ASSERT_EQ(EnginePutFieldValue(c, 1, record.data(), "bolt"), 0);
    ASSERT_EQ(EnginePutFieldValue(c, 2, record.data(), &value), 0);
    EXPECT_EQ(EngineAppendRecord(c, record.data()) == 0, value > 10) << value;
  }
  EngineCloseHandle(&c);
}

TEST_F(DataDriverTest, ARestructureDroppingAnIndexedFieldDropsItsTagAndKeepsBackups) {
  CDataDriver &koral = Driver("KORAL");
  TableDefinition t = Definition("ITEMS", "KORAL");
  t.fields = {Field(koral, "CODE", "C", 6, 0, 1), Field(koral, "COLOUR", "C", 8, 0, 1), Field(koral, "NOTE", "M", 10)};
  ASSERT_TRUE(koral.CreateTable(t)) << koral.ErrorText();
  ENGHandle c = Open("ITEMS", "KORAL");
  std::vector<uint8_t> record(64);
  for (const char *code : {"A1", "B2"}) {
    ASSERT_EQ(EngineInitialiseRecordBuffer(c, record.data()), 0);
    ASSERT_EQ(EnginePutFieldValue(c, 1, record.data(), code), 0);
    ASSERT_EQ(EnginePutFieldValue(c, 2, record.data(), "red"), 0);
    ASSERT_EQ(EngineAppendRecord(c, record.data()), 0);
  }
  EngineCloseHandle(&c);
  // Read after the cursor is closed and before the restructure, since this is what the backup is
  // compared with later.
  const std::string oldTable = temp_.read(temp_ / "ITEMS.DBF");

  // COLOUR goes; CODE and NOTE stay as they were.
  TableDefinition r = Definition("ITEMS", "KORAL");
  r.fields = {t.fields[0], t.fields[2]};
  // Former numbers are positions in the old table, counted from 1: CODE was 1 and NOTE was 3,
  // while the dropped COLOUR was 2. The former index kind says that CODE already had its ascending
  // tag, and the copied indexKind of 1 asks to keep it.
  r.fields[0].formerNumber = 1, r.fields[0].formerIndexKind = 1;
  r.fields[1].formerNumber = 3;
  r.droppedFields = {{2, "COLOUR"}};
  ASSERT_TRUE(koral.RestructureTable(r)) << koral.ErrorText();

  c = Open("ITEMS", "KORAL");
  std::vector<EngineIndexDescription> indexes = Indexes(c);
  ASSERT_EQ(indexes.size(), 1u);
  EXPECT_STREQ(indexes[0].tagName, "CODE");
  EngineCursorProperties p{};
  ASSERT_EQ(EngineGetCursorProperties(c, &p), 0);
  EXPECT_EQ(int(p.fields), 2);
  uint32_t count = 0;
  ASSERT_EQ(EngineGetRecordCount(c, &count), 0);
  EXPECT_EQ(count, 2u);
  EngineCloseHandle(&c);
  for (const char *backup : {"ITEMS.DBK", "ITEMS.MBK", "ITEMS.TBK"})
    EXPECT_TRUE(std::filesystem::exists(temp_ / backup)) << backup;
  EXPECT_EQ(temp_.read(temp_ / "ITEMS.DBK"), oldTable) << "the backup is the old table";
  EXPECT_EQ(Dbfdump("ITEMS.DBF"), 0);

  // Without backups: the old files go.
  std::filesystem::remove(temp_ / "ITEMS.DBK");
  // The initializer list copies the field before the vector is overwritten, so taking it from the
  // same vector works.
  r.fields = {r.fields[0]};
  r.fields[0].formerNumber = 1;
  // Positions now refer to the table as the first restructure left it, so NOTE is field 2 and no
  // longer 3.
  r.droppedFields = {{2, "NOTE"}};
  r.noBackup = true;
  ASSERT_TRUE(koral.RestructureTable(r)) << koral.ErrorText();
  EXPECT_FALSE(std::filesystem::exists(temp_ / "ITEMS.DBK"));
  EXPECT_EQ(Dbfdump("ITEMS.DBF"), 0);
}

// Names and passwords are written in the table's sets: the field name in the
// table language driver's code page, the password in the OEM set.
TEST_F(DataDriverTest, NamesAndPasswordsGoToTheTableInItsCharacterSets) {
  CDataDriver &paradox = Driver("PARADOX");
  TableDefinition t = Definition("DOS.DB", "PARADOX");
  t.languageDriver = "KR437BIN";
  t.fields = {Field(paradox, "N\xC9W", "C", 5)};  // an E with an acute accent, in the program's (ANSI) set
  ASSERT_TRUE(paradox.CreateTable(t)) << paradox.ErrorText();
  const std::string bytes = TempDir::read(temp_ / "DOS.DB");
  // The length is passed because the text ends in a null byte, which a plain C string would lose.
  // The same letter is 0xC9 in the ANSI set and 0x90 in code page 437.
  EXPECT_NE(bytes.find(std::string("N\x90W\0", 4)), std::string::npos) << "code page 437";
  EXPECT_EQ(bytes.find("N\xC9W"), std::string::npos);
  t.languageDriver = "NOSUCHLD";
  t.tableName = "OTHER.DB";
  EXPECT_FALSE(paradox.CreateTable(t)) << "a language driver that cannot be opened";
  PendingRuntimeError() = {};

  TableDefinition secret = Definition("SECRET.DB", "PARADOX");
  secret.password = "g\xE9heim";
  secret.fields = {Field(paradox, "Name", "C", 10)};
  ASSERT_TRUE(paradox.CreateTable(secret)) << paradox.ErrorText();
  ENGHandle cursor = 0;
  // The refusals have to be tried before the right password is added, because the session keeps
  // its passwords and later opens would then succeed.
  EXPECT_NE(EngineOpenTableCursor(database_->handle, "SECRET.DB", "PARADOX", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr,
                                  &cursor), 0);
  // Adding a password succeeds even when it fits no table; only the open that follows shows
  // whether it was the right one.
  ASSERT_EQ(EngineAddPasswordCurrentSession("g\xE9heim"), 0);
  EXPECT_NE(EngineOpenTableCursor(database_->handle, "SECRET.DB", "PARADOX", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr,
                                  &cursor), 0)
      << "the ANSI form is not the table's password";
  ASSERT_EQ(EngineAddPasswordCurrentSession("g\x82heim"), 0);
  cursor = Open("SECRET.DB", "PARADOX");
  EXPECT_NE(cursor, 0u);
  EngineCloseHandle(&cursor);
  PendingRuntimeError() = {};
}

TEST_F(DataDriverTest, TypesSizesAndValueConversions) {
  CDataDriver &koral = Driver("KORAL");
  CDataDriver &paradox = Driver("PARADOX");
  EXPECT_EQ(koral.TypeName(koral.TypeIndexOfName("N")), "NUMERIC");
  EXPECT_EQ(koral.TypeName(koral.TypeIndexOfName("logical")), "LOGICAL");
  EXPECT_EQ(paradox.TypeName(paradox.TypeIndexOfName("N")), "NUMBER");
  EXPECT_EQ(paradox.TypeName(paradox.TypeIndexOfName("G")), "MEMO") << "graphics are BLOBs on Paradox tables";
  EXPECT_EQ(koral.TypeName(koral.FieldTypeCount() - 1), "LOCKINFO") << "the lock field last";
  EXPECT_EQ(koral.DefaultSize(koral.TypeIndexOfName("M")), 10);
  EXPECT_EQ(koral.TableTypeValue(2), 10);
  EXPECT_FALSE(koral.ChecksSupported());
  EXPECT_EQ(RaisedError([&] { koral.TypeIndexOfName("Q"); }), 26);
  EXPECT_EQ(RaisedError([&] { koral.TypeIndexOfName("NOSUCHTYPE"); }), 26);

  CVar value;
  CVar::Init(value);
  uint8_t bytes[40] = {};
  CVar::SetInt(value, 70000);
  // The second argument is the field's size in bytes and the third its engine type. Two bytes of
  // type 5 hold -32768 to 32767, so 70000 is refused while -300 below goes there and back.
  EXPECT_FALSE(koral.ValueToField(value, 2, 5, bytes)) << "a 16-bit field refuses 70000";
  CVar::SetInt(value, -300);
  ASSERT_TRUE(koral.ValueToField(value, 2, 5, bytes));
  CVar back;
  CVar::Init(back);
  koral.FieldToValue(bytes, 5, 0, back);
  EXPECT_EQ(back.w0.n, -300);
  CVar::SetDate(value, DayNumberFromParts(2024, 2, 29, false));
  ASSERT_TRUE(koral.ValueToField(value, 4, 2, bytes));
  koral.FieldToValue(bytes, 2, 0, back);
  EXPECT_EQ(CVar::DatePairOf(back)->day, DayNumberFromParts(2024, 2, 29, false));
  CVar::SetCString(value, "longer than the field");
  // Seven bytes include the terminating null, which leaves six characters: "longer". Text that is
  // too long is cut and accepted, unlike a number out of range.
  ASSERT_TRUE(koral.ValueToField(value, 7, 1, bytes));
  EXPECT_STREQ(reinterpret_cast<char *>(bytes), "longer");
  CVar::Release(value);
  CVar::Release(back);

  // A field for a script value: a logical makes a logical field; an object none.
  FieldDefinition f;
  CVar flag;
  CVar::Init(flag);
  CVar::SetLogical(flag, 1);
  ASSERT_TRUE(koral.FieldForValueType(f, TAG_LOGICAL, "AVERYLONGFIELDNAME", flag)) << koral.ErrorText();
  EXPECT_EQ(koral.TypeName(f.typeIndex), "LOGICAL");
  EXPECT_EQ(f.name, "AVERYLONGF") << "cut to the longest field name";
  // Here an unsuitable type is answered with false and a pending error 26, which has to be cleared
  // afterwards.
  EXPECT_FALSE(koral.FieldForValueType(f, TAG_OBJECT, "X", flag));
  EXPECT_EQ(PendingRuntimeError().number, 26);
  PendingRuntimeError() = {};
  CVar::Release(flag);
}

// Statement texts of PostgreSQL (kind 5) and SQLite (kind 7) with names
// that hold quotes and brackets: every name stays one name.
TEST_F(DataDriverTest, StatementTextsQuoteEveryNameForItsServer) {
  struct Case {
    int32_t server, kind;
    SqlStatementParts parts;
    const char *expected;  // nullptr: refused
  };
  // On server 5 the table's own name is always quoted here, while owners, columns and constraints
  // are quoted only when they need it, with inner quotes doubled: fk"1 becomes "fk""1". On server
  // 7 names go in brackets, except that a name holding a closing bracket, such as t]x, goes in
  // double quotes. A line break in a name, or kind 5 without columns, is refused.
  const Case cases[] = {
      {5, 8, {"orders", "fk\"1", {"cust id", "n"}, "my\"cust", {"id"}, 1},
       "ALTER TABLE \"orders\" ADD CONSTRAINT \"fk\"\"1\" FOREIGN KEY (\"cust id\",n) REFERENCES \"my\"\"cust\" (id) ON "
       "DELETE CASCADE"},
      {5, 4, {"sales.orders", "", {"id"}, "", {}, 0}, "ALTER TABLE sales.\"orders\" ADD PRIMARY KEY (id)"},
      {5, 1, {"t]x", "old", {}, "", {}, 0}, "ALTER TABLE \"t]x\" DROP CONSTRAINT old"},
      {7, 1, {"t]x", "c[1]", {}, "", {}, 0}, "ALTER TABLE \"t]x\" DROP CONSTRAINT \"c[1]\""},
      {7, 8, {"o\"q", "", {"a"}, "p", {}, 2}, "ALTER TABLE [o\"q] ADD FOREIGN KEY ([a]) REFERENCES [p] ON UPDATE CASCADE"},
      {5, 5, {"orders", "", {}, "", {}, 0}, nullptr},
      {5, 1, {"bad\nname", "c", {}, "", {}, 0}, nullptr},
  };
  for (const Case &c : cases) {
    SQLMessage message(c.server, 1);
    // A marker text: a refused statement must return 0 and also leave the caller's string as it
    // was.
    std::string text = "unchanged";
    const int32_t built = message.BuildStatement(c.kind, text, c.parts);
    EXPECT_EQ(built, c.expected ? 1 : 0) << c.parts.firstName;
    EXPECT_EQ(text, c.expected ? c.expected : "unchanged");
  }
  struct Nested {
    int32_t server, kind;
    const char *expected;
  };
  // This overload takes finished SQL text and puts it in as it stands, so the doubled quote in
  // 'a''b' is not doubled again.
  const Nested nested[] = {
      {5, 19, "SELECT 'a''b' AS value"},
      {5, 6, "SELECT EXISTS ('a''b') AS found LIMIT 1"},
      {7, 6, "SELECT EXISTS ('a''b') AS found"},
      {7, 19, nullptr},
      {1, 2, nullptr},
  };
  for (const Nested &n : nested) {
    SQLMessage message(n.server, 0);
    std::string text = "unchanged";
    EXPECT_EQ(message.BuildStatement(n.kind, text, std::string("'a''b'")), n.expected ? 1 : 0);
    EXPECT_EQ(text, n.expected ? n.expected : "unchanged") << n.server << "/" << n.kind;
    EXPECT_EQ(SQLMessage::IsStatementSupported(n.server, n.kind), n.expected ? 1 : 0);
  }
  EXPECT_EQ(SQLMessage::IsStatementSupported(1, 8), 0);
  EXPECT_EQ(SQLMessage::IsStatementSupported(7, 8), 1);
  std::string quoted;
  // The dot separates owner and table, and each part is quoted by itself.
  ASSERT_TRUE(SQLMessage::QuoteName("own er.ta\"ble", quoted));
  EXPECT_EQ(quoted, "\"own er\".\"ta\"\"ble\"");
}

TEST_F(DataDriverTest, ColumnDefinitionsWriteNamesQuotedAndBoundsAsLiterals) {
  // The cast is unchecked and relies on the factory making an SQL driver for table type 5.
  CSqlDataDriver &pg = static_cast<CSqlDataDriver &>(Driver("PGSQL", 5));
  // Only the server type is set, as the column and table texts are built without a connection.
  SessionDatabase kind5, kind4;
  kind5.serverType = 5;
  kind4.serverType = 4;
  FieldDefinition price = Field(pg, "Unit price", "NUMERIC", 10, 2);
  price.checks.minimum = "0";
  // The text starts like a number but is not one as a whole, so it must come out as a quoted
  // literal. The bounds 0 and 1.5 are written bare.
  price.checks.maximum = "1e3); DROP TABLE parts; --";
  price.checks.defaultValue = "1.5";
  price.checks.required = 1;
  std::string out;
  ASSERT_TRUE(pg.SqlColumnDefinition(kind5, price, out, false));
  EXPECT_EQ(out,
            "\"Unit price\" NUMERIC(10,2) DEFAULT 1.5 NOT NULL CHECK (\"Unit price\" >= 0) CHECK (\"Unit price\" <= "
            "'1e3); DROP TABLE parts; --')");
  FieldDefinition name = Field(pg, "Name", "C", 20);
  name.checks.defaultValue = "O'Brien";
  ASSERT_TRUE(pg.SqlColumnDefinition(kind5, name, out, false));
  EXPECT_EQ(out, "Name VARCHAR(20) DEFAULT 'O''Brien'");
  // Kind 4 in an alter: upper case in quotes, no default and no checks.
  ASSERT_TRUE(pg.SqlColumnDefinition(kind4, price, out, true));
  EXPECT_EQ(out, "\"UNIT PRICE\" NUMERIC(10,2) NOT NULL");
  // The table name keeps its case on kind 4, unlike the column name above, which was put in upper
  // case.
  ASSERT_TRUE(SqlTableName(kind4, "sales.Orders", out));
  EXPECT_EQ(out, "sales.\"Orders\"");
  ASSERT_TRUE(SqlTableName(kind5, "odd \"one\"", out));
  EXPECT_EQ(out, "\"odd \"\"one\"\"\"");
  EXPECT_FALSE(SqlColumnName(kind5, "", out));
}

TEST(BoundConstraints, SimpleRangeChecksAndNamesInExpressions) {
  // Zero is a valid field number, so "not found" has to be -1 and callers must test for a negative
  // result.
  auto field = [](const std::string &name) -> int32_t {
    return name == "amount" ? 1 : name == "qty" ? 0 : -1;
  };
  struct Case {
    const char *text;
    int32_t field, isMaximum;
    const char *value;
  };
  // A simple bound is a known field on the left, <= or >=, and one literal, whose quotes are kept
  // in the value. Outer parentheses are removed only when they pair with each other: "(amount >=
  // 0) AND (amount <= 9)" begins and ends with one but is no single group. A parenthesis inside a
  // string does not count.
  const Case cases[] = {
      {"amount >= 0", 1, 0, "0"},
      {"qty <= 100", 0, 1, "100"},
      {"\"amount\" >= -2.5", 1, 0, "-2.5"},
      {"qty <= 'z'", 0, 1, "'z'"},
      {"amount >= 0 AND amount <= 100", -1, 0, ""},
      {"abs(amount) >= 0", -1, 0, ""},
      {"0 <= amount", -1, 0, ""},
      {"other >= 0", -1, 0, ""},
      {"amount > 0", -1, 0, ""},
      {"((qty <= 100))", 0, 1, "100"},  // as a server gives a check back
      {"(amount >= 0) AND (amount <= 9)", -1, 0, ""},
      {"(amount >= ')')", 1, 0, "')'"},
  };
  for (const Case &c : cases) {
    int32_t isMaximum = 0;
    std::string value;
    EXPECT_EQ(ParseBoundConstraint(c.text, field, isMaximum, value), c.field) << c.text;
    // For a refused text only the return value is checked, not the two outputs.
    if (c.field < 0) continue;
    EXPECT_EQ(isMaximum, c.isMaximum) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // Texts longer than any fixed block are read whole.
  std::string longer = "amount >= '" + std::string(5000, 'x') + "'";
  int32_t isMaximum = 1;
  std::string value;
  EXPECT_EQ(ParseBoundConstraint(longer, field, isMaximum, value), 1);
  // 5000 characters and the two quotes around them.
  EXPECT_EQ(value.size(), 5002u);
  // Names are compared without regard to case, and text in double quotes counts as a string.
  EXPECT_TRUE(ExpressionMentionsName("UPPER(name) + STR(qty, 5)", "QTY"));
  EXPECT_FALSE(ExpressionMentionsName("UPPER(name) + \"qty\"", "qty")) << "a string is no name";
  EXPECT_TRUE(ExpressionMentionsName(std::string(6000, ' ') + "colour", "COLOUR"));
  EXPECT_FALSE(ExpressionMentionsName("", "x"));
}

}  // namespace
