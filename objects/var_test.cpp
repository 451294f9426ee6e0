/*
 * Checks the value cell: what each tag holds and counts, how setters and getters treat it, how
 * assignment copies or shares, and what a blank of each kind looks like. Most tests make cells
 * through the fixture's Cell(), act on them with CVar's static functions, and then read the tag,
 * the words or the reference count of the held object. Counts are compared before and after an
 * operation, so a reference taken or dropped once too often shows as a wrong number. Expected
 * failures are caught as runtime error numbers, usually followed by a check that the target kept
 * its value. Bags made with NewBag() belong to the test until it calls ReleaseBags().
 */
#include "foundation/var.h"

#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "foundation/interface_ids.h"
#include "foundation/set_parent.h"
#include "objects/string_object.h"
#include "foundation/name_table.h"
#include "foundation/notify.h"
#include "foundation/watched_cells.h"
#include "foundation/runtime_error.h"
#include "script/compiler/variable_area.h"
#include "foundation/memory_block.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {
// AddRef returns the count including the new reference, so one is taken off: an object held once
// gives 2 here and the result is 1. The Release keeps the probe from changing the count.
int32_t VarCountOf(ISupports *object) {
  int32_t count = object->AddRef();
  object->Release();
  return count - 1;
}

template <typename Action>
int VarErrorOf(Action action) {
  return RaisedError(action);
}

// The text is built from the record's length and not up to the first null, so embedded nulls are
// compared too. A blank string therefore reads as empty here although its buffer holds blanks.
std::string VarText(const CVar &cell) {
  const TextRecord *text = CVar::TextRecordOf(cell);
  return std::string(text->text, text->length);
}

// Cells that the test releases at its end.
class VarTest : public ValueRuntimeTest {
 protected:
  // Cells are cleared before the base fixture's TearDown, so a test needs to clear one itself only
  // when it checks a count or needs the object gone earlier.
  void TearDown() override {
    for (CVar &cell : cells) CVar::Clear(cell);
    ValueRuntimeTest::TearDown();
  }
  // Tests keep the returned reference while asking for more cells. That works because a deque does
  // not move its elements when it grows at the end; a vector would leave the earlier references
  // dangling.
  CVar &Cell() {
    cells.emplace_back();
    CVar::Init(cells.back());
    return cells.back();
  }
  // The list keeps the reference the bag was created with. TearDown does not release it, so each
  // test that calls this ends with ReleaseBags().
  ISupports *NewBag() {
    bags.push_back(new CBDispatchBag);
    return bags.back();
  }
  // Only the creation references are dropped. A cell that still holds a bag keeps it alive until
  // TearDown clears the cell.
  void ReleaseBags() {
    for (ISupports *bag : bags) bag->Release();
    bags.clear();
  }
  std::deque<CVar> cells;
  std::vector<ISupports *> bags;
};
}  // namespace

// ---- TagFlags ----

TEST(TagFlags, OnlyTheCountedTagsHoldReferences) {
  // The loop runs over tags 0 to 63 and checks both directions: a tag outside this list must
  // report that it holds nothing. A tag wrongly reported as counted would make a release act on a
  // word that is not a reference.
  const std::set<int> counted = {35, 36, 37, 38, 40, 41, 42, 43, 44, 45, 48, 53, 54, 55, 56};
  for (int tag = 0; tag < 64; ++tag) {
    CVar cell{};
    cell.tag = static_cast<uint8_t>(tag);
    EXPECT_EQ(CVar::HoldsReference(cell), counted.count(tag) == 1) << "tag " << tag;
  }
}

TEST(TagFlags, KindsOfTheFieldAndValueTags) {
  struct Case { int tag; uint32_t flags; };
  const Case cases[] = {
      {1, TF_TABLE_FIELD | TF_CHARACTER}, {3, TF_TABLE_FIELD | TF_CHARACTER | TF_MEMO},
      {11, TF_TABLE_FIELD | TF_DATE | TF_TIME}, {22, TF_SQL_FIELD | TF_FLOAT | TF_NUMERIC},
      {25, TF_SQL_FIELD | TF_CHARACTER}, {33, TF_SCRIPT | TF_FLOAT | TF_NUMERIC},
      {38, TF_HOLDS_OBJECT | TF_SCRIPT | TF_DATE | TF_TIME}, {43, TF_HOLDS_OBJECT | TF_SCRIPT | TF_OBJECT},
      {44, TF_HOLDS_BLOCK | TF_SCRIPT | TF_CODE}, {47, TF_SQL_FIELD},
      {59, 0x32F}, {60, TF_BLANK | TF_SCRIPT}, {63, TF_SCRIPT},
  };
  for (const Case &c : cases) EXPECT_EQ(TagFlags[c.tag], c.flags) << "tag " << c.tag;
}

