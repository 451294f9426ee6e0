// Record filters and cursor layers through the library as the system calls
// them: filter trees judged against a five-record fixture, callbacks with
// priorities, aborts and failures, expression texts through a test host,
// and layers: every public cursor operation entering its slot, the fixed
// stacking order, removal from the middle, clones without layers and calls
// to layer-internal slots.
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "platform/engine/include/corda/cursor_layer.h"
#include "platform/engine/tests/filter_tree_builder.h"
#include "platform/engine/tests/koral_fixture.h"

// A namespace of its own keeps the using-directive below out of the other
// sources of a unity build.
namespace filter_layers_test {

namespace {

using namespace filter_tree_builder;

// Counts days with years that begin in March, then subtracts the count of 0001-01-01 so that this
// date becomes day 1. Date(1990, 1, 1) gives 726773 - 306 + 1 = 726468.
int32_t Date(int year, int month, int day) {
  // Days since 0001-01-01 (day 1), proleptic Gregorian.
  auto days = [](int y, int m, int d) {
    // January and February belong to the previous year here, so a leap day is the last day of its
    // year and shifts no later month.
    y -= m <= 2;
    // Months from March on repeat a pattern of 153 days in five, which (153 * k + 2) / 5 turns
    // into the days before month k: 0 for March, 306 for January. The divisions truncate toward
    // zero, so y must not be negative; dates from year 1 on meet that.
    int era = y / 400, yoe = y - era * 400, doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  };
  return days(year, month, day) - days(1, 1, 1) + 1;
}

// Callbacks see this: what they answer per record, and the calls made.
struct CallbackScript {
  // A record without an entry is accepted. The tests use 0 to reject, -1 to fail and -2 to abort.
  std::map<uint32_t, int16_t> answers;  // record -> answer (default 1)
  // One (script name, record) pair per call, in call order; nothing clears it between scans.
  std::vector<std::pair<int, uint32_t>> calls;
  int name = 0;
};

// The filter's client data must be the address of a CallbackScript that lives as long as the
// filter can still be called. The call is logged before the answer is looked up, so rejected,
// failing and aborting records appear in the log too.
int16_t Scripted(uintptr_t clientData, void *, uint32_t record) {
  auto *s = reinterpret_cast<CallbackScript *>(clientData);
  s->calls.push_back({s->name, record});
  auto found = s->answers.find(record);
  return found == s->answers.end() ? 1 : found->second;
}

// The expected lists in the tests are record numbers 1 to 5 in the order SetUp appends the rows.
// Changing a row, its order or a field's position changes the expected results throughout, in the
// layer tests as well.
class RecordFilters : public KoralTables {
 protected:
  void SetUp() override {
    KoralTables::SetUp();
    // Trees address these fields by position starting at 1, so NAME is 1, CITY 2, AGE 3, BORN 4
    // and VIP 5.
    ASSERT_EQ(Create("PEOPLE", {{"NAME", 513, 10, 0}, {"CITY", 513, 8, 0}, {"AGE", 514, 3, 0},
                                {"BORN", 517, 8, 0}, {"VIP", 516, 1, 0}}),
              kEngOk);
    ASSERT_EQ(Open("PEOPLE", cursor_), kEngOk);
    // A nullptr leaves the field blank. Record 2 has no BORN, 3 no CITY, 4 no AGE and 5 no VIP, so
    // each field but NAME has exactly one blank for the blank-handling cases.
    AppendTexts(cursor_, {"SMITHSON", "ROME", "30", "19900101", "T"});
    AppendTexts(cursor_, {"Smith", "OSLO", "45", nullptr, "F"});
    AppendTexts(cursor_, {"JONES", nullptr, "22", "20000229", "T"});
    AppendTexts(cursor_, {"SMITH", "ROME", nullptr, "19850615", "F"});
    AppendTexts(cursor_, {"brown", "LIMA", "60", "19900101", nullptr});
  }

  // A null tree leaves the decision to the callback alone, and a null callback leaves it to the
  // tree. The new filter judges nothing until it is activated.
  ENGResult Add(const std::vector<uint8_t> *tree, CordaFilterCallback *callback, CallbackScript *script,
                uint16_t priority, uint16_t canAbort, ENGHandle &filter) {
    return ENG_OP(EngineAddRecordFilter)(cursor_, reinterpret_cast<uintptr_t>(script), priority, canAbort,
                                         tree ? tree->data() : nullptr, callback, &filter);
  }

