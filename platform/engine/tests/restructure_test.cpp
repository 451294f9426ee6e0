// Restructuring Koral tables through the library: a field dropped and one
// shortened (the overflow in the problem table), memos, deleted marks and
// tags kept, the host's notices, packing, save-as, and the refusals.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/tests/table_contents.h"

namespace {

// Nothing resets this count between tests, so it holds every notice since the process started. A
// further test that registers Noted has to zero it first.
uint32_t g_noticeCount = 0;
EngineBatchNotice g_lastNotice;
uint32_t Noted(uint32_t, uintptr_t, void *record) {
  ++g_noticeCount;
  // The notice is copied out so that the test can inspect it after the restructure has returned.
  std::memcpy(&g_lastNotice, record, sizeof g_lastNotice);
  return 1;
}

class Restructures : public TableContents {
 protected:
  void SetUp() override {
    TableContents::SetUp();
    EngineIndexDescription tags[2] = {};
    std::strcpy(tags[0].tagName, "ID");
    tags[0].keyFieldCount = 1, tags[0].keyFields[0] = 1;
    std::strcpy(tags[1].tagName, "NAME");
    tags[1].keyFieldCount = 1, tags[1].keyFields[0] = 2;
    ASSERT_EQ(Create("PEOPLE", {{"ID", 514, 4, 0}, {"NAME", 513, 12, 0}, {"CITY", 513, 10, 0}, {"NOTE", 515, 10, 0}}, 4,
                     {tags[0], tags[1]}),
              kEngOk);
    ENGHandle c = 0;
    ASSERT_EQ(Open("PEOPLE", c), kEngOk);
    // Only Bartholomew and Dorothea are longer than the five characters NAME is later cut to. The
    // notes cover a short, a long and an empty memo.
    struct {
      const char *id, *name, *city;
      std::string note;
    } rows[] = {{"1", "Ann", "Oslo", "short"},
                {"2", "Bartholomew", "Rome", std::string(1300, 'm')},
                {"3", "Cy", "Nice", ""},
                {"4", "Dorothea", "Bern", "d"}};
    for (const auto &row : rows) {
      std::vector<uint8_t> r = Blank(c);
      ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), row.id), kEngOk);
      ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 2, r.data(), row.name), kEngOk);
      ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 3, r.data(), row.city), kEngOk);
      WriteMemo(c, r, 4, row.note);
      ASSERT_EQ(ENG_OP(EngineAppendRecord)(c, r.data()), kEngOk);
      ASSERT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), 0), kEngOk);
    }
    // The cursor is put on the third record first, because the delete gets no record buffer and
    // works on the current one. Cy's row then shows up as "*3".
    ASSERT_EQ(ENG_OP(EngineOrdinal239)(c, 3), kEngOk);
    ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
    ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  }

  // Keeps ID, makes NAME five characters wide, drops CITY, keeps NOTE.
  ENGResult DropCityShortenName(const char *saveAs = nullptr, uint16_t pack = 0) {
    // Each number names a field of the old table. Number 3 is absent, which drops CITY, and NOTE
    // moves from fourth to third place. Operation 3 applies the new name, type and width to NAME,
    // while the zeros leave their fields as they were.
    EngineFieldDescriptor fields[3] = {};
    fields[0].number = 1;
    fields[1].number = 2;
    std::strcpy(fields[1].name, "NAME");
    fields[1].type = 513, fields[1].units1 = 5;
    fields[2].number = 4;
    uint32_t operations[3] = {0, 3, 0};
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, "PEOPLE");
    t.fieldCount = 3;
    t.fieldOperations = operations;
    t.fields = fields;
    t.packFlag = pack;
    // Cleared so that a name left by an earlier call cannot pass for this one's.
    problemTable_[0] = 0;
    return ENG_OP(EngineRestructureTable)(db_, 1, &t, saveAs, nullptr, problemTable_, 0);
  }

  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(temp_.path())) names.push_back(e.path().filename());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  int DbfdumpCheck(const std::string &table) {
    return std::system((std::string(VELMORA_DBFDUMP) + " --check " + Path(table) + " > /dev/null").c_str());
  }

  char problemTable_[261] = "";
};