// How each counted tag's release and add-reference act, and that the shared
// objects and name ids are never touched.
TEST_F(VarTest, ReleaseAndAddRefActOnWhatEachTagHolds) {
  IMemoryBlock *registry = GetMemoryBlockRegistry();
  ISupports *bound = NewBag();
  // The test holds its own reference to the code block and to the pair, so both outlive the cells
  // made from them and their counts can still be read. They are released after the loop.
  void *code = registry->Alloc(32, kBlockCode);
  uint32_t codeHandle = registry->HandleOf(code);
  void *pair = registry->Alloc(8, kBlockText);

  struct Case {
    const char *what;
    std::function<void(CVar &)> make;
    std::function<int32_t(const CVar &)> count;
    int32_t change;  // what one AddRefOwned adds to the count
  };
  // For the tags whose first word is an object, the count is read through the cell itself, so it
  // works for objects that a setter has just created.
  auto objectCount = [](const CVar &cell) { return VarCountOf(cell.w0.object); };
  // For code blocks, one number carries two counts: the block's times 1000 plus the bag's. A
  // change of 1001 means that both gained a reference, while 1 means only the bag did, as when the
  // code is given by name id and not by handle. The pointer pair row adds a reference first
  // because the cell takes over the one it is given.
  const Case cases[] = {
      {"object", [&](CVar &c) { CVar::SetObject(c, bound); }, objectCount, 1},
      {"owned string", [](CVar &c) { CVar::SetCString(c, "abc"); }, objectCount, 1},
      {"blank string", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_STRING, 3); }, objectCount, 1},
      {"string constant", [](CVar &c) { CVar::SetStringRef(c, "abc", 3); }, objectCount, 0},
      {"null", [](CVar &c) { CVar::SetBlank(c, TAG_NULL, 0); }, objectCount, 0},
      {"date", [](CVar &c) { CVar::SetDate(c, 2451545); }, objectCount, 1},
      {"time", [](CVar &c) { CVar::SetTime(c, 1000); }, objectCount, 1},
      {"date and time", [](CVar &c) { CVar::SetDateTime(c, 2451545, 1000); }, objectCount, 1},
      {"blank date", [](CVar &c) { CVar::SetBlank(c, TAG_BLANK_DATE, 0); }, objectCount, 1},
      {"inline date", [](CVar &c) { CVar::SetDateConst(c, 2451545); }, objectCount, 0},
      {"code block", [&](CVar &c) { CVar::SetCodeBlock(c, codeHandle, nullptr); },
       [&](const CVar &) { return registry->RefCount(code); }, 1},
      {"bound code block", [&](CVar &c) { CVar::SetCodeBlock(c, codeHandle, bound); },
       [&](const CVar &) { return registry->RefCount(code) * 1000 + VarCountOf(bound); }, 1001},
      {"code block by name", [&](CVar &c) { CVar::SetCodeBlock(c, 0x1234, bound); },
       [&](const CVar &) { return registry->RefCount(code) * 1000 + VarCountOf(bound); }, 1},
      {"function", [&](CVar &c) { CVar::SetFunctionRef(c, 7, bound); },
       [&](const CVar &) { return VarCountOf(bound); }, 1},
      {"unbound function", [&](CVar &c) { CVar::SetFunctionRef(c, 7, nullptr); },
       [&](const CVar &) { return VarCountOf(bound); }, 0},
      {"pointer pair", [&](CVar &c) { registry->AddRef(pair); CVar::SetPointerPair(c, pair, nullptr); },
       [&](const CVar &) { return registry->RefCount(pair); }, 1},
  };
  for (const Case &c : cases) {
    CVar &cell = Cell();
    c.make(cell);
    int32_t before = c.count(cell);
    // The added reference is taken back by Release, which leaves the cell's words in place so the
    // count can be read through it again. The cell still has its first reference at that point;
    // Clear then drops that one.
    CVar::AddRefOwned(cell);
    EXPECT_EQ(c.count(cell), before + c.change) << c.what;
    CVar::Release(cell);
    EXPECT_EQ(c.count(cell), before) << c.what;
    CVar::Clear(cell);
  }
  registry->Release(code);
  registry->Release(pair);
  ReleaseBags();
}

// ---- Setters ----

TEST_F(VarTest, PlainSetters) {
  CVar &cell = Cell();
  CVar::SetInt(cell, -5);
  EXPECT_EQ(cell.tag, TAG_INT);
  EXPECT_EQ(cell.w0.n, -5);
  // Any non-zero number is stored as 1, so logical cells can be compared by their word.
  CVar::SetLogical(cell, 42);
  EXPECT_EQ(cell.tag, TAG_LOGICAL);
  EXPECT_EQ(cell.w0.n, 1);
  CVar::SetFloat(cell, 2.5L);
  EXPECT_EQ(cell.tag, TAG_FLOAT);
  EXPECT_EQ(CVar::GetFloat(cell), 2.5L);
  CVar::SetCString(cell, nullptr);
  EXPECT_EQ(VarText(cell), "");
  // The given length decides, not the terminator: the null in the middle is kept and the text has
  // three characters.
  CVar::SetString(cell, "a\0b", 3);
  EXPECT_EQ(VarText(cell), std::string("a\0b", 3));
  CVar::SetString(cell, "x", -4);  // a length below zero is an empty text
  EXPECT_EQ(VarText(cell), "");
  CVar::AllocString(cell, -1);
  EXPECT_EQ(VarText(cell), "");
}