  // The record numbers a scan delivers, and the results of its moves.
  std::vector<uint32_t> Scan(std::vector<ENGResult> *results = nullptr) {
    // Rewinds the cursor first, so the outcome does not depend on where an earlier step left it. A
    // scan therefore also moves the cursor, normally to the end.
    std::vector<uint32_t> out;
    std::vector<uint8_t> r = Blank(cursor_);
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
    // Five records and the end take six moves; the bound stops a cursor that never reports its end
    // from hanging the test.
    for (int guard = 0; guard < 20; ++guard) {
      EngineRecordProperties p{};
      ENGResult result = ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), &p);
      // Stored before the loop can break, so the last entry is the result that ended the scan.
      if (results) results->push_back(result);
      // A failed callback does not end the scan: that move still delivers a record, the next one
      // that passes.
      if (result != kEngOk && result != kEngCallbackFailed) break;
      out.push_back(p.recordNumber);
    }
    return out;
  }

  ENGHandle cursor_ = 0;
};

// Each case is checked three ways: inactive it hides nothing, active it yields the listed records
// in a scan, and the record count agrees with that list.
TEST_F(RecordFilters, TreesSelectTheExpectedRecords) {
  struct Case {
    const char *name;
    TreeNode tree;
    std::vector<uint32_t> records;
  };
  // Compare takes the operator, a case-insensitive flag and the number of characters. Five
  // characters of "SMITH" match SMITHSON (1) and SMITH (4), and with the flag also Smith (2). In
  // the nested case record 1 passes by ROME and 30 > 25, record 2 by a false VIP and a blank BORN.
  // Record 4 fails both sides: its blank AGE reads as 0 and its BORN is filled. "SMITHSONIAN" has
  // 11 characters against a field of 10, so no record can equal it.
  const std::vector<Case> cases = {
      {"partial five-character compare", Compare(kEq, 0, 5, Field(1, "NAME"), String("SMITH")), {1, 4}},
      {"the same, case-insensitive", Compare(kEq, 1, 5, Field(1, "NAME"), String("smith")), {1, 2, 4}},
      {"whole-field equality ignores trailing blanks", Binary(kEq, Field(1, "NAME"), String("SMITH")), {4}},
      {"is blank", Unary(kBlank, Field(2, "CITY")), {3}},
      {"an empty string equals a blank field", Binary(kEq, Field(2, "CITY"), String("")), {3}},
      {"is not blank", Unary(kNotBlank, Field(3, "")), {1, 2, 3, 5}},
      {"nested AND/OR with NOT",
       Binary(kOr, Binary(kAnd, Binary(kEq, Field(2, "CITY"), String("ROME")), Binary(kGt, Field(3, "AGE"), Constant(6, int32_t(25)))),
              Binary(kAnd, Unary(kNot, Field(5, "VIP")), Unary(kBlank, Field(4, "BORN")))),
       {1, 2}},
      {"unsatisfiable constant (longer than the field)", Binary(kEq, Field(1, "NAME"), String("SMITHSONIAN")), {}},
      {"unsatisfiable partial compare", Compare(kEq, 1, 11, Field(1, "NAME"), String("SMITHSONIAN")), {}},
      {"its negation holds everywhere", Unary(kNot, Binary(kEq, Field(1, "NAME"), String("SMITHSONIAN"))), {1, 2, 3, 4, 5}},
      {"dates; a blank date is before all", Binary(kGe, Field(4, "BORN"), Constant(2, Date(1990, 1, 1))), {1, 3, 5}},
      {"a blank date compares low", Binary(kLt, Field(4, "BORN"), Constant(2, Date(1986, 1, 1))), {2, 4}},
      {"a logical field as the condition", Field(5, "VIP"), {1, 3}},
      {"a blank number reads as zero", Binary(kNe, Field(3, "AGE"), Constant(7, 45.0)), {1, 3, 4, 5}},
      {"character order, blank lowest", Binary(kLt, Field(2, "CITY"), String("OSLO")), {3, 5}},
      {"logical constant", Binary(kEq, Field(5, "VIP"), Constant(4, uint16_t(0))), {2, 4, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> tree = Serialise(c.tree);
    ENGHandle filter = 0;
    ASSERT_EQ(Add(&tree, nullptr, nullptr, 1, 0, filter), kEngOk);
    EXPECT_EQ(Scan().size(), 5u) << "added filters start inactive";
    ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter), kEngOk);
    EXPECT_EQ(Scan(), c.records);
    // Starts at a value no case expects, so an empty result must really be written by the call.
    uint32_t count = 99;
    EXPECT_EQ(ENG_OP(EngineGetRecordCount883)(cursor_, &count), kEngOk);
    EXPECT_EQ(count, c.records.size());
    // Filters on a cursor act together, so one left behind would also narrow the next case.
    ASSERT_EQ(ENG_OP(EngineDropRecordFilter)(cursor_, filter), kEngOk);
  }
}

