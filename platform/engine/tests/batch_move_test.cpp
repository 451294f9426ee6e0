// Batch moves through the library: the five modes on a two-table fixture,
// field maps, problem and changed tables, progress and cancelling, copies
// across drivers, and BLOBs between a Paradox and a Koral memo through a
// host's type-19 transform.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/tests/table_contents.h"

namespace {

struct Row {
  const char *id, *name, *note;
};

// Each test starts with a fresh ORDERS of three records as the usual source. Its notes cover a
// line break, an empty memo and a single character.
class BatchMoves : public TableContents {
 protected:
  void SetUp() override {
    TableContents::SetUp();
    MakeOrders("ORDERS", {{"1", "Ann", "first\nline"}, {"2", "Bob", ""}, {"3", "Cyd", "c"}});
  }

  // Values go in as text and the memo is written into the record buffer before the append; the
  // buffer's BLOBs are freed after each record. A failing ASSERT leaves only this helper, so the
  // calling test still runs on.
  void MakeOrders(const char *table, const std::vector<Row> &rows) {
    ASSERT_EQ(Create(table, {{"ID", 514, 4, 0}, {"NAME", 513, 10, 0}, {"NOTE", 515, 10, 0}}, 4), kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(Open(table, c), kEngOk);
    for (const Row &row : rows) {
      std::vector<uint8_t> r = Blank(c);
      ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), row.id), kEngOk);
      ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), row.name), kEngOk);
      WriteMemo(c, r, 3, row.note);
      ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
      ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 0), kEngOk);
    }
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }

  // A destination with a production tag on ID holding 2 "old" and 9 "nine".
  void MakeStock(const char *table) {
    EngineIndexDescription tag{};
    std::strcpy(tag.tagName, "ID");
    tag.keyFieldCount = 1, tag.keyFields[0] = 1;
    // NAME is 5 wide here against 10 in ORDERS. Ann, Bob and Cyd all fit, so the moves from ORDERS
    // report no problems.
    ASSERT_EQ(Create(table, {{"ID", 514, 4, 0}, {"NAME", 513, 5, 0}}, 5, {tag}), kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(Open(table, c), kEngOk);
    AppendTexts(c, {"2", "old"});
    AppendTexts(c, {"9", "nine"});
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }

  // An empty driver leaves the choice to the table name, as the copy test does with ORDERS.DB. The
  // names are copied unchecked and must fit the descriptor's arrays.
  EngineBatchTable Table(const char *name, const char *driver = "") {
    EngineBatchTable t{};
    t.database = db_;
    std::strcpy(t.tableName, name);
    std::strcpy(t.driverType, driver);
    return t;
  }

  struct Outcome {
    ENGResult result = 0;
    uint32_t moved = 0, problems = 0, keyViolations = 0, changed = 0;
  };

  // The destination is either an open cursor or a description by name, never both: a nonzero
  // handle makes the description null. An empty map is passed as count 0 and a null pointer.
  Outcome Move(const char *source, ENGHandle destination, const char *destinationName, uint16_t mode,
               std::vector<uint16_t> map = {}, const char *tag = nullptr, uint16_t abortOnProblem = 0) {
    EngineBatchTable from = Table(source), to = Table(destinationName ? destinationName : "");
    Outcome o;
    // Cleared before each call, so that a name found afterwards comes from this move and not from
    // an earlier one.
    problemTable_[0] = changedTable_[0] = keyViolationTable_[0] = 0;
    o.result = ENG_OP(EngineBatchMove)(&from, 0, destination ? nullptr : &to, destination, mode, uint16_t(map.size()),
                                       map.empty() ? nullptr : map.data(), nullptr, tag, 0, keyViolationTable_,
                                       problemTable_, changedTable_, &o.problems, &o.keyViolations, &o.changed,
                                       abortOnProblem, 0, &o.moved, 1);
    return o;
  }

  char problemTable_[261] = "", changedTable_[261] = "", keyViolationTable_[261] = "";
};