TEST_F(VarTest, InitAndSetTagKeepTheTextMarks) {
  CVar &cell = Cell();
  CVar::SetStringRef(cell, "x", 1);
  // The bit is set directly, without WatchCell, because only the handling of the marks is tested
  // here.
  cell.marks |= kMarkWatched;
  cell.readOnly = 1;
  // SetTag and Init both drop the watched mark but keep the mark saying that the text is not
  // owned. SetTag also resets the read-only flag.
  CVar::SetTag(cell, TAG_INT);
  EXPECT_EQ(cell.marks, kMarkTextNotOwned);
  EXPECT_EQ(cell.readOnly, 0);
  cell.marks |= kMarkWatched;
  CVar::Init(cell);
  EXPECT_EQ(cell.tag, TAG_LOGICAL);
  EXPECT_EQ(cell.marks, kMarkTextNotOwned);
}

TEST_F(VarTest, AllocStringLeavesTheBufferToTheCaller) {
  CVar &cell = Cell();
  // The length is 5 at once, while the buffer holds only a terminator at its start. The caller has
  // to fill in the characters and the closing null, which is why six bytes are copied.
  CVar::AllocString(cell, 5);
  TextRecord *text = CVar::TextRecordOf(cell);
  EXPECT_EQ(text->length, 5);
  EXPECT_STREQ(text->text, "");
  std::memcpy(text->text, "hello", 6);
  EXPECT_STREQ(CVar::GetText(cell), "hello");
}

TEST_F(VarTest, BlankStringHoldsBlanksAndLengthZero) {
  CVar &cell = Cell();
  // The width of 10 becomes ten blanks in the buffer, but the length stays 0. Code that goes by
  // the length sees an empty text; code that reads up to the terminator sees the blanks.
  CVar::SetBlank(cell, TAG_BLANK_STRING, 10);
  EXPECT_EQ(cell.tag, TAG_BLANK_STRING);
  EXPECT_EQ(CVar::TextRecordOf(cell)->length, 0);
  EXPECT_STREQ(CVar::TextRecordOf(cell)->text, "          ");
}

TEST_F(VarTest, FunctionRefWithNameIdZeroIsFalseAndTakesNoReference) {
  ISupports *object = NewBag();
  CVar &cell = Cell();
  CVar::SetInt(cell, 3);
  // Name id 0 stands for no function, so the cell becomes a false logical. The bag's count stays
  // at 1, showing that no reference was taken for a binding that does not exist.
  CVar::SetFunctionRef(cell, 0, object);
  EXPECT_EQ(cell.tag, TAG_LOGICAL);
  EXPECT_EQ(cell.w0.n, 0);
  EXPECT_EQ(VarCountOf(object), 1);
  CVar::SetFunctionRef(cell, 12, object);
  EXPECT_EQ(cell.tag, TAG_FUNCTION);
  EXPECT_EQ(CVar::GetFunctionIndex(cell), 12);
  EXPECT_EQ(cell.w12.bound.dispatch, GetIBDispatch(object));
  // Replacing the bound function with an unbound one lets the bag go, so its count falls back to
  // 1.
  CVar::SetCodeOrFunction(cell, 13, nullptr);
  EXPECT_EQ(CVar::GetCodeRef(cell), 13u);
  EXPECT_EQ(VarCountOf(object), 1);
  ReleaseBags();
}

TEST_F(VarTest, SetObjectNeedsTheDispatchPart) {
  // It lives on the stack, so a cell must not be left holding it.
  CSupports plain;  // answers no interface
  CVar &cell = Cell();
  CVar::SetInt(cell, 4);
  CVar::SetObject(cell, &plain);
  EXPECT_EQ(cell.tag, TAG_INT);  // held no reference: keeps its value
  ISupports *bag = NewBag();
  CVar::SetObject(cell, bag);
  EXPECT_EQ(CVar::GetObject(cell), bag);
  // The refused object still costs the cell what it held: the bag's reference is dropped and the
  // cell becomes a logical. Above, the integer held no reference and was kept.
  CVar::SetObject(cell, &plain);
  EXPECT_EQ(cell.tag, TAG_LOGICAL);
  EXPECT_EQ(VarCountOf(bag), 1);
  CVar::SetObject(cell, bag);
  // The count must end at 2, the test's reference and one for the cell. Dropping the old reference
  // first would be dangerous if it were the last one.
  CVar::SetObject(cell, bag);  // setting a cell from what it holds
  EXPECT_EQ(VarCountOf(bag), 2);
  CVar::Clear(cell);
  ReleaseBags();
}

TEST_F(VarTest, TakeObjectHoldsTheCallersReferenceAsSetObjectWouldHoldItsOwn) {
  ISupports *previous = NewBag();
  CVar &cell = Cell();
  CVar::SetObject(cell, previous);
  // This bag is made without NewBag(), because its creation reference goes to the cell. In the
  // bags list it would be released a second time.
  auto *taken = new CBDispatchBag;  // the reference the cell takes over
  CVar::TakeObject(cell, taken, taken);
  EXPECT_EQ(VarCountOf(previous), 1) << "the cell's old object is let go";
  EXPECT_EQ(VarCountOf(taken), 1) << "no reference is added";
  // A second cell set the ordinary way serves as the model: every part of the two cells must
  // match, and only the count shows the difference, rising from 1 to 2.
  CVar &set = Cell();
  CVar::SetObject(set, taken);
  EXPECT_EQ(set.tag, cell.tag);
  EXPECT_EQ(set.w0.object, cell.w0.object);
  EXPECT_EQ(set.w12.obj.dispatch, cell.w12.obj.dispatch);
  EXPECT_EQ(set.w12.obj.member, cell.w12.obj.member);
  EXPECT_EQ(set.record, cell.record);
  EXPECT_EQ(VarCountOf(taken), 2);
  CVar::Clear(set);
  CVar::Clear(cell);  // the last reference: the bag goes
  ReleaseBags();
}