// Starts from well-formed trees and damages one thing at a time, so each refusal can be traced to
// that one defect.
TEST_F(RecordFilters, MalformedTreesAreRefused) {
  // Overwrites the 16-bit value at byte offset at, low byte first, in a serialised copy; at + 1
  // must lie inside the block.
  auto patched = [](TreeNode tree, size_t at, uint16_t value) {
    std::vector<uint8_t> b = Serialise(tree);
    b[at] = uint8_t(value), b[at + 1] = uint8_t(value >> 8);
    return b;
  };
  // Three nodes: the comparison, the field and the literal. The patches count 10 bytes of header
  // and 16 per node, so 10 + 8 and 10 + 10 are the root's operands and 10 + 16 + 10 lies in the
  // second node. Operands are offsets from the first node: 16 and 32 are valid here, 17 falls
  // between nodes and 48 is just past the third.
  TreeNode equal = Binary(kEq, Field(1, "NAME"), String("X"));
  const std::vector<std::pair<const char *, std::vector<uint8_t>>> cases = {
      {"version 2", patched(equal, 0, 2)},
      {"size beyond its literal pool", patched(equal, 2, 9)},
      {"no nodes", patched(equal, 4, 0)},
      {"operand pointing back at the root", patched(equal, 10 + 8, 0)},
      {"operand not on a slot", patched(equal, 10 + 8, 17)},
      {"one operand under two nodes", patched(Binary(kAnd, Field(5, "VIP"), Field(5, "VIP")), 10 + 10, 16)},
      {"operand past the last node", patched(equal, 10 + 10, 48)},
      {"unknown node class", patched(equal, 10, 6)},
      {"field number beyond the fields", Serialise(Unary(kBlank, Field(9, "")))},
      {"field number and name disagree", Serialise(Unary(kBlank, Field(1, "CITY")))},
      {"literal beyond the block", patched(equal, 10 + 16 + 10, 500)},
      {"comparison of different types", Serialise(Binary(kEq, Field(1, "NAME"), Constant(6, int32_t(5))))},
      {"a character field as a condition", Serialise(Field(1, "NAME"))},
      {"a condition as a value", Serialise(Binary(kEq, Unary(kBlank, Field(1, "NAME")), Field(5, "VIP")))},
      {"constant of the wrong size", patched(Binary(kEq, Field(3, "AGE"), Constant(6, int32_t(1))), 10 + 32 + 10, 3)},
  };
  for (const auto &[name, tree] : cases) {
    SCOPED_TRACE(name);
    ENGHandle filter = 0;
    EXPECT_EQ(Add(&tree, nullptr, nullptr, 1, 0, filter), kEngBadFilterTree);
  }
  // The caller's retry without the tree succeeds.
  CallbackScript script;
  ENGHandle filter = 0;
  EXPECT_EQ(Add(nullptr, Scripted, &script, 1, 0, filter), kEngOk);
  // A handle that was never given out is refused by both activation and dropping.
  EXPECT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter + 1000), kEngNotApplicable);
  EXPECT_EQ(ENG_OP(EngineDropRecordFilter)(cursor_, filter + 1000), kEngNotApplicable);
}

// The filter with priority 9 is added and activated before the one with priority 2, so the call
// logs show that the lower number judges first, whatever the order of adding.
TEST_F(RecordFilters, PrioritiesOrderTheFiltersAndTreesRunBeforeCallbacks) {
  CallbackScript late, early;
  late.name = 2, early.name = 1;
  // Record 4 passes the tree and is rejected by the late callback, while record 3 is rejected by
  // the tree. The two rejections show up differently in the late log.
  late.answers = {{4, 0}};
  std::vector<uint8_t> notJones = Serialise(Unary(kNot, Binary(kEq, Field(1, "NAME"), String("JONES"))));
  ENGHandle a = 0, b = 0;
  ASSERT_EQ(Add(&notJones, Scripted, &late, 9, 0, a), kEngOk);
  ASSERT_EQ(Add(nullptr, Scripted, &early, 2, 0, b), kEngOk);
  // Shared log: both scripts write into late's.
  early.calls.clear();
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, a), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, b), kEngOk);
  // Record 3 falls to the tree and record 4 to the late callback; the early filter accepts
  // everything.
  EXPECT_EQ(Scan(), (std::vector<uint32_t>{1, 2, 5}));
  // The early filter saw every record; the late one's tree kept record 3 from its callback.
  EXPECT_EQ(early.calls.size(), 5u);
  // Had the late filter run first, the early one would have missed records 3 and 4 and logged
  // three calls instead of five.
  std::vector<uint32_t> lateRecords;
  for (auto [name, record] : late.calls) lateRecords.push_back(record);
  EXPECT_EQ(lateRecords, (std::vector<uint32_t>{1, 2, 4, 5}));
  // Deactivated filters stop judging; the position is kept.
  ASSERT_EQ(ENG_OP(EngineDeactivateRecordFilter)(cursor_, a), kEngOk);
  EXPECT_EQ(Scan(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // Handle 0 drops the cursor's filters without naming them, so b is gone although it was still
  // active.
  ASSERT_EQ(ENG_OP(EngineDropRecordFilter)(cursor_, 0), kEngOk);
  EXPECT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, b), kEngNotApplicable);
}

