/*
 * Converts cells to a fixed run of bytes with StoreCell and back with LoadCell, and checks both
 * directions. The layout test compares each byte, and the round-trip test loads what it stored and
 * stores it again. The remaining tests cover refusals: cells whose values hold addresses, and byte
 * forms that LoadCell must reject. The value runtime fixture runs under every test, and the cells
 * that the case tables build are cleared before the next case.
 */
#include "foundation/stored_cell.h"

#include "objects/dispatch_bag.h"
#include "script/compiler/variable_area.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
using StoredCellBytes = std::array<uint8_t, kStoredCellSize>;

// Starts from zeroed bytes, so a byte that StoreCell leaves alone compares as 0. A refusal is
// reported with the tag but does not stop the test.
StoredCellBytes Store(const CVar &cell) {
  StoredCellBytes bytes{};
  EXPECT_TRUE(StoreCell(cell, bytes.data())) << "tag " << int(cell.tag);
  return bytes;
}

using StoredCellTest = ValueRuntimeTest;
}  // namespace

// The rows fix the format: numbers low byte first, the tag at byte 16 and the read-only flag at
// byte 19. Day 2451545 is 0x256859 and so gives 59 68 25 00 at byte 4, and 1000 ms is 0x3E8 at
// byte 8. Addresses are left out: the string row holds its length 3 but no trace of where "abc"
// lies.
TEST_F(StoredCellTest, LayoutOfTheStoredForm) {
  struct Case {
    const char *what;
    std::function<void(CVar &)> make;
    StoredCellBytes bytes;
  };
  const Case cases[] = {
      {"integer", [](CVar &c) { CVar::SetInt(c, 0x12345678); },
       {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0}},
      {"negative raw", [](CVar &c) { CVar::SetTag(c, TAG_RAW); c.w0.n = -2; },
       {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"float 1.0", [](CVar &c) { CVar::SetFloat(c, 1.0L); },
       {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, 0, 0, 0, 0, 0, 0, 33, 0, 0, 0}},
      {"true", [](CVar &c) { CVar::SetLogical(c, 1); },
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 34, 0, 0, 0}},
      {"date and time", [](CVar &c) { CVar::SetDateTimeConst(c, 2451545, 1000); },
       {0, 0, 0, 0, 0x59, 0x68, 0x25, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 38, 0, 0, 0}},
      {"string constant", [](CVar &c) { CVar::SetStringRef(c, "abc", 3); },
       {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 36, 0, 3, 0}},
      {"null", [](CVar &c) { CVar::SetBlank(c, TAG_NULL, 0); },
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 59, 0, 3, 0}},
      {"read-only function", [](CVar &c) { CVar::SetFunctionRef(c, 0x0102, nullptr); c.readOnly = 1; },
       {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 45, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    CVar cell{};
    c.make(cell);
    EXPECT_EQ(Store(cell), c.bytes) << c.what;
    // Clearing comes after the comparison, since a case may have given the cell something to
    // release.
    CVar::Clear(cell);
  }
}

TEST_F(StoredCellTest, EveryConstantTagReadsBackAsItWasWritten) {
  const char pool[] = "pool text";
  struct Case {
    const char *what;
    std::function<void(CVar &)> make;
    std::function<void(const CVar &, const CVar &)> same;
  };
  auto sameWord = [](const CVar &a, const CVar &b) { EXPECT_EQ(a.w0.n, b.w0.n); };
  // The loaded date must refer to the shared date object even when the original owned its date,
  // because an address cannot come back from the bytes.
  auto sameDate = [](const CVar &a, const CVar &b) {
    EXPECT_EQ(CVar::DatePairOf(a)->day, CVar::DatePairOf(b)->day);
    EXPECT_EQ(CVar::DatePairOf(a)->ms, CVar::DatePairOf(b)->ms);
    EXPECT_EQ(b.w0.object, SharedDateObject());
  };
  auto sameText = [](const CVar &a, const CVar &b) {
    EXPECT_EQ(CVar::TextRecordOf(a)->length, CVar::TextRecordOf(b)->length);
    EXPECT_STREQ(CVar::GetText(a), CVar::GetText(b));
  };
  // For tags with no value worth comparing. The loop still checks their tag, read-only flag and
  // re-stored bytes.
  auto nothing = [](const CVar &, const CVar &) {};
  // The inner lambda captures by value because it is called long after tagOnly has returned.
  auto tagOnly = [](uint8_t tag, int32_t word) {
    return [tag, word](CVar &c) { CVar::SetTag(c, tag); c.w0.n = word; };
  };
  const Case cases[] = {
      {"raw", tagOnly(TAG_RAW, 77), sameWord},
      {"integer", [](CVar &c) { CVar::SetInt(c, -123456); }, sameWord},
      {"float", [](CVar &c) { CVar::SetFloat(c, -1.0e300L / 7); },
       [](const CVar &a, const CVar &b) { EXPECT_EQ(CVar::GetFloat(a), CVar::GetFloat(b)); }},
      {"logical", [](CVar &c) { CVar::SetLogical(c, 1); }, sameWord},
      {"date", [](CVar &c) { CVar::SetDateConst(c, 2451545); }, sameDate},
      {"owned date", [](CVar &c) { CVar::SetDate(c, 2451546); }, sameDate},
      {"string", [&](CVar &c) { CVar::SetStringRef(c, pool, 9); }, sameText},
      {"owned string", [&](CVar &c) { CVar::SetString(c, pool, 9); }, sameText},
      {"time", [](CVar &c) { CVar::SetTimeConst(c, 86399999); }, sameDate},
      {"date and time", [](CVar &c) { CVar::SetDateTimeConst(c, 1721426, 1); }, sameDate},
      {"function", [](CVar &c) { CVar::SetFunctionRef(c, 300, nullptr); },
       [](const CVar &a, const CVar &b) { EXPECT_EQ(CVar::GetFunctionIndex(a), CVar::GetFunctionIndex(b)); }},
      {"name reference", tagOnly(TAG_NAMEREF, 41), sameWord},
      {"blank integer", tagOnly(TAG_BLANK_INT, 0), nothing},
      {"blank float", tagOnly(TAG_BLANK_FLOAT, 0), nothing},
      {"blank logical", tagOnly(TAG_BLANK_LOGICAL, 0), nothing},
      {"blank date", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_DATE, 0); }, sameDate},
      {"blank time", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_TIME, 0); }, sameDate},
      {"blank date and time", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_DATETIME, 0); }, sameDate},
      {"blank pointer pair", [](CVar &c) { CVar::SetTag(c, TAG_POINTER_PAIR); CVar::BlankValueOfType(c); },
       [](const CVar &, const CVar &b) { EXPECT_STREQ(b.w0.emptyText, ""); }},
      {"blank function", tagOnly(TAG_BLANK_FUNCTION, 0), nothing},
      {"null", [](CVar &c) { CVar::SetBlank(c, TAG_NULL, 0); }, sameText},
      {"blank", tagOnly(TAG_BLANK, 0), nothing},
  };
  std::vector<uint8_t> storedTags;
  for (const Case &c : cases) {
    CVar original{};
    c.make(original);
    StoredCellBytes bytes = Store(original);
    // The pool keeps a string's text right below its cell.
    std::vector<char> text;
    // sizeof takes in the closing NUL, so ten bytes are copied for a text of length 9. The vector
    // is declared before the loaded cell and outlives its Clear, so the cell may refer to the
    // copy.
    if (original.tag == TAG_STRING) text.assign(pool, pool + sizeof pool);
    CVar loaded{};
    // An assertion, because the checks below would read a cell that was never loaded.
    ASSERT_TRUE(LoadCell(bytes.data(), text.empty() ? nullptr : text.data(), loaded)) << c.what;
    EXPECT_EQ(loaded.tag, original.tag) << c.what;
    EXPECT_EQ(loaded.readOnly, original.readOnly) << c.what;
    c.same(original, loaded);
    // Storing the loaded cell must give identical bytes, so nothing that distinguishes an owned
    // value from a constant may reach the stored form.
    EXPECT_EQ(Store(loaded), bytes) << c.what;
    if (loaded.tag == TAG_STRING) {
      EXPECT_EQ(StoredTextLength(bytes.data()), 9);
    }
    storedTags.push_back(original.tag);
    CVar::Clear(original);
    CVar::Clear(loaded);
  }
  // Ties IsStorableTag to the table in both directions for tags 0 to 63: a storable tag without a
  // case fails here, and so does a case whose tag is not storable.
  for (int tag = 0; tag < 64; ++tag) {
    bool covered = std::find(storedTags.begin(), storedTags.end(), tag) != storedTags.end();
    EXPECT_EQ(IsStorableTag(static_cast<uint8_t>(tag)), covered) << "tag " << tag;
  }
}