TEST_F(BatchMoves, EveryModeOnATwoTableFixture) {
  struct Case {
    const char *table;
    uint16_t mode;
    Lines expected;
    uint32_t moved, changed;
    // The old form of each record overwritten, which is why only the two updating modes expect
    // any.
    Lines changedRows;
  } cases[] = {
      {"APPEND", 0, {"2|old", "9|nine", "1|Ann", "2|Bob", "3|Cyd"}, 3, 0, {}},
      {"UPDATE", 1, {"2|Bob", "9|nine"}, 1, 1, {"2|old"}},
      {"BOTH", 2, {"2|Bob", "9|nine", "1|Ann", "3|Cyd"}, 3, 1, {"2|old"}},
      {"DELETE", 3, {"9|nine"}, 1, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.table);
    MakeStock(c.table);
    // Appending matches nothing and gets no tag; the other modes find their records through the ID
    // tag.
    Outcome o = Move("ORDERS", 0, c.table, c.mode, {}, c.mode ? "ID" : nullptr);
    ASSERT_EQ(o.result, kEngOk);
    EXPECT_EQ(Contents(c.table), c.expected);
    EXPECT_EQ(o.moved, c.moved);
    EXPECT_EQ(o.changed, c.changed);
    EXPECT_EQ(o.problems, 0u);
    EXPECT_EQ(problemTable_[0], 0) << "no problem table without a problem";
    if (c.changed) {
      EXPECT_EQ(std::string(changedTable_), WindowsName(temp_.path()) + "\\CHANGED.DBF");
      EXPECT_EQ(Contents("CHANGED"), c.changedRows);
      // The next case that changes records expects the same table name, so this one must be gone
      // by then.
      ASSERT_EQ(ENG_OP(EngineDeleteTable)(db_, "CHANGED", nullptr), kEngOk);
    }
  }
  // Matching needs an index.
  ASSERT_EQ(Create("PLAIN", {{"ID", 514, 4, 0}}, 5), kEngOk);
  EXPECT_EQ(Move("ORDERS", 0, "PLAIN", 1).result, kEngIndexNotFound);
}

uint32_t g_notices = 0;
EngineBatchNotice g_notice;
// Copies the notice during the callback, so the test can look at it after the move has returned.
// The count shows that one problem table gives one notice.
uint32_t RecordNotice(uint32_t, uintptr_t, void *record) {
  ++g_notices;
  std::memcpy(&g_notice, record, sizeof g_notice);
  return 4;
}

TEST_F(BatchMoves, ValuesThatDoNotFitGoToTheProblemTable) {
  MakeOrders("LONG", {{"4", "Charlotte", "kept"}, {"5", "Dan", ""}});
  ASSERT_EQ(Create("SHORT", {{"ID", 514, 4, 0}, {"NAME", 513, 5, 0}}, 5), kEngOk);
  EngineBatchNotice buffer{};
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 6, 0, sizeof buffer, &buffer, &RecordNotice), kEngOk);
  Outcome o = Move("LONG", 0, "SHORT", 0);
  ASSERT_EQ(o.result, kEngOk);
  EXPECT_EQ(Contents("SHORT"), (Lines{"4|Charl", "5|Dan"})) << "what fits is kept";
  // Charlotte is cut to the 5 characters of NAME and still moved, so a record can count both as a
  // problem and as moved.
  EXPECT_EQ(o.problems, 1u);
  EXPECT_EQ(o.moved, 2u);
  EXPECT_EQ(g_notices, 1u) << "the host hears of the table before it is made";
  EXPECT_EQ(g_notice.code, 1);
  std::string expected = WindowsName(temp_.path()) + "\\PROBLEMS.DBF";
  EXPECT_EQ(std::string(g_notice.name), expected);
  EXPECT_EQ(std::string(problemTable_), expected);
  EXPECT_EQ(Contents("PROBLEMS"), (Lines{"4|Charlotte|kept"})) << "the whole source record, memo too";

  // Stopping at the first problem; what was moved before stays.
  ASSERT_EQ(Create("SHORT2", {{"ID", 514, 4, 0}, {"NAME", 513, 5, 0}}, 5), kEngOk);
  MakeOrders("LATE", {{"6", "Eve", ""}, {"7", "Frederick", ""}, {"8", "Gil", ""}});
  // Eve fits and is moved; Frederick needs 9 characters and stops the move. Unlike the run above,
  // the record with the problem is not kept in cut form, and Gil is never reached.
  o = Move("LATE", 0, "SHORT2", 0, {}, nullptr, 1);
  EXPECT_EQ(o.result, kEngBatchProblem);
  EXPECT_EQ(o.moved, 1u);
  EXPECT_EQ(Contents("SHORT2"), (Lines{"6|Eve"}));

  // A field map: the destination's ID from nothing, NAME from NAME.
  ASSERT_EQ(Create("MAPPED", {{"ID", 514, 4, 0}, {"NAME", 513, 10, 0}}, 5), kEngOk);
  // The position in the map is the destination field and the value the source field, counted from
  // 1, with 0 for none: {0, 2} leaves ID blank and fills NAME from field 2.
  o = Move("ORDERS", 0, "MAPPED", 0, {0, 2});
  ASSERT_EQ(o.result, kEngOk);
  EXPECT_EQ(Contents("MAPPED"), (Lines{"|Ann", "|Bob", "|Cyd"}));
  // ORDERS has three fields, so source field 7 does not exist.
  EXPECT_EQ(Move("ORDERS", 0, "MAPPED", 0, {7, 2}).result, kEngBadField);
}

