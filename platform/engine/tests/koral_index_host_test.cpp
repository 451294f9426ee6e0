// Expression keys through the host's index callbacks: a test host that
// compiles UPPER(NAME) and DTOS(BORN)+CITY into index objects, registered
// the way the system's session start registers its callback context. Single
// -index files on both are built, kept in step by appends and writes, and
// opened again; a refusal, a failing key and the release of index objects.
#include <algorithm>
#include <cctype>
#include <memory>

#include "tests/support/platform/index_test_host.h"
#include "platform/engine/tests/koral_fixture.h"

// A namespace of its own keeps the using-directive below out of the other
// sources of a unity build.
namespace koral_index_host_test {

namespace {

using namespace index_test_host;

class KoralExpressionIndexes : public KoralTables {
 protected:
  void SetUp() override {
    KoralTables::SetUp();
    ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, kCallbackIndexExpression, reinterpret_cast<uintptr_t>(&host_), 269,
                                             nullptr, IndexExpressionCallback),
              kEngOk);
    ASSERT_EQ(Create("PEOPLE", {{"NAME", 513, 6, 0}, {"BORN", 517, 8, 0}, {"CITY", 513, 4, 0}}), kEngOk);
    ASSERT_EQ(Open("PEOPLE", cursor_), kEngOk);
    for (auto [name, born, city] : std::vector<std::tuple<const char *, const char *, const char *>>{
             {"dora", "19700101", "OSLO"}, {"Ada", "19611224", "ROME"}, {"cy", "19700101", "BERN"},
             {"BEA", nullptr, "LIMA"}, {"adam", "19611224", "BERN"}})
      AppendTexts(cursor_, {name, born, city});
  }

  ENGResult AddIndex(const char *file, const char *expression) {
    EngineIndexDescription d{};
    std::strcpy(d.indexName, file);
    std::strcpy(d.keyExpression, expression);
    return ENG_OP(EngineAddIndex)(db_, cursor_, nullptr, nullptr, &d, nullptr, 0);
  }

  std::vector<std::string> Names() {
    std::vector<std::string> out;
    std::vector<uint8_t> r = Blank(cursor_);
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor_), kEngOk);
    while (ENG_OP(EngineFetchNextRecord)(cursor_, 0, r.data(), nullptr) == kEngOk) {
      std::string name = Text(cursor_, r, 1);
      out.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    return out;
  }

  TestHost host_;
  ENGHandle cursor_ = 0;
};

TEST_F(KoralExpressionIndexes, BuiltMaintainedAndOpenedAgain) {
  ASSERT_EQ(AddIndex("UPNAME", "UPPER(NAME)"), kEngOk);
  ASSERT_EQ(AddIndex("BORNCITY", "DTOS(BORN) + CITY"), kEngOk);
  EXPECT_EQ(host_.objectsAlive, 2);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "UPNAME", nullptr, 0, 0), kEngOk);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ada", "adam", "BEA", "cy", "dora"}));
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "BORNCITY", nullptr, 0, 0), kEngOk);
  // A blank date's blanks sort first in a character key.
  EXPECT_EQ(Names(), (std::vector<std::string>{"BEA", "adam", "Ada", "cy", "dora"}));

  // Maintenance: an append and a write that changes the CITY part of a key.
  AppendTexts(cursor_, {"al", "19611224", "AACH"});
  std::vector<uint8_t> r = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EngineOrdinal239)(cursor_, 1), kEngOk);
  ASSERT_EQ(ENG_OP(EngineFetchCurrentRecord)(cursor_, 0, r.data(), nullptr), kEngOk);  // dora
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(cursor_, 3, r.data(), "ACRA"), kEngOk);
  ASSERT_EQ(ENG_OP(EngineModifyRecord)(cursor_, r.data(), 0), kEngOk);
  EXPECT_EQ(Names(), (std::vector<std::string>{"BEA", "al", "adam", "Ada", "dora", "cy"}));
  EngineIndexDescription d{};
  ASSERT_EQ(ENG_OP(EngineGetIndexDescription)(cursor_, 0, &d), kEngOk);
  EXPECT_EQ(int(d.expression), 1);
  EXPECT_EQ(int(d.keyLength), 12);
  EXPECT_STREQ(d.keyExpression, "DTOS(BORN) + CITY");

  // Closed, the objects are released; opened again, the host compiles anew.
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  EXPECT_EQ(host_.objectsAlive, 0);
  ASSERT_EQ(Open("PEOPLE", cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOpenIndex)(cursor_, "UPNAME", 0), kEngOk);
  ASSERT_EQ(ENG_OP(EngineSwitchCursorIndex)(cursor_, "UPNAME", nullptr, 0, 0), kEngOk);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ada", "adam", "al", "BEA", "cy", "dora"}));
  // A seek on the expression's key.
  ASSERT_EQ(ENG_OP(EngineOrdinal254)(cursor_, 0, 0, 2, "CY", r.data()), kEngOk);
  EXPECT_EQ(Text(cursor_, r, 1), "cy    ");
}

TEST_F(KoralExpressionIndexes, RefusalsAndFailures) {
  host_.refuse = true;
  EXPECT_EQ(AddIndex("UPNAME", "UPPER(NAME)"), kEngBadKeyExpression);
  host_.refuse = false;
  EXPECT_EQ(AddIndex("ODD", "LEFT(NAME, 2)"), kEngBadKeyExpression) << "an expression the host cannot compile";
  ASSERT_EQ(AddIndex("UPNAME", "UPPER(NAME)"), kEngOk);
  host_.failKeys = true;
  std::vector<uint8_t> r = Blank(cursor_);
  ASSERT_EQ(ENG_OP(EnginePutFieldValue)(cursor_, 1, r.data(), "eve"), kEngOk);
  EXPECT_EQ(ENG_OP(EngineAppendRecord)(cursor_, r.data()), kEngCallbackFailed);
  uint32_t count = 0;
  ASSERT_EQ(ENG_OP(EngineGetRecordCount)(cursor_, &count), kEngOk);
  EXPECT_EQ(count, 5u) << "a record whose key cannot be made is not written";
  host_.failKeys = false;
  // Without a registered host an expression index cannot open.
  ASSERT_EQ(ENG_OP(EngineCloseHandle)(&cursor_), kEngOk);
  ASSERT_EQ(ENG_OP(EngineRegisterCallback)(0, kCallbackIndexExpression, 0, 0, nullptr, nullptr), kEngOk);
  ASSERT_EQ(Open("PEOPLE", cursor_), kEngOk);
  EXPECT_EQ(ENG_OP(EngineOpenIndex)(cursor_, "UPNAME", 0), kEngBadKeyExpression);
  EXPECT_EQ(host_.objectsAlive, 0);
}

}  // namespace

}  // namespace koral_index_host_test
