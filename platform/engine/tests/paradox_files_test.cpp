// Paradox file layouts: the record encoding of every field type (bytes as
// the format stores them, and back), headers of levels 3 to 7, and damaged
// files: each header field, block link and BLOB reference out of bounds is
// refused with the damaged-table result and leaves the files unchanged.
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/src/paradox/px_primary_index.h"
#include "platform/engine/tests/paradox_fixture.h"

namespace {

std::string Hex(const uint8_t *p, size_t n) {
  static const char *digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += digits[p[i] >> 4], s += digits[p[i] & 15];
  return s;
}

std::vector<uint8_t> FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PutFileBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
}

struct Encoding {
  uint8_t type;
  uint8_t size;
  std::string value;  // integer, double or BCD text
  std::string bytes;
};

TEST(ParadoxValues, EveryTypeStoresItsOrderPreservingBytes) {
  const Encoding cases[] = {
      {kPxShort, 2, "1", "8001"},
      {kPxShort, 2, "256", "8100"},
      {kPxShort, 2, "-2", "7ffe"},
      {kPxLong, 4, "-1", "7fffffff"},
      {kPxAutoIncrement, 4, "7", "80000007"},
      {kPxDate, 4, "728783", "800b1ecf"},  // 4 May 1996
      {kPxTime, 4, "45296789", "82b32c95"},
      {kPxNumber, 8, "100.5", "c059200000000000"},
      {kPxNumber, 8, "-54", "3fb4ffffffffffff"},
      {kPxNumber, 8, "0", "8000000000000000"},
      {kPxCurrency, 8, "-0", "8000000000000000"},  // no negative zero
      {kPxTimestamp, 8, "1", "bff0000000000000"},
      {kPxBcd, 2, "12.34", "c200000000000000000000000000001234"},
      {kPxBcd, 2, "-12.34", "42ffffffffffffffffffffffffffffedcb"},
      {kPxBcd, 2, "123456789.12", "c200000000000000000000012345678912"},
      {kPxBcd, 0, "-0", "c000000000000000000000000000000000"},
  };
  for (const Encoding &c : cases) {
    PxHeader h;
    h.fields = {{"F", c.type, c.size}};
    LayOutFields(h);
    const PxField &f = h.fields[0];
    std::vector<uint8_t> r(f.length);
    if (c.type == kPxBcd) PxPutBcd(f, r.data(), c.value);
    else if (c.type == kPxNumber || c.type == kPxCurrency || c.type == kPxTimestamp) PxPutDouble(f, r.data(), std::stod(c.value));
    else PxPutInteger(f, r.data(), std::stoll(c.value));
    EXPECT_EQ(Hex(r.data(), r.size()), c.bytes) << int(c.type) << " " << c.value;
    std::string back = c.type == kPxBcd ? PxGetBcd(f, r.data())
                       : c.type == kPxNumber || c.type == kPxCurrency || c.type == kPxTimestamp
                           ? std::to_string(PxGetDouble(f, r.data()))
                           : std::to_string(PxGetInteger(f, r.data()));
    std::string want = c.type == kPxBcd ? (c.value == "-0" ? "0" : c.value)
                       : c.type == kPxNumber || c.type == kPxCurrency || c.type == kPxTimestamp
                           ? std::to_string(std::stod(c.value) + 0.0)
                           : c.value;
    EXPECT_EQ(back, want == "-0.000000" ? "0.000000" : want) << int(c.type) << " " << c.value;
  }
}

TEST(ParadoxValues, BlankIsAllZeroAndValuesOutsideAFieldAreRefused) {
  PxHeader h;
  h.fields = {{"S", kPxShort, 2}, {"A", kPxAlpha, 3}, {"L", kPxLogical, 1}, {"B", kPxBcd, 2}};
  LayOutFields(h);
  std::vector<uint8_t> r(h.recordSize);
  for (const PxField &f : h.fields) EXPECT_TRUE(PxIsBlank(f, r.data())) << f.name;
  PxPutLogical(h.fields[2], r.data(), false);
  EXPECT_FALSE(PxIsBlank(h.fields[2], r.data()));  // false is a value, not blank
  auto code = [&](const std::function<void()> &body) -> ENGResult {
    try {
      body();
    } catch (const EngineError &e) {
      return e.code;
    }
    return kEngOk;
  };
  EXPECT_EQ(code([&] { PxPutInteger(h.fields[0], r.data(), -32768); }), kEngValueOutOfRange);  // the blank value
  EXPECT_EQ(code([&] { PxPutInteger(h.fields[0], r.data(), 32768); }), kEngValueOutOfRange);
  EXPECT_EQ(code([&] { PxPutText(h.fields[1], r.data(), "four"); }), kEngValueOutOfRange);
  EXPECT_EQ(code([&] { PxPutBcd(h.fields[3], r.data(), "1e5"); }), kEngValueOutOfRange);
  EXPECT_EQ(code([&] { PxPutBcd(h.fields[3], r.data(), std::string(31, '9')); }), kEngValueOutOfRange);
  EXPECT_EQ(code([&] { PxPutDouble(h.fields[0], r.data(), 1); }), kEngBadField);
}