TEST_F(VarTest, StringAndDateObjectsBecomeCellsOfTheirOwn) {
  auto *string = new CStringObject("held", 4);
  // The wrapper comes with a reference for the caller and keeps the string alive after the
  // string's own reference is released. The count of 2 below is that reference plus the cell's.
  ISupports *wrapper = string->GetScriptObject();
  string->Release();
  CVar &text = Cell();
  CVar::SetStringObject(text, wrapper);
  EXPECT_EQ(VarText(text), "held");
  EXPECT_EQ(VarCountOf(wrapper), 2);
  wrapper->Release();
  CVar &notText = Cell();
  CVar::SetStringObject(notText, NewBag());
  EXPECT_EQ(notText.tag, TAG_LOGICAL);

  CVar &date = Cell();
  CVar::SetDate(date, 2451545);
  CVar &copy = Cell();
  // The new cell shares the date object and makes no copy, so both cells give the same pair
  // address. It is tagged as date and time although the source cell was a plain date.
  CVar::SetDateTimeObject(copy, date.w0.object);
  EXPECT_EQ(copy.tag, TAG_DATETIME);
  EXPECT_EQ(CVar::DatePairOf(copy), CVar::DatePairOf(date));
  ReleaseBags();
}

TEST_F(VarTest, EmptyOfTypeFollowsTheTagsKind) {
  struct Case { uint8_t tag; uint8_t result; int32_t day; int32_t ms; };
  // Only the parts that a type uses get the blank marker: a date has a blank day and 0
  // milliseconds, a time has day 0 and blank milliseconds, and a timestamp has both blank.
  // Logicals and strings become ordinary values, while numbers take a blank tag.
  const Case cases[] = {
      {TAG_FIELD_CHAR, TAG_STRING, 0, 0},   {TAG_NULL, TAG_STRING, 0, 0},
      {TAG_FIELD_LOGICAL, TAG_LOGICAL, 0, 0}, {TAG_FIELD_TIMESTAMP, TAG_DATETIME, kBlankDay, kBlankTime},
      {TAG_TIME, TAG_TIME, 0, kBlankTime},  {TAG_FIELD_DATE, TAG_DATE, kBlankDay, 0},
      {TAG_FLOAT, TAG_BLANK_FLOAT, 0, 0},   {6, TAG_BLANK_INT, 0, 0},
      {TAG_OBJECT, TAG_INT, 0, 0},  // no kind: unchanged
  };
  for (const Case &c : cases) {
    CVar &cell = Cell();
    // Starting from an integer makes the last row meaningful: a tag without a kind must leave this
    // integer as it is.
    CVar::SetInt(cell, 1);
    CVar::SetEmptyOfType(cell, c.tag);
    EXPECT_EQ(cell.tag, c.result) << int(c.tag);
    if (c.result == TAG_STRING) {
      EXPECT_EQ(VarText(cell), "");
    }
    // Other tags have no date pair to read.
    if (CVar::IsDateTag(c.result)) {
      EXPECT_EQ(CVar::DatePairOf(cell)->day, c.day) << int(c.tag);
      EXPECT_EQ(CVar::DatePairOf(cell)->ms, c.ms) << int(c.tag);
    }
  }
}

// ---- Assignment ----

TEST_F(VarTest, ReadOnlyTargetRefusesAndNothingChanges) {
  CVar &from = Cell();
  CVar::SetCString(from, "new");
  CVar &target = Cell();
  CVar::SetInt(target, 1);
  target.readOnly = 1;
  EXPECT_EQ(VarErrorOf([&] { CVar::Assign(from, target); }), 192);
  EXPECT_EQ(target.tag, TAG_INT);
  EXPECT_EQ(target.w0.n, 1);
  // The count is still 1, so the refusal comes before a reference to the new text is taken for
  // good.
  EXPECT_EQ(VarCountOf(from.w0.object), 1);

  // Assigning to a reference cell acts on the cell it points to. The read-only flag that counts is
  // therefore the target's, and the reference keeps its own tag after the store.
  CVar &reference = Cell();
  CVar::SetTag(reference, TAG_REFERENCE);
  reference.w0.cell = &target;
  EXPECT_EQ(VarErrorOf([&] { CVar::Assign(from, reference); }), 192);
  target.readOnly = 0;
  CVar::Assign(from, reference);
  EXPECT_EQ(VarText(target), "new");
  EXPECT_EQ(reference.tag, TAG_REFERENCE);
}

namespace {
int assignmentNotices = 0;
// Only code 1, the notice of a change, is counted; the comparison adds 1 or 0.
void CountNotice(void *, ISupports *, int code) { assignmentNotices += code == 1; }
}  // namespace