TEST_F(RecordFilters, AnAbortingCallbackEndsTheScanBeforeItsRecord) {
  CallbackScript script;
  // -2 asks for an abort. It takes effect only if the filter was added with canAbort set, which is
  // why the same script is used again below with the flag cleared.
  script.answers = {{3, -2}};
  ENGHandle filter = 0;
  ASSERT_EQ(Add(nullptr, Scripted, &script, 1, 1, filter), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter), kEngOk);
  std::vector<ENGResult> results;
  EXPECT_EQ(Scan(&results), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(results.back(), kEngEndOfCursor);
  // Calls for records 1, 2 and 3; the third one aborts.
  EXPECT_EQ(script.calls.size(), 3u) << "records after the abort are never read";
  // The cursor stands just before the record that ended the scan.
  ASSERT_EQ(ENG_OP(EngineDeactivateRecordFilter)(cursor_, filter), kEngOk);
  EngineRecordProperties p{};
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, nullptr, &p), kEngOk);
  EXPECT_EQ(p.recordNumber, 3u);

  // A filter that may not abort only rejects.
  ENGHandle quiet = 0;
  ASSERT_EQ(ENG_OP(EngineDropRecordFilter)(cursor_, filter), kEngOk);
  ASSERT_EQ(Add(nullptr, Scripted, &script, 1, 0, quiet), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, quiet), kEngOk);
  // Without the right to abort, -2 costs only record 3 and the scan goes on to 4 and 5.
  EXPECT_EQ(Scan(), (std::vector<uint32_t>{1, 2, 4, 5}));
}

TEST_F(RecordFilters, AFailingCallbackRejectsItsRecordAndIsReportedAfterTheMove) {
  CallbackScript script;
  script.answers = {{2, -1}};
  ENGHandle filter = 0;
  ASSERT_EQ(Add(nullptr, Scripted, &script, 1, 0, filter), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter), kEngOk);
  std::vector<ENGResult> results;
  EXPECT_EQ(Scan(&results), (std::vector<uint32_t>{1, 3, 4, 5}));
  // The second move fails on record 2, goes on to record 3, delivers it and reports the failure
  // with it. Five results therefore belong to four records and the end.
  EXPECT_EQ(results, (std::vector<ENGResult>{kEngOk, kEngCallbackFailed, kEngOk, kEngOk, kEngEndOfCursor}));
  uint32_t count = 0;
  // Counting runs the filters as well, so it meets the same failing record.
  EXPECT_EQ(ENG_OP(EngineGetRecordCount883)(cursor_, &count), kEngCallbackFailed);
}

TEST_F(RecordFilters, TheCurrentRecordOutsideTheFilterIsNotInView) {
  std::vector<uint8_t> rome = Serialise(Binary(kEq, Field(2, "CITY"), String("ROME")));
  ENGHandle filter = 0;
  ASSERT_EQ(Add(&rome, nullptr, nullptr, 1, 0, filter), kEngOk);
  // Puts the cursor on record 2, in OSLO, before the filter hides that record.
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 2), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter), kEngOk);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, nullptr, nullptr), kEngRecordNotInView);
  EngineRecordProperties p{};
  // Distances count only records that pass. One step forward from record 2 skips record 3 with its
  // blank CITY and lands on 4; one step back from there skips 3 and 2 and lands on 1.
  EXPECT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(cursor_, 1, 0, nullptr, &p), kEngOk);
  EXPECT_EQ(p.recordNumber, 4u);
  EXPECT_EQ(ENG_OP(EngineFetchRecordAtRelativeDistance)(cursor_, -1, 0, nullptr, &p), kEngOk);
  EXPECT_EQ(p.recordNumber, 1u);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(cursor_, &count), kEngOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, nullptr, &p), kEngOk) << "counting kept the position";
  EXPECT_EQ(p.recordNumber, 1u);
}