uint32_t Cancel(uint32_t, uintptr_t, void *) { return 2; }

TEST_F(BatchMoves, TheHostCanCancelAtAProgressReport) {
  ASSERT_EQ(Create("TARGET", {{"ID", 514, 4, 0}}, 5), kEngOk);
  EngineProgress buffer{};
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 23, 1, sizeof buffer, &buffer, &Cancel), kEngOk);
  Outcome o = Move("ORDERS", 0, "TARGET", 0);
  EXPECT_EQ(o.result, kEngCancelled);
  // The cancel does not take back what was moved before it: one of the three records stays
  // counted.
  EXPECT_EQ(o.moved, 1u) << "the first record is moved when the first report comes";
  EXPECT_GT(buffer.percent, 0);
}

TEST_F(BatchMoves, ACopyMakesItsDestinationInAnyDriver) {
  // Koral to Paradox and back: the values and memos come through both (a
  // Paradox number comes back as a Koral number with four places).
  ASSERT_EQ(Move("ORDERS", 0, "ORDERS.DB", 4).result, kEngOk);
  ASSERT_EQ(Move("ORDERS.DB", 0, "AGAIN", 4).result, kEngOk);
  EXPECT_EQ(Contents("AGAIN"), (Lines{"1.0000|Ann|first\nline", "2.0000|Bob|", "3.0000|Cyd|c"}));
  // A copy replaces a table that is there.
  ASSERT_EQ(Move("ORDERS", 0, "AGAIN", 4).result, kEngOk);
  EXPECT_EQ(Contents("AGAIN"), (Lines{"1|Ann|first\nline", "2|Bob|", "3|Cyd|c"}));
  ENGHandle open = 0;
  ASSERT_EQ(Open("AGAIN", open), kEngOk);
  // The destination is an open cursor here, which a copy refuses.
  EXPECT_EQ(Move("ORDERS", open, nullptr, 4).result, kEngNotApplicable) << "a copy takes a description";
}

// A host transform for Paradox memos into Koral memos: line feeds become
// CR LF. It reads the source in pieces (action 5) and writes each piece
// converted (action 6) until a read comes back empty.
struct Transform {
  // Smaller than the 164 bytes of the test's memo, so the conversion has to run over at least
  // three pieces.
  uint8_t buffer[64];
  std::string pending;
  int negotiated = 0, begun = 0, ended = 0;
};
// Shared by Negotiate and Convert. The converted piece has to live here because the engine reads
// it through r->buffer after Convert has returned.
Transform g_transform;