// The inline form of assignment that a built-in storing a value per call
// uses ends as Assign does for every kind of target: the value, the error,
// the reference followed, the watcher told.
TEST_F(VarTest, TheInlineAssignmentOfANumberEndsAsAssignDoes) {
  auto *observer = new CBDispatchBag;
  GetInterfaceAs<INotify>(observer, IID_INotify)->Advise(kNotifyChanges, CountNotice, nullptr);
  struct Target {
    const char *what;
    void (*make)(CVar &cell, CVar &referent, ISupports *observer);
  };
  // Each entry prepares a fresh target, so both forms of assignment start from the same state.
  // Five targets with three sources give 15 pairs, each run twice.
  const Target targets[] = {
      {"a logical", [](CVar &, CVar &, ISupports *) {}},
      {"a string", [](CVar &cell, CVar &, ISupports *) { CVar::SetCString(cell, "held text"); }},
      {"a reference to another cell",
       [](CVar &cell, CVar &referent, ISupports *) {
         CVar::SetTag(cell, TAG_REFERENCE);
         cell.w0.cell = &referent;
       }},
      {"a read-only number",
       [](CVar &cell, CVar &, ISupports *) {
         CVar::SetInt(cell, 1);
         cell.readOnly = 1;
       }},
      {"a watched number",
       [](CVar &cell, CVar &, ISupports *watcher) {
         CVar::SetInt(cell, 1);
         WatchCell(&cell, watcher);
       }},
  };
  CVar &integer = Cell();
  CVar::SetInt(integer, 7);
  CVar &number = Cell();
  CVar::SetFloat(number, 2.5L);
  CVar &logical = Cell();
  CVar::SetLogical(logical, 1);
  for (const Target &target : targets) {
    // The sources are a number, a float and a logical, none of which holds a reference.
    for (const CVar *from : {&integer, &number, &logical}) {
      struct Outcome {
        int error;
        uint8_t tag;
        int32_t word;
        uint8_t referentTag;
        int32_t referentWord;
        int notices;
      } outcomes[2];
      // Run 0 uses Assign and gives the expected outcome; run 1 uses the inline form and is
      // compared with it.
      for (int inline_ = 0; inline_ < 2; ++inline_) {
        CVar &cell = Cell();
        CVar &referent = Cell();
        target.make(cell, referent, observer);
        // The counter is reset after the target is set up, so only the assignment under test is
        // counted.
        assignmentNotices = 0;
        const int error = VarErrorOf([&] {
          if (inline_)
            CVar::AssignPlainInline(*from, cell);
          else
            CVar::Assign(*from, cell);
        });
        // A reference's word is its referent's address, which differs per twin.
        const int32_t word = cell.tag == TAG_REFERENCE ? cell.w0.cell == &referent : cell.w0.n;
        outcomes[inline_] = {error, cell.tag, word, referent.tag, referent.w0.n, assignmentNotices};
        // The cells stay in the fixture until TearDown, which comes after the observer's release
        // at the end of this test. The watch is therefore taken off here, and the read-only flag
        // and the pointer to the referent are reset as well.
        if (cell.marks & kMarkWatched) UnwatchCell(&cell);
        cell.readOnly = 0;
        if (cell.tag == TAG_REFERENCE) CVar::Init(cell);
      }
      const std::string what = std::string(target.what) + " given tag " + std::to_string(from->tag);
      EXPECT_EQ(outcomes[1].error, outcomes[0].error) << what;
      EXPECT_EQ(outcomes[1].tag, outcomes[0].tag) << what;
      EXPECT_EQ(outcomes[1].word, outcomes[0].word) << what;
      EXPECT_EQ(outcomes[1].referentTag, outcomes[0].referentTag) << what;
      EXPECT_EQ(outcomes[1].referentWord, outcomes[0].referentWord) << what;
      EXPECT_EQ(outcomes[1].notices, outcomes[0].notices) << what;
    }
  }
  observer->Release();
}

TEST_F(VarTest, StringConstantIsCopiedIntoTheVariable) {
  char pool[] = "constant";
  CVar &constant = Cell();
  CVar::SetStringRef(constant, pool, 8);
  CVar &variable = Cell();
  CVar::Assign(constant, variable);
  // Changing the pool after the assignment shows that the variable has its own characters. A
  // variable that kept pointing at the constant would now read CHANGED!.
  std::memcpy(pool, "CHANGED!", 8);
  EXPECT_EQ(variable.tag, TAG_STRING);
  EXPECT_EQ(variable.marks & kMarkTextNotOwned, 0);
  EXPECT_EQ(VarText(variable), "constant");
}

TEST_F(VarTest, OwnedStringIsSharedUntilMadeUnique) {
  CVar &a = Cell();
  CVar::SetCString(a, "shared");
  CVar &b = Cell();
  CVar::Assign(a, b);
  EXPECT_EQ(b.w0.object, a.w0.object);
  EXPECT_EQ(VarCountOf(a.w0.object), 2);
  // Assignment shares the string object, so editing the text in place would change both variables.
  // MakeUnique must come before such an edit: it gives b an object of its own and drops a's count
  // from 2 to 1.
  CVar::MakeUnique(b);
  EXPECT_NE(b.w0.object, a.w0.object);
  EXPECT_EQ(VarCountOf(a.w0.object), 1);
  CVar::TextRecordOf(b)->text[0] = 'S';
  EXPECT_EQ(VarText(a), "shared");
  EXPECT_EQ(VarText(b), "Shared");
  ISupports *own = b.w0.object;
  CVar::MakeUnique(b);  // already its own: nothing happens
  EXPECT_EQ(b.w0.object, own);
}