// Only records 1 and 4 are in ROME. A seek must skip index entries outside the filter, and when it
// misses it must leave the cursor before the next entry that passes.
TEST_F(RecordFilters, SeeksFindOnlyRecordsThatPass) {
  EngineIndexDescription d{};
  std::strcpy(d.indexName, "NAME.NDX");
  std::strcpy(d.keyExpression, "NAME");
  ASSERT_EQ(ENG_OP(EngineAddIndex)(db_, cursor_, nullptr, nullptr, &d, nullptr, 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "NAME.NDX", nullptr, 0, 0), kEngOk);
  std::vector<uint8_t> rome = Serialise(Binary(kEq, Field(2, "CITY"), String("ROME")));
  ENGHandle filter = 0;
  ASSERT_EQ(Add(&rome, nullptr, nullptr, 1, 0, filter), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter), kEngOk);
  // Returns the seek's result with the NAME it read on success, or on a miss with the number of
  // the record fetched next. That fetch moves the cursor, but each call seeks afresh. Keys are
  // padded to the ten characters of NAME.
  auto seek = [&](const char *key) {
    std::vector<uint8_t> r = Blank(cursor_);
    ENGResult result = ENG_OP(EngineOrdinal254)(cursor_, 0, 1, 0, key, r.data());
    EngineRecordProperties p{};
    ENG_OP(EngineFetchNextRecord)(cursor_, 0, nullptr, &p);  // where the seek left the cursor
    return std::make_pair(result, result == kEngOk ? Text(cursor_, r, 1) : std::to_string(p.recordNumber));
  };
  EXPECT_EQ(seek("SMITH     "), std::make_pair(ENGResult(kEngOk), std::string("SMITH     ")));
  // Record 2 has the key but not the city; nothing after it passes.
  EXPECT_EQ(seek("Smith     ").first, kEngRecordGone);
  // The first record that passes has a greater key: not found, and the
  // cursor stands before it.
  EXPECT_EQ(seek("JONES     "), std::make_pair(ENGResult(kEngRecordGone), std::string("4")));
}

// A host that compiles two expression texts: NAME+CITY (characters) and
// "S" $ NAME (a logical: whether NAME holds an S).
struct TextHost {
  // The library writes into these buffers between the two callback requests, so they belong to the
  // host and must stay in place until the compile request has been handled.
  std::vector<char> expression, driver;
  std::vector<EngineFieldDescriptor> fields;
  // Raised on each successful compile and on each release; equal counts mean that no compiled
  // expression was leaked.
  int compiled = 0, released = 0;
};
// The state behind one compiled text. The library sees only the embedded object, whose context
// points back to the whole structure. Offsets and lengths are copied at compile time, since the
// host's field list is rebuilt for the next request.
struct TextObject {
  EngineIndexObject object;
  TextHost *host;
  bool contains;
  uint16_t nameOffset, nameLength, cityOffset, cityLength;
};

// Computes the expression's value for one record. The concatenation keeps the padding of NAME, so
// record 4 yields "SMITH", five blanks, then "ROME" and its padding. The key buffer must hold the
// length TextInfo reports.
uint32_t TextKey(EngineIndexObject *object, const void *record, uint32_t, void *key) {
  auto *t = static_cast<TextObject *>(object->context);
  const auto *r = static_cast<const uint8_t *>(record);
  auto *out = static_cast<uint8_t *>(key);
  if (t->contains) {
    // The search is case-sensitive and covers the whole field: JONES and Smith hold an S, brown
    // does not.
    out[0] = std::memchr(r + t->nameOffset, 'S', t->nameLength) ? 'T' : 'F';
  } else {
    std::memcpy(out, r + t->nameOffset, t->nameLength);
    std::memcpy(out + t->nameLength, r + t->cityOffset, t->cityLength);
  }
  return 0;
}
// Type and length must agree with what TextKey writes: one logical byte, or both fields in full,
// 10 + 8 = 18 characters.
uint32_t TextInfo(EngineIndexObject *object, int16_t *type, int16_t *length, void *, void *) {
  auto *t = static_cast<TextObject *>(object->context);
  *type = t->contains ? kIndexKeyLogical : kIndexKeyCharacter;
  *length = t->contains ? 1 : int16_t(t->nameLength + t->cityLength);
  return 0;
}
// Frees the TextObject that the compile request allocated. The embedded object goes with it, so
// the pointer must not be used afterwards; the count is raised first because the host is reached
// through t.
uint32_t TextEnd(EngineIndexObject *object) {
  auto *t = static_cast<TextObject *>(object->context);
  ++t->host->released;
  delete t;
  return 0;
}
// Serves two requests in turn. kCallbackIndexExpression asks for buffers for the text, the driver
// name and the fields; the other request arrives with them filled in and asks for the compiled
// object.
uint32_t TextHostCallback(uint32_t type, uintptr_t clientData, void *record) {
  auto *host = reinterpret_cast<TextHost *>(clientData);
  auto *request = static_cast<EngineIndexExpressionRequest *>(record);
  if (type == kCallbackIndexExpression) {
    // assign may move a vector's storage, so the pointers are put into the request only after all
    // three have been sized.
    host->expression.assign(221, 0), host->driver.assign(32, 0);
    host->fields.assign(request->fieldCount, EngineFieldDescriptor{});
    request->expression = host->expression.data();
    request->languageDriver = host->driver.data();
    request->fields = host->fields.data();
    return 0;
  }
  std::string text = request->expression;
  // Takes fields[0] as NAME and fields[1] as CITY, which holds for the PEOPLE table and needs at
  // least two fields. Once handed over in indexObject, the object lives until the library calls
  // TextEnd.
  auto *t = new TextObject{{TextKey, nullptr, TextInfo, nullptr, nullptr, nullptr, TextEnd, nullptr}, host, false,
                           host->fields[0].offset, host->fields[0].length, host->fields[1].offset,
                           host->fields[1].length};
  // The object can point to itself only after it has been allocated, hence the separate step.
  t->object.context = t;
  // A text that is neither of the two known ones is deleted here and answered with a nonzero
  // result, so it counts as neither compiled nor released.
  if (text == "\"S\" $ NAME") t->contains = true;
  else if (text != "NAME + CITY") return delete t, 2;
  ++host->compiled;
  request->indexObject = &t->object;
  return 0;
}