TEST_F(Restructures, ADroppedAndAShortenedFieldKeepMemosTagsAndDeletedMarks) {
  EngineBatchNotice buffer{};
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, 8, 0, sizeof buffer, &buffer, &Noted), kEngOk);
  ASSERT_EQ(DropCityShortenName(), kEngOk);
  std::string memo(1300, 'm');
  EXPECT_EQ(Contents("PEOPLE", true), (Lines{"1|Ann|short", "2|Barth|" + memo, "*3|Cy|", "4|Dorot|d"}));
  // Two names are cut, yet one notice is expected: it concerns the field NAME, not each record.
  EXPECT_EQ(g_noticeCount, 1u);
  EXPECT_EQ(g_lastNotice.code, 10002);
  uint32_t kind = g_lastNotice.kind;  // a packed member, copied out
  EXPECT_EQ(kind, 1u);
  EXPECT_STREQ(g_lastNotice.name, "NAME");
  EXPECT_EQ(std::string(problemTable_), WindowsName(temp_.path()) + "\\PROBLEMS.DBF");
  // The problem table keeps the affected rows as they were, with the full name and even the
  // dropped CITY. Ann and Cy fit into five characters and are absent.
  EXPECT_EQ(Contents("PROBLEMS"), (Lines{"2|Bartholomew|Rome|" + memo, "4|Dorothea|Bern|d"}));

  ENGHandle c = 0;
  ASSERT_EQ(Open("PEOPLE", c), kEngOk);
  EngineCursorProperties p{};
  ASSERT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
  EXPECT_EQ(uint16_t(p.fields), 3);
  EXPECT_EQ(uint16_t(p.indexes), 2) << "both tags kept";
  EXPECT_EQ(uint16_t(p.tableLevel), 4);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(c, nullptr, "NAME", 0, 0), kEngOk);
  std::vector<uint8_t> r = Blank(c);
  // Finding the cut value through the NAME tag shows that the tag still works on the rebuilt
  // table, not merely that it is listed.
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(c, 0, 0, 5, "Dorot", r.data()), kEngOk);
  EXPECT_EQ(Text(c, r, 1), "   4");
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
  EXPECT_EQ(DbfdumpCheck("PEOPLE.DBF"), 0);
  EXPECT_EQ(Files(), (Lines{"PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.MDX", "PROBLEMS.DBF", "PROBLEMS.DBT"}))
      << "no scratch family, backup or journal left";
}

TEST_F(Restructures, PackingSaveAsAndRefusals) {
  // Under a save-as name the old table stays as it was.
  ASSERT_EQ(DropCityShortenName("REBUILT"), kEngOk);
  // Three, because the deleted row is left out without the second argument. This check must
  // precede the next restructure, which replaces PEOPLE itself.
  EXPECT_EQ(Contents("PEOPLE").size(), 3u);
  EXPECT_EQ(Contents("REBUILT").front(), "1|Ann|short");
  EXPECT_EQ(DbfdumpCheck("REBUILT.DBF"), 0);
  // The pack flag leaves the deleted record behind.
  ASSERT_EQ(DropCityShortenName(nullptr, 1), kEngOk);
  // Deleted rows are asked for here, so three instead of four means that Cy's record is really
  // gone.
  EXPECT_EQ(Contents("PEOPLE", true).size(), 3u);
  EXPECT_EQ(DbfdumpCheck("PEOPLE.DBF"), 0);

  ENGHandle open = 0;
  ASSERT_EQ(Open("PEOPLE", open, 0, 0), kEngOk);
  // PEOPLE now has three fields, so the request's field number 4 no longer exists. The open cursor
  // must therefore be noticed before the field numbers are checked.
  EXPECT_EQ(DropCityShortenName(), kEngExclusiveImpossible);
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&open), kEngOk);
  EngineFieldDescriptor bad{};
  // Neither PEOPLE with its three fields nor LEDGER.DB with its single one has a field 9, so the
  // same descriptor serves both refusals.
  bad.number = 9;
  uint32_t keep = 0;
  EngineTableDescriptor t{};
  std::strcpy(t.tableName, "PEOPLE");
  t.fieldCount = 1;
  t.fieldOperations = &keep;
  t.fields = &bad;
  EXPECT_EQ(ENG_OP(EngineRestructureTable)(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngBadField);
  ASSERT_EQ(Create("LEDGER.DB", {{"ENTRY", 1, 10, 0}}, 0), kEngOk);
  std::strcpy(t.tableName, "LEDGER.DB");  // a Paradox table refuses it alike
  EXPECT_EQ(ENG_OP(EngineRestructureTable)(db_, 1, &t, nullptr, nullptr, nullptr, 0), kEngBadField);
}

}  // namespace