TEST_F(VarTest, ConstantIntoAnUnsharedStringReusesItsObject) {
  CVar &variable = Cell();
  CVar::SetCString(variable, "old text");
  ISupports *object = variable.w0.object;
  CVar &constant = Cell();
  CVar::SetStringRef(constant, "a longer new text", 17);
  // The new text has 17 characters and the old one 8, so the object is kept even though its text
  // has to grow.
  CVar::Assign(constant, variable);
  EXPECT_EQ(variable.w0.object, object);
  EXPECT_EQ(VarText(variable), "a longer new text");
  // Shared, it gets a new object instead.
  CVar &other = Cell();
  CVar::Assign(variable, other);
  // Reusing the object now would also change the other variable, which holds it too.
  CVar::Assign(constant, variable);
  EXPECT_NE(variable.w0.object, object);
  EXPECT_EQ(VarText(other), "a longer new text");
}

TEST_F(VarTest, StringAssignedFromItsOwnTextSurvives) {
  CVar &variable = Cell();
  CVar::SetCString(variable, "abcdef");
  CVar &part = Cell();
  // The source points into the variable's own buffer: offset 2 and length 3 give cde. The target
  // is an unshared string, whose object assignment reuses, so the characters must be taken before
  // the old buffer is overwritten or freed.
  CVar::SetStringRef(part, CVar::TextRecordOf(variable)->text + 2, 3);
  CVar::Assign(part, variable);
  EXPECT_EQ(VarText(variable), "cde");
  // Self-assignment must neither lose the text nor leave an extra reference, so the count stays at
  // 1.
  CVar::Assign(variable, variable);
  EXPECT_EQ(VarText(variable), "cde");
  EXPECT_EQ(VarCountOf(variable.w0.object), 1);
}

TEST_F(VarTest, InlineDateIsMaterialisedInTheTarget) {
  CVar &constant = Cell();
  CVar::SetDateTimeConst(constant, 2451545, 43200000);
  // A constant date holds no object of its own. It points to the shared one and carries the day
  // and time in the cell, so no count has to be kept for it.
  EXPECT_EQ(constant.w0.object, SharedDateObject());
  CVar &variable = Cell();
  CVar::Assign(constant, variable);
  EXPECT_EQ(constant.w0.object, SharedDateObject());
  EXPECT_NE(variable.w0.object, SharedDateObject());
  EXPECT_EQ(variable.tag, TAG_DATETIME);
  EXPECT_EQ(CVar::DatePairOf(variable)->day, 2451545);
  EXPECT_EQ(CVar::DatePairOf(variable)->ms, 43200000);
  // The variable's pair is separate storage, so writing to it leaves the constant's day at
  // 2451545.
  CVar::DatePairOf(variable)->day = 1;
  EXPECT_EQ(CVar::DatePairOf(constant)->day, 2451545);
}

TEST_F(VarTest, NullAndPlainValuesCopy) {
  CVar &target = Cell();
  CVar::SetCString(target, "was a string");
  CVar::Assign(NullValueCell(), target);
  EXPECT_EQ(target.tag, TAG_NULL);
  EXPECT_STREQ(CVar::GetText(target), "");
  CVar &number = Cell();
  // The value -0.125 is exact in binary, so the comparison needs no tolerance.
  CVar::SetFloat(number, -0.125L);
  CVar::Assign(number, target);
  EXPECT_EQ(CVar::GetFloat(target), -0.125L);
}

namespace {
// A control that records the owner it is attached to.
class Control : public CBDispatchBag, public ISetParent {
 public:
  // ISetParent is a second base and lies at another address than the bag part. The cast must come
  // before the pointer turns into a void pointer, which can no longer be adjusted.
  void *GetInterface(int id) override {
    if (id == IID_ISetParent) return static_cast<ISetParent *>(this);
    return CBDispatchBag::GetInterface(id);
  }
  void SetParent(ISupports *owner) override { parent = owner; }
  // No reference is taken on the owner, so an owner and its control do not keep each other alive
  // through this pointer.
  ISupports *parent = nullptr;
};

// Answering the container id is all that sets this class apart from a plain bag, which the test
// uses as the opposite case.
class Form : public CBDispatchBag {
 public:
  void *GetInterface(int id) override {
    if (id == IID_IControlContainer) return this;
    return CBDispatchBag::GetInterface(id);
  }
};
}  // namespace

