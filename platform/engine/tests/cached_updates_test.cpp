// The cached-updates layer over a Koral table's cursor: changes kept in
// memory and shown through the cursor, the file untouched until they are
// applied, abandoned changes gone.
#include "platform/engine/tests/koral_fixture.h"

namespace {

class CachedUpdates : public KoralTables {
 protected:
  // Every record's NAME as the cursor shows it, from the start; a record
  // marked deleted in the file has a "*".
  std::vector<std::string> Names(ENGHandle c) {
    std::vector<std::string> names;
    std::vector<uint8_t> r = Blank(c);
    EngineRecordProperties p{};
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), &p) == kEngOk) {
      std::string name = Text(c, r, 1);
      names.push_back((p.deleted ? "*" : "") + name.substr(0, name.find_last_not_of(' ') + 1));
    }
    return names;
  }
};

TEST_F(CachedUpdates, OverATableTheFileChangesOnlyWhenApplied) {
  ASSERT_EQ(Create("PEOPLE", {{"NAME", 1, 10, 0}}), kEngOk);
  ENGHandle c = 0, reader = 0;
  ASSERT_EQ(Open("PEOPLE", c, 0, 0), kEngOk);
  for (const char *name : {"Ann", "Bob", "Cleo"}) AppendTexts(c, {name});
  ASSERT_EQ(ENG_OP(EngineOrdinal1162)(&c), kEngOk);

  std::vector<uint8_t> r = Blank(c);
  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(c, 1, r.data(), "Anna"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(c, r.data(), 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  AppendTexts(c, {"Dan"});
  EXPECT_EQ(Names(c), (std::vector<std::string>{"Anna", "Cleo", "Dan"}));

  ASSERT_EQ(Open("PEOPLE", reader, 1, 0), kEngOk);
  EXPECT_EQ(Names(reader), (std::vector<std::string>{"Ann", "Bob", "Cleo"})) << "the file is untouched";
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 3), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 0), kEngOk);
  // The table's own deletion marks the record; it stays until the table is packed.
  EXPECT_EQ(Names(reader), (std::vector<std::string>{"Anna", "*Bob", "Cleo", "Dan"}));

  ASSERT_EQ(ENG_OP(EngineMoveCursorBeginning)(c), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineDeleteRecord)(c, nullptr), kEngOk);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"*Bob", "Cleo", "Dan"}));
  ASSERT_EQ(ENG_OP(EngineOrdinal1164)(c, 1), kEngOk);
  EXPECT_EQ(Names(c), (std::vector<std::string>{"Anna", "*Bob", "Cleo", "Dan"}));
  ASSERT_EQ(ENG_OP(EngineOrdinal1163)(&c), kEngOk);
  EXPECT_EQ(ENG_OP(EngineOrdinal1163)(&c), kEngNotApplicable) << "no layer is left to remove";
  ENG_OP(EngineCloseHandle)(&reader);
  ENG_OP(EngineCloseHandle)(&c);
}

}  // namespace