// A level 3, 4 or 5 table header with two fields and no records, laid out
// as those versions did (no data header before level 4, 79-byte table name).
std::vector<uint8_t> OldTable(uint8_t version) {
  std::vector<uint8_t> b(0x800);
  b[0] = 22;        // record size: A20 + S
  b[3] = 0x08;      // header size 0x800
  b[4] = kPxHeapTable;
  b[5] = 1;         // 1 KB blocks
  b[0x21] = 2;      // fields
  b[0x39] = version;
  size_t at = version >= 5 ? 0x78 : 0x58;
  if (version >= 5) b[0x6A] = 0xB5, b[0x6B] = 0x01;  // code page 437
  b[at] = kPxAlpha, b[at + 1] = 20, b[at + 2] = kPxShort, b[at + 3] = 2;
  at += 4 + 4 + 8;
  std::memcpy(&b[at], "OLD", 3);
  at += 79;
  static const char kNames[] = "NAME\0COUNT\0\1\0\2\0ascii";
  std::memcpy(&b[at], kNames, sizeof kNames);
  return b;
}

TEST(ParadoxHeaders, LevelsThreeToSevenAreRead) {
  for (uint8_t version : {3, 4, 9, 0x0B}) {
    std::vector<uint8_t> b = OldTable(version);
    PxHeader h = ParsePxHeader(b.data(), b.size(), b.size());
    EXPECT_EQ(h.Level(), version <= 4 ? 3 : version == 9 ? 4 : 5);
    ASSERT_EQ(h.fields.size(), 2u);
    EXPECT_EQ(h.fields[0].name, "NAME");
    EXPECT_EQ(h.fields[1].name, "COUNT");
    EXPECT_EQ(h.fields[1].offset, 20);
    EXPECT_EQ(h.tableName, "OLD");
    EXPECT_EQ(h.sortOrderName, "ascii");
  }
  PxHeader made;
  made.fileType = kPxKeyedTable;
  made.keyFields = 1;
  made.tableName = "NEW.DB";
  made.fields = {{"CODE", kPxAlpha, 8}, {"PRICE", kPxBcd, 4}, {"PHOTO", kPxGraphic, 10}};
  std::vector<uint8_t> b = EncodePxHeader(made);
  PxHeader h = ParsePxHeader(b.data(), b.size(), b.size());
  EXPECT_EQ(h.Level(), 7);
  EXPECT_EQ(h.recordSize, 8 + 17 + 10);
  EXPECT_EQ(h.fields[2].name, "PHOTO");
  EXPECT_EQ(h.fields[1].size, 4);
  EXPECT_EQ(h.tableName, "NEW.DB");
  EXPECT_EQ(h.keyFields, 1);
}

TEST(ParadoxHeaders, AHeaderEndingInsideItsDataHeaderIsRefused) {
  // Level 5 and later keep a data header at 0x58-0x77: a file whose header
  // (and the file itself) ends before it must be refused before it is read.
  std::vector<uint8_t> b = OldTable(0x0B);
  b[2] = 0x59, b[3] = 0;
  b = std::vector<uint8_t>(b.begin(), b.begin() + 0x5B);  // no spare capacity to read into unnoticed
  ENGResult code = kEngOk;
  try {
    ParsePxHeader(b.data(), b.size(), b.size());
  } catch (const EngineError &e) {
    code = e.code;
  }
  EXPECT_EQ(code, kEngNotATableOfDriver);
}

class DamagedParadoxFiles : public ParadoxFixture {
 protected:
  // A keyed table of 60 records in 1 KB blocks with a memo in its own
  // block on record 1 (at 0x1000 of the .MB) and a shared-block memo on
  // record 2 (at 0x3000).
  void SetUp() override {
    auto t = Make("SOUND.DB", true);
    for (int id = 1; id <= 60; ++id)
      t->Insert(Record(*t, id, "r", 0, id == 1 ? std::string(5000, 'L') : id == 2 ? std::string(200, 's') : "").data());
  }
};

struct ParadoxFilesDamage {
  const char *what;
  const char *file;  // DB, PX or MB
  size_t offset;
  std::vector<uint8_t> bytes;
  ENGResult code;
  bool atOpen;  // else when reading record 1 or 2's memo
};