TEST_F(StoredCellTest, ValuesThatHoldAddressesAreNotStored) {
  auto *bag = new CBDispatchBag;
  struct Case { const char *what; std::function<void(CVar &)> make; };
  const Case cases[] = {
      {"object", [&](CVar &c) { CVar::SetObject(c, bag); }},
      {"bound function", [&](CVar &c) { CVar::SetFunctionRef(c, 5, bag); }},
      {"code block", [](CVar &c) { CVar::SetCodeBlock(c, 9, nullptr); }},
      {"field", [](CVar &c) { CVar::SetFieldRef(c, 1, 0, 10, 0); }},
      {"blank string", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_STRING, 4); }},
      {"reference", [](CVar &c) { CVar::SetTag(c, TAG_REFERENCE); c.w0.cell = &c; }},
      {"call marker", [](CVar &c) { CVar::SetTag(c, TAG_CALL_MARKER); }},
  };
  for (const Case &c : cases) {
    CVar cell{};
    c.make(cell);
    StoredCellBytes bytes{};
    // The fill makes a write visible: after a refusal the first byte must still be 0xAA.
    bytes.fill(0xAA);
    EXPECT_FALSE(StoreCell(cell, bytes.data())) << c.what;
    EXPECT_EQ(bytes[0], 0xAA) << c.what;
    CVar::Clear(cell);
  }
  // Released after the loop, because two of the cases hand the bag to a cell.
  bag->Release();
}

TEST_F(StoredCellTest, StoredFormsNoConstantHasAreRefused) {
  StoredCellBytes bytes{};
  CVar cell{};
  // Byte 16 is the tag, as the layout test shows; the other bytes stay zero.
  bytes[16] = TAG_OBJECT;
  EXPECT_FALSE(LoadCell(bytes.data(), nullptr, cell));
  bytes[16] = TAG_STRING;
  EXPECT_FALSE(LoadCell(bytes.data(), nullptr, cell));  // no text
  // Four 0xFF bytes at the length's place read as -1. A text is passed this time, so its absence
  // cannot be the cause of the refusal.
  bytes[8] = 0xFF, bytes[9] = 0xFF, bytes[10] = 0xFF, bytes[11] = 0xFF;
  EXPECT_FALSE(LoadCell(bytes.data(), "x", cell));  // negative length
  // Wipes the length left by the previous step, so that only the zero id can cause the refusal.
  bytes = StoredCellBytes{};
  bytes[16] = TAG_FUNCTION;
  EXPECT_FALSE(LoadCell(bytes.data(), nullptr, cell));  // name id 0
}
