// Field-type display names over the real engine's field-type lists: every
// Koral and Paradox type in the program's words, the SQL types (whose codes
// the table does not name) and a code outside the table in the engine's own.
#include "data/engine/field_type_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/testing/database_layer_run.h"
#include "foundation/compiler_messages.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "platform/win32/kernel/module.h"
#include "tests/support/foundation/resource_messages.h"
#include "tests/support/objects/value_runtime.h"

namespace {

class FieldTypeNamesTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    library_ = LoadResourceMessages();
    ASSERT_NE(library_, nullptr);
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
  }
  void TearDown() override {
    StopTestDatabaseLayer(previous_);
    FreeResourceMessages(library_);
    ValueRuntimeTest::TearDown();
  }

  // The display name of every type the driver lists, by its native code,
  // with the engine's own name beside it.
  struct Listed {
    std::string display, own;
  };
  std::map<uint16_t, Listed> ListedTypes(const char *driver) {
    std::map<uint16_t, Listed> listed;
    ENGHandle list = 0;
    EXPECT_EQ(CallEngine(86, driver, uint16_t(0), &list), 0) << driver;
    EngineFieldType type{};
    while (EngineFetchNextRecord(list, 0, &type, nullptr) == 0) {
      const std::string own(type.name, strnlen(type.name, sizeof type.name));
      listed[static_cast<uint16_t>(type.physicalType)] = {GetFieldTypeDisplayName(type), own};
    }
    EngineCloseHandle(&list);
    return listed;
  }

  HMODULE library_ = nullptr;
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(FieldTypeNamesTest, KoralAndParadoxTypesReadInTheProgramsWords) {
  // Types of one kind read alike in both drivers; Koral's character type
  // takes the word the type errors use for strings.
  const std::map<uint16_t, std::string> koral = {
      {0x201, "string"}, {0x202, "numeric"},          {0x203, "memo"}, {0x204, "logical"}, {0x205, "date"},
      {0x206, "float"},  {0x207, "lock information"}, {0x208, "OLE"},  {0x209, "binary"},
  };
  const std::map<uint16_t, std::string> paradox = {
      {0x101, "alpha"},     {0x102, "number"}, {0x103, "money"},          {0x104, "date"},
      {0x105, "short"},     {0x106, "memo"},   {0x107, "binary"},         {0x108, "formatted memo"},
      {0x109, "OLE"},       {0x10a, "graphic"}, {0x10b, "long"},          {0x10c, "time"},
      {0x10d, "timestamp"}, {0x10e, "logical"}, {0x10f, "autoincrement"}, {0x110, "BCD"},
      {0x111, "bytes"},
  };
  for (const auto &[driver, expected] : {std::pair{"KORAL", koral}, std::pair{"PARADOX", paradox}}) {
    const std::map<uint16_t, Listed> listed = ListedTypes(driver);
    EXPECT_EQ(listed.size(), expected.size()) << driver << " lists a type this test does not know";
    for (const auto &[code, name] : expected) {
      auto found = listed.find(code);
      ASSERT_NE(found, listed.end()) << driver << " no longer lists type 0x" << std::hex << code;
      EXPECT_EQ(found->second.display, name) << driver << " 0x" << std::hex << code;
    }
  }
}

TEST_F(FieldTypeNamesTest, TypesTheTableDoesNotNameKeepTheEnginesName) {
  // The SQL servers' codes are not in the table, so their column types show
  // as the engine names them.
  const std::map<uint16_t, Listed> listed = ListedTypes("SQLITE");
  ASSERT_FALSE(listed.empty());
  for (const auto &[code, names] : listed) EXPECT_EQ(names.display, names.own) << "0x" << std::hex << code;

  // A name that fills the whole field is read to the field's end and no further.
  EngineFieldType odd{};
  odd.physicalType = 0x2ff;
  std::memset(odd.name, 'Q', sizeof odd.name);
  EXPECT_EQ(GetFieldTypeDisplayName(odd), std::string(sizeof odd.name, 'Q'));
}

}  // namespace