// Texts the host compiles are decided by the engine itself. For the others a tree without a
// callback is refused, and with a callback the undecided records are passed on to it.
TEST_F(RecordFilters, ExpressionTextsGoToTheHostOrElseToTheCallback) {
  TextHost host;
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, kCallbackIndexExpression, reinterpret_cast<uintptr_t>(&host), 269,
                                           nullptr, TextHostCallback),
            kEngOk);
  struct Case {
    const char *name;
    TreeNode tree;
    bool decidedByTheEngine;
    std::vector<uint32_t> records;
  };
  // In the first case NAME fills ten characters, so the eleventh is the first of CITY; record 1
  // starts "SMITHSON" and differs. In the last case "CITY * 2" stays undecided, but the blank test
  // is false for every record except 3, and false AND undecided is false, so only record 3 is left
  // to the callback.
  const std::vector<Case> cases = {
      {"concatenation compared", Compare(kEq, 0, 11, Expression("NAME + CITY"), String("SMITH     R")), true, {4}},
      {"containment as a condition", Expression("\"S\" $ NAME"), true, {1, 2, 3, 4}},
      {"inside AND with a tree part", Binary(kAnd, Expression("\"S\" $ NAME"), Field(5, "VIP")), true, {1, 3}},
      // The callback (accepting every record) decides what the engine cannot.
      {"a text the host does not compile", Compare(kEq, 0, 2, Expression("CITY + NAME"), String("RO")), false, {1, 2, 3, 4, 5}},
      {"a string holding every delimiter", Compare(kEq, 0, 2, Expression("NAME + \"a\"b'c]\""), String("SM")), false, {1, 2, 3, 4, 5}},
      {"an undecided part never overrides a false one",
       Binary(kAnd, Compare(kEq, 0, 2, Expression("CITY * 2"), String("RO")), Unary(kBlank, Field(2, "CITY"))), false, {3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> tree = Serialise(c.tree);
    ENGHandle filter = 0;
    CallbackScript script;
    // Tried without a callback first in every case, since that result shows whether the engine can
    // decide the tree alone.
    ENGResult alone = Add(&tree, nullptr, nullptr, 1, 0, filter);
    if (!c.decidedByTheEngine) {
      EXPECT_EQ(alone, kEngBadFilterTree) << "without a callback nothing would decide";
      ASSERT_EQ(Add(&tree, Scripted, &script, 1, 0, filter), kEngOk);
    } else {
      ASSERT_EQ(alone, kEngOk);
    }
    ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter), kEngOk);
    EXPECT_EQ(Scan(), c.records);
    ASSERT_EQ(ENG_OP(EngineDropRecordFilter)(cursor_, filter), kEngOk);
  }
  // Three cases hold a text the host knows, and each is compiled once.
  EXPECT_EQ(host.compiled, 3);
  EXPECT_EQ(host.released, 3) << "dropping a filter releases its host expressions";
}

// ---- Layers ----

std::array<int, kCordaCursorSlotCount> gCounts;
bool gPassOn = true;
// A result the tests recognise as the layer's own answer, so that a call answered further down
// stands out.
constexpr ENGResult kSentinel = 0x7777;

// Fills every listed slot with a function that counts its entry, then either calls the same slot
// one layer down or stops with kSentinel. The lower frame supplies the function and is also passed
// as its frame, so each layer sees its own place in the chain.
CordaCursorFunctions CountingLayer() {
  CordaCursorFunctions f{};
#define COUNTING_SLOT(slot, member, ordinal, ...)                                                  \
  f.member = [](const CordaLayerFrame *frame, auto... a) -> ENGResult {                            \
    ++gCounts[slot];                                                                               \
    return gPassOn ? frame->lower->functions->member(frame->lower, a...) : kSentinel;              \
  };
  CORDA_CURSOR_SLOTS(COUNTING_SLOT)
#undef COUNTING_SLOT
  return f;
}