TEST_F(VarTest, MemberTargetStoresThroughItsOwnerAndAttachesControlsToForms) {
  auto *form = new Form;
  auto *control = new Control;
  uint32_t handle = FindMemberOrFail(form, InternNameCopy("button1"), true);
  CVar &member = Cell();
  CVar::SetObject(member, form);
  // An object cell whose member part holds a handle names that member as the target. Assign then
  // stores into the owner and leaves the cell alone, where a plain object cell would be
  // overwritten. The handle is set after SetObject, which fills in the member part itself.
  member.w12.obj.member = handle;
  CVar &value = Cell();
  CVar::SetObject(value, control);
  CVar::Assign(value, member);
  EXPECT_EQ(control->parent, form);
  CVar &read = Cell();
  form->GetValue(handle, read);
  EXPECT_EQ(read.w0.object, control);
  EXPECT_EQ(member.w12.obj.member, handle);  // the reference itself is unchanged

  // A plain object owner attaches nothing.
  auto *plain = new CBDispatchBag;
  auto *other = new Control;
  CVar::SetObject(member, plain);
  member.w12.obj.member = FindMemberOrFail(plain, InternNameCopy("x"), true);
  CVar::SetObject(value, other);
  CVar::Assign(value, member);
  EXPECT_EQ(other->parent, nullptr);
  // The cells go first, then the owners are closed, and last the creation references are dropped.
  // The cells are cleared again in TearDown, when they hold nothing. The element type of the list
  // is written out because the four pointers have different types and it could not be deduced.
  for (CVar &cell : cells) CVar::Clear(cell);
  GetIBDispatch(form)->Close();
  GetIBDispatch(plain)->Close();
  for (ISupports *object : std::initializer_list<ISupports *>{form, control, plain, other}) object->Release();
}

// ---- Blanks ----

TEST_F(VarTest, BlankValueOfEachType) {
  struct Case {
    const char *what;
    std::function<void(CVar &)> make;
    uint8_t blank;
  };
  // For numeric fields the width and decimals choose the blank: width 8 without decimals gives an
  // integer, width 10 a float, and decimals give a float even at width 6. Kinds without a blank of
  // their own, such as objects and field tag 16, become null.
  const Case cases[] = {
      {"integer", [](CVar &c) { CVar::SetInt(c, 1); }, TAG_BLANK_INT},
      {"float", [](CVar &c) { CVar::SetFloat(c, 1.5L); }, TAG_BLANK_FLOAT},
      {"logical", [](CVar &c) { CVar::SetLogical(c, 1); }, TAG_BLANK_LOGICAL},
      {"date", [](CVar &c) { CVar::SetDate(c, 2451545); }, TAG_BLANK_DATE},
      {"time", [](CVar &c) { CVar::SetTime(c, 5); }, TAG_BLANK_TIME},
      {"date and time", [](CVar &c) { CVar::SetDateTime(c, 1, 5); }, TAG_BLANK_DATETIME},
      {"function", [](CVar &c) { CVar::SetFunctionRef(c, 3, nullptr); }, TAG_BLANK_FUNCTION},
      {"pointer pair", [](CVar &c) {
         // The cell takes over the reference that Alloc returns, so the test has nothing to
         // release.
         CVar::SetPointerPair(c, GetMemoryBlockRegistry()->Alloc(4, kBlockText), nullptr);
       }, TAG_BLANK_POINTER_PAIR},
      {"object", [this](CVar &c) { CVar::SetObject(c, NewBag()); }, TAG_NULL},
      {"logical field", [](CVar &c) { CVar::SetFieldRef(c, 4, 0, 1, 0); }, TAG_BLANK_LOGICAL},
      {"narrow numeric field", [](CVar &c) { CVar::SetFieldRef(c, 5, 0, 8, 0); }, TAG_BLANK_INT},
      {"wide numeric field", [](CVar &c) { CVar::SetFieldRef(c, 5, 0, 10, 0); }, TAG_BLANK_FLOAT},
      {"numeric field with decimals", [](CVar &c) { CVar::SetFieldRef(c, 21, 0, 6, 2); }, TAG_BLANK_FLOAT},
      {"timestamp field", [](CVar &c) { CVar::SetFieldRef(c, 11, 0, 8, 0); }, TAG_BLANK_DATETIME},
      {"other field", [](CVar &c) { CVar::SetFieldRef(c, 16, 0, 8, 0); }, TAG_NULL},
  };
  for (const Case &c : cases) {
    CVar &cell = Cell();
    c.make(cell);
    CVar::BlankValueOfType(cell);
    EXPECT_EQ(cell.tag, c.blank) << c.what;
    // Day and time are both blank for all three date kinds, unlike SetEmptyOfType, which leaves
    // the unused part at 0.
    if (CVar::IsDateTag(c.blank)) {
      EXPECT_EQ(CVar::DatePairOf(cell)->day, kBlankDay) << c.what;
      EXPECT_EQ(CVar::DatePairOf(cell)->ms, kBlankTime) << c.what;
    }
  }
  ReleaseBags();
}

TEST_F(VarTest, BlankCharacterFieldIsAsWideAsTheField) {
  CVar &cell = Cell();
  // The width of 5 from the field reference decides the number of blanks; no table has to be open
  // for it.
  CVar::SetFieldRef(cell, TAG_FIELD_CHAR, 2, 5, 0);
  CVar::BlankValueOfType(cell);
  EXPECT_EQ(cell.tag, TAG_BLANK_STRING);
  EXPECT_STREQ(CVar::TextRecordOf(cell)->text, "     ");
  EXPECT_EQ(CVar::TextRecordOf(cell)->length, 0);
}