// A small state machine kept in r->step: 0 at the start and 2 after a write both ask for a read
// and set 1; a call with 1 finds the piece read, turns it into a write and sets 2.
uint32_t Convert(uint32_t, uintptr_t, void *record) {
  auto *r = static_cast<EngineBlobTransform *>(record);
  if (r->step == 0 || r->step == 2) {  // ask for the next piece
    r->phase = 5;
    r->buffer = g_transform.buffer;
    r->count = sizeof g_transform.buffer;
    r->step = 1;
    return 1;
  }
  // Only reached after a read, when count holds the bytes that came.
  if (r->count == 0) return 2;  // the source is done
  g_transform.pending.clear();
  // Each byte is converted by itself, so it does not matter where the pieces are cut. At worst 64
  // bytes become 128, well within the 16-bit count.
  for (uint16_t i = 0; i < r->count; ++i) {
    if (g_transform.buffer[i] == '\n') g_transform.pending += '\r';
    g_transform.pending += char(g_transform.buffer[i]);
  }
  r->phase = 6;
  r->buffer = reinterpret_cast<uint8_t *>(g_transform.pending.data());
  r->count = uint16_t(g_transform.pending.size());
  r->step = 2;
  return 1;
}

// Phase 1 accepts or declines the pair of field types and hands over Convert; phases 2 and 3 are
// only counted, to show that a transfer is begun and ended once.
uint32_t Negotiate(uint32_t, uintptr_t, void *record) {
  auto *r = static_cast<EngineBlobTransform *>(record);
  switch (r->phase) {
    case 1:
      ++g_transform.negotiated;
      // The types of the two BODY fields in the test below; any other pair is declined.
      if (r->sourceSubtype != 0x106 || r->destinationSubtype != 515) return 2;
      r->convert = &Convert;
      // Convert must start at step 0, or it would take its first call for a finished read.
      r->step = 0;
      return 4;
    case 2: ++g_transform.begun; return 1;
    case 3: ++g_transform.ended; return 1;
  }
  return 2;
}

TEST_F(BatchMoves, AParadoxMemoBecomesAKoralMemoThroughTheHostsTransform) {
  // The run of 150 characters pushes the last line feed past the first pieces, so a conversion
  // that stopped after one buffer would show.
  std::string text = "one\ntwo\n" + std::string(150, 'x') + "\nthree";
  EngineFieldDescriptor fields[2] = {};
  std::strcpy(fields[0].name, "TITLE");
  fields[0].type = 0x101, fields[0].units1 = 10;
  std::strcpy(fields[1].name, "BODY");
  fields[1].type = 0x106, fields[1].units1 = 10;
  EngineTableDescriptor t{};
  std::strcpy(t.tableName, "NOTES.DB");
  t.fieldCount = 2;
  t.fields = fields;
  ASSERT_EQ(ENG_OP(EngineCreateTable)(db_, 0, &t), kEngOk);
  ENGHandle notes = 0;
  ASSERT_EQ(Open("NOTES.DB", notes), kEngOk);
  std::vector<uint8_t> r = Blank(notes);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(notes, 1, r.data(), "lines"), kEngOk);
  WriteMemo(notes, r, 2, text);
  ASSERT_EQ(ENG_OP(EngineAppendRecord)(notes, r.data()), kEngOk);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&notes), kEngOk);

  ASSERT_EQ(Create("KNOTES", {{"TITLE", 513, 10, 0}, {"BODY", 515, 10, 0}}, 4), kEngOk);
  EngineBlobTransform request{};
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 19, 0, sizeof request, &request, &Negotiate), kEngOk);
  ASSERT_EQ(Move("NOTES.DB", 0, "KNOTES", 0).result, kEngOk);
  std::string crlf = "one\r\ntwo\r\n" + std::string(150, 'x') + "\r\nthree";
  EXPECT_EQ(Contents("KNOTES"), (Lines{"lines|" + crlf}));
  EXPECT_EQ(g_transform.negotiated, 1);
  EXPECT_EQ(g_transform.begun, 1);
  EXPECT_EQ(g_transform.ended, 1);

  // Without a host the bytes come as they are.
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 19, 0, 0, nullptr, nullptr), kEngOk);
  ASSERT_EQ(Move("NOTES.DB", 0, "KNOTES", 0).result, kEngOk);
  // The second move appends to the first: the converted record stays, and the new one keeps its
  // bare line feeds.
  EXPECT_EQ(Contents("KNOTES"), (Lines{"lines|" + crlf, "lines|" + text}));
}

}  // namespace