class CursorLayersTest : public RecordFilters {
 protected:
  void SetUp() override {
    RecordFilters::SetUp();
    // The globals outlive a test. Resetting both here also covers a test that stopped at a failed
    // ASSERT while gPassOn was false.
    gCounts.fill(0);
    gPassOn = true;
  }
  template <class F>
  F *Ordinal(uint16_t ordinal) {
    return Op<F>(ordinal);
  }
};

// R lists the parameter types after the cursor, and each gets its zero value. The cast is
// unchecked, so the list must match the exported function exactly.
template <class... R>
ENGResult CallWithZeros(FARPROC f, ENGHandle cursor) {
  return reinterpret_cast<ENGResult (*)(ENGHandle, R...)>(f)(cursor, R{}...);
}

TEST_F(CursorLayersTest, EveryPublicCursorOperationEntersItsSlot) {
  CordaCursorFunctions counting = CountingLayer();
  void *block = nullptr;
  ASSERT_EQ(ENG_OP(EngineInstallCursorFunctionTable)(cursor_, 20, &counting, 16, &block), kEngOk);
  ASSERT_NE(block, nullptr);

  // Passed on, the layer changes nothing: a scan through it.
  EXPECT_EQ(Scan().size(), 5u);
  // Slot 2 is the fetch of the next record and slot 10 the move to the beginning, which Scan makes
  // once.
  EXPECT_EQ(gCounts[2], 6);  // five records and the end
  EXPECT_EQ(gCounts[10], 1);

  // Stopped at the layer, each operation answers what the layer says.
  gPassOn = false;
  gCounts.fill(0);
  std::set<int> reached;
// Slots with ordinal 0 have no public operation and are skipped at run time, but their code is
// still compiled, hence the substitute ordinal 1. GetProcAddress takes an ordinal in place of a
// name pointer. Slot 53 is called with 1 instead of 0 as its second argument.
#define CALL_SLOT(slot, member, ordinal, handle, ...)                                                   \
  if (ordinal != 0) {                                                                                   \
    SCOPED_TRACE(#member);                                                                             \
    FARPROC f = GetProcAddress(module_, reinterpret_cast<LPCSTR>(uintptr_t(ordinal ? ordinal : 1)));    \
    ASSERT_NE(f, nullptr);                                                                              \
    ENGResult r = slot == 53 ? reinterpret_cast<ENGResult (*)(ENGHandle, uint16_t, void *, EngineRecordProperties *)>(f)( \
                                   cursor_, 1, nullptr, nullptr)                                        \
                             : CallWithZeros<__VA_ARGS__>(f, cursor_);                                  \
    EXPECT_EQ(r, kSentinel);                                                                            \
    EXPECT_EQ(gCounts[slot], 1);                                                                        \
    reached.insert(slot);                                                                               \
  }
  CORDA_CURSOR_SLOTS(CALL_SLOT)
#undef CALL_SLOT
  EXPECT_EQ(reached.size(), 67u) << "every slot that carries a public operation";
  // Every reached slot was counted once, so a larger total would mean that an operation had also
  // entered some other slot.
  int total = 0;
  for (int c : gCounts) total += c;
  EXPECT_EQ(total, int(reached.size())) << "each operation entered only its own slot";
  // From here on, operations on the cursor reach the engine again.
  gPassOn = true;
}

// Layers that log their kind on entry and pass the move on.
std::vector<uint16_t> gEntered;
// Sets only fetchNext and leaves the other slots null; the cursor can still be moved to its
// beginning with such layers installed.
CordaCursorFunctions LoggingLayer() {
  CordaCursorFunctions f{};
  f.fetchNext = [](const CordaLayerFrame *frame, ENGHandle c, uint16_t lock, void *r, EngineRecordProperties *p) {
    // Each layer logs its own kind and the kind directly below, so a fetch through three layers
    // gives six entries. The second of each pair also reveals layers that do not log, such as the
    // engine's filters.
    gEntered.push_back(frame->kind);
    gEntered.push_back(frame->lower->kind);
    return frame->lower->functions->fetchNext(frame->lower, c, lock, r, p);
  };
  return f;
}

TEST_F(CursorLayersTest, LayersKeepTheirOrderWhateverTheInstallOrder) {
  CordaCursorFunctions logging = LoggingLayer();
  void *block = nullptr;
  // Installed as relation, 30, retention, which is neither the stacking order nor its reverse.
  ASSERT_EQ(ENG_OP(EngineInstallCursorFunctionTable)(cursor_, kLayerRelation, &logging, 4, &block), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInstallCursorFunctionTable)(cursor_, 30, &logging, 4, &block), kEngOk);
  ASSERT_EQ(ENG_OP(EngineInstallCursorFunctionTable)(cursor_, kLayerRetention, &logging, 4, &block), kEngOk);
  ENGHandle filter = 0;
  std::vector<uint8_t> rome = Serialise(Binary(kEq, Field(2, "CITY"), String("ROME")));
  ASSERT_EQ(Add(&rome, nullptr, nullptr, 1, 0, filter), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter), kEngOk);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  gEntered.clear();
  EngineRecordProperties p{};
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, nullptr, &p), kEngOk);
  // Top down: the other kind, relation, retention, the engine's filters, the driver.
  EXPECT_EQ(gEntered, (std::vector<uint16_t>{30, 6, 6, 8, 8, 4}));
  EXPECT_EQ(p.recordNumber, 1u);

  // A layer leaves from the middle; the chain closes over it.
  ASSERT_EQ(ENG_OP(EngineRemoveCursorFunctionTable)(cursor_, kLayerRetention), kEngOk);
  gEntered.clear();
  // The filter skips records 2 and 3 on the way to 4, yet each layer logs a single entry: the
  // skipping happens below them.
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, nullptr, &p), kEngOk);
  EXPECT_EQ(gEntered, (std::vector<uint16_t>{30, 6, 6, 4}));
  EXPECT_EQ(p.recordNumber, 4u);

  // Retention has just been removed, so there is nothing left to remove. A kind already installed
  // is refused a second time, and the filter kind can be neither installed nor removed through
  // these calls.
  EXPECT_EQ(ENG_OP(EngineRemoveCursorFunctionTable)(cursor_, kLayerRetention), kEngNotApplicable);
  EXPECT_EQ(ENG_OP(EngineInstallCursorFunctionTable)(cursor_, kLayerRelation, &logging, 4, &block), kEngNotApplicable);
  EXPECT_EQ(ENG_OP(EngineInstallCursorFunctionTable)(cursor_, kLayerFilter, &logging, 4, &block), kEngNotApplicable);
  EXPECT_EQ(ENG_OP(EngineRemoveCursorFunctionTable)(cursor_, kLayerFilter), kEngNotApplicable);
}