TEST_F(VarTest, BlankStringKeepsItsTextAndBlanksStayAsTheyAre) {
  CVar &cell = Cell();
  CVar::SetCString(cell, "kept");
  // Only the tag changes: the text and its length of 4 stay readable. A second call finds a blank
  // and leaves it so.
  CVar::BlankValueOfType(cell);
  EXPECT_EQ(cell.tag, TAG_BLANK_STRING);
  EXPECT_EQ(VarText(cell), "kept");
  CVar::BlankValueOfType(cell);
  EXPECT_EQ(cell.tag, TAG_BLANK_STRING);
}

// ---- Getters ----

TEST_F(VarTest, GettersRaiseTypeErrorsForOtherKinds) {
  CVar &number = Cell();
  CVar::SetInt(number, 1);
  // An integer is none of the kinds that these getters accept, so each must raise 163 and not
  // return the cell's word as something else.
  const std::vector<std::function<void()>> getters = {
      [&] { CVar::GetObject(number); },       [&] { CVar::GetCodeBlock(number); },
      [&] { CVar::GetCodeBlockSource(number); }, [&] { CVar::GetFunctionIndex(number); },
      [&] { CVar::GetCodeRef(number); },     [&] { CVar::GetText(number); },
  };
  for (const auto &getter : getters) EXPECT_EQ(VarErrorOf(getter), 163);
}

TEST_F(VarTest, CodeBlockKeepsItsSourceBehindCodeAndPool) {
  // flags, total, pool, code, then 6 bytes of code and 4 of pool, then the text.
  const char source[] = "||x+1";
  // The block has a 16-byte header, 10 bytes of code and pool, and the source with its terminator,
  // 6 bytes: 32 in all. The source starts at 26, which is 16 plus 6 plus 4, and that is where
  // GetCodeBlockSource has to find it.
  std::vector<char> block(16 + 10 + sizeof source);
  int32_t header[4] = {0x20, 10, 4, 6};
  std::memcpy(block.data(), header, sizeof header);
  std::memcpy(block.data() + 26, source, sizeof source);
  IMemoryBlock *registry = GetMemoryBlockRegistry();
  void *data = registry->AllocCopy(block.data(), block.size(), kBlockCode);
  CVar &cell = Cell();
  CVar::SetCodeBlock(cell, registry->HandleOf(data), nullptr);
  registry->Release(data);  // the cell keeps the block alive
  EXPECT_STREQ(CVar::GetCodeBlockSource(cell), "||x+1");
  EXPECT_EQ(CVar::GetCodeRef(cell), registry->HandleOf(data));
  // The value 0x44 is not a block's handle, so there is no source to return and the getter gives a
  // null pointer without raising an error.
  CVar::SetCodeBlock(cell, 0x44, nullptr);
  EXPECT_EQ(CVar::GetCodeBlockSource(cell), nullptr);
}

TEST_F(VarTest, TextOfFieldsNeedsTheirTableAndOthersAreNotText) {
  CVar &field = Cell();
  CVar::SetFieldRef(field, TAG_FIELD_CHAR, 3, 10, 0);
  EXPECT_EQ(VarErrorOf([&] { CVar::GetText(field); }), 34);  // no table is open in that work area
  CVar &target = Cell();
  CVar::SetInt(target, 8);
  // The field is read before the target is touched, so after the error the target still holds 8.
  // The same is checked for an SQL field.
  EXPECT_EQ(VarErrorOf([&] { CVar::Assign(field, target); }), 34);
  EXPECT_EQ(target.w0.n, 8);
  CVar::SetFieldRef(field, TAG_SQL_CHAR, 3, 10, 0);
  EXPECT_EQ(VarErrorOf([&] { CVar::Assign(field, target); }), 34);
  EXPECT_EQ(target.tag, TAG_INT);
  CVar &date = Cell();
  CVar::SetDate(date, 5);
  EXPECT_EQ(VarErrorOf([&] { CVar::GetText(date); }), 163);
}

TEST_F(VarTest, FieldReferencePartsSitWhereTheStoredFormHasThem) {
  CVar &field = Cell();
  CVar::SetFieldRef(field, 7, -1, 0x1234, 3);
  // The pointer looks at the live cell, so the byte changed by SetFieldBlank further down is seen
  // without taking it again.
  const auto *bytes = reinterpret_cast<const uint8_t *>(&field);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[5], 3);
  // The width 0x1234 is stored low byte first. The slot -1 fills bytes 0 and 1, and the decimals
  // are in byte 5.
  EXPECT_EQ(bytes[10], 0x34);
  EXPECT_EQ(bytes[11], 0x12);
  EXPECT_FALSE(CVar::FieldIsBlank(field));
  CVar::SetFieldBlank(field, true);
  // The blank state is one bit in byte 4. Setting it must leave the slot, width and decimals as
  // they were, which the last three checks confirm.
  EXPECT_EQ(bytes[4], 0x04);
  EXPECT_EQ(CVar::FieldSlot(field), -1);
  EXPECT_EQ(CVar::FieldWidth(field), 0x1234);
  EXPECT_EQ(CVar::FieldDecimals(field), 3);
}