TEST_F(DamagedParadoxFiles, AreRefusedAndLeftAsTheyWere) {
  const ParadoxFilesDamage damages[] = {
      {"header size beyond the file", "DB", 2, {0xFF, 0x7F}, kEngNotATableOfDriver, true},
      {"unknown file type", "DB", 4, {9}, kEngNotATableOfDriver, true},
      {"block size code", "DB", 5, {5}, kEngNotATableOfDriver, true},
      {"more blocks than the file", "DB", 0x0C, {0xFF, 0x00}, kEngNotATableOfDriver, true},
      {"first block beyond the file", "DB", 0x0E, {0x50, 0x00}, kEngNotATableOfDriver, true},
      {"record count beyond the blocks", "DB", 6, {0xFF, 0xFF, 0x00, 0x00}, kEngNotATableOfDriver, true},
      {"field count", "DB", 0x21, {0, 0}, kEngNotATableOfDriver, true},
      {"key fields beyond the fields", "DB", 0x23, {9, 0}, kEngNotATableOfDriver, true},
      {"record size", "DB", 0, {0x30, 0}, kEngNotATableOfDriver, true},
      {"unknown field type", "DB", 0x78, {0x11}, kEngNotATableOfDriver, true},
      {"file version", "DB", 0x39, {0x0D}, kEngNotATableOfDriver, true},
      {"a block linking to itself", "DB", 0x800, {1, 0}, kEngNotATableOfDriver, true},
      {"a block linking beyond the file", "DB", 0x800, {0x40, 0}, kEngNotATableOfDriver, true},
      {"a block's record offset", "DB", 0x804, {0xFF, 0x03}, kEngNotATableOfDriver, true},
      {"a primary index root beyond it", "PX", 0x1E, {0x40, 0}, kEngIndexDamaged, true},
      {"a primary index entry naming another block", "PX", 0x800 + 6 + 4, {0x80, 0x09}, kEngIndexDamaged, true},
      {"a BLOB reference beyond the file", "DB", 0x800 + 6 + 37 + 20, {0x00, 0x00, 0x70, 0x00}, kEngNotATableOfDriver, false},
      {"a BLOB length unlike its block's", "DB", 0x800 + 6 + 37 + 24, {0x01, 0x00}, kEngNotATableOfDriver, false},
      {"a shared block's entry", "MB", 0x3000 + 12 + 5 * 63, {0xFF}, kEngNotATableOfDriver, false},
      {"a BLOB block's type", "MB", 0x1000, {0x07}, kEngNotATableOfDriver, false},
  };
  std::string db = temp_ / "SOUND.DB";
  std::vector<uint8_t> sound[3] = {FileBytes(db), FileBytes(PxSiblingPath(db, "PX")), FileBytes(PxSiblingPath(db, "MB"))};
  for (const ParadoxFilesDamage &d : damages) {
    SCOPED_TRACE(d.what);
    int which = std::string(d.file) == "DB" ? 0 : std::string(d.file) == "PX" ? 1 : 2;
    std::string path = which == 0 ? db : PxSiblingPath(db, d.file);
    for (int i = 0; i < 3; ++i) PutFileBytes(i == 0 ? db : PxSiblingPath(db, i == 1 ? "PX" : "MB"), sound[i]);
    std::vector<uint8_t> damaged = sound[which];
    ASSERT_LE(d.offset + d.bytes.size(), damaged.size());
    std::copy(d.bytes.begin(), d.bytes.end(), damaged.begin() + long(d.offset));
    PutFileBytes(path, damaged);
    ENGResult code = kEngOk;
    std::string named;  // the file the error names
    try {
      auto t = Reopen("SOUND.DB");
      for (uint32_t n = 1; n <= 2; ++n) {
        std::vector<uint8_t> r(t->Header().recordSize);
        t->ReadRecord(n, r.data());
        t->ReadBlob(t->Header().fields[5], r.data());
      }
    } catch (const EngineError &e) {
      code = e.code;
      for (int key : {kContextFile, kContextTable, kContextIndex})
        if (named.empty() && e.context.count(key)) named = e.context.at(key);
    }
    EXPECT_EQ(code, d.code);
    // A damaged family member is named: the table, its index or its BLOB file.
    const bool blobFault = !d.atOpen;
    EXPECT_EQ(named, blobFault ? PxSiblingPath(db, "MB") : path);
    EXPECT_EQ(FileBytes(path), damaged);  // nothing was written into it
    if (!d.atOpen) {  // the table opened: its other files are untouched too
      EXPECT_EQ(FileBytes(db), which == 0 ? damaged : sound[0]);
    }
  }
}

}  // namespace