TEST_F(CursorLayersTest, ClonesStartWithoutLayersAndInternalSlotsAreReachable) {
  CordaCursorFunctions counting = CountingLayer();
  void *block = nullptr;
  ASSERT_EQ(ENG_OP(EngineInstallCursorFunctionTable)(cursor_, 20, &counting, 4, &block), kEngOk);
  std::vector<uint8_t> rome = Serialise(Binary(kEq, Field(2, "CITY"), String("ROME")));
  ENGHandle filter = 0;
  ASSERT_EQ(Add(&rome, nullptr, nullptr, 1, 0, filter), kEngOk);
  ASSERT_EQ(ENG_OP(EngineActivateRecordFilter)(cursor_, filter), kEngOk);
  EngineRecordProperties p{};
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, nullptr, &p), kEngOk);
  // The second fetch brings the base to record 4, a position the clone is later expected to take
  // over.
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(cursor_, 0, nullptr, &p), kEngOk);
  ASSERT_EQ(p.recordNumber, 4u);

  ENGHandle clone = 0;
  ASSERT_EQ(ENG_OP(EngineCloneCursor)(cursor_, 1, 0, &clone), kEngOk);
  // Cleared so that entries made by the base's own moves cannot hide one made by the clone.
  gCounts.fill(0);
  uint32_t visible = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount883)(clone, &visible), kEngOk);
  EXPECT_EQ(visible, 5u) << "no filters on the clone";
  EXPECT_EQ(gCounts[16], 0) << "no layer on the clone";

  // Slot 12 puts the clone on the base's record; slot 39 reads a block
  // through the base's filter layer.
  auto call = ByName<decltype(EngineCallCursorSlot)>("EngineCallCursorSlot");
  ASSERT_NE(call, nullptr);
  // Moves the clone away from record 4, so finding it there afterwards proves that slot 12 did it.
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(clone), kEngOk);
  ASSERT_EQ(call(clone, 12, cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(clone, 0, nullptr, &p), kEngOk);
  EXPECT_EQ(p.recordNumber, 4u);
  std::vector<uint8_t> two = Blank(cursor_);
  // Room for two whole records, as many as the block read below asks for.
  two.resize(two.size() * 2);
  uint16_t read = 0;
  // The block is read from the cursor's position on, so the base returns to the start; the two
  // records that pass are 1 and 4.
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
  EXPECT_EQ(call(cursor_, 39, uint16_t(2), two.data(), &read), kEngOk);
  EXPECT_EQ(read, 2u);
  // The call through the slot number enters at the top of the base's chain, so the counting layer
  // sees it too.
  EXPECT_EQ(gCounts[39], 1);
  EXPECT_EQ(Text(cursor_, two, 1).substr(0, 5), "SMITH");
  EXPECT_EQ(call(cursor_, 63), kEngNotApplicable) << "reserved slots";
  EXPECT_EQ(call(cursor_, 102), kEngNotApplicable);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&clone), kEngOk);
}

}  // namespace

}  // namespace filter_layers_test
