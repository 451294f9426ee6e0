// Koral tables through the library as the system calls it: a fixture that
// starts the engine on a temporary directory and creates, opens and fills
// small tables there.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/tests/engine_library.h"

#define ENG_OP(name) Op<decltype(name)>(kOrd##name)

struct FieldSpec {
  const char *name;
  uint16_t type;
  int16_t width;
  int16_t decimals;
};

class KoralTables : public EngineLibrary {
 protected:
  void SetUp() override {
    EngineLibrary::SetUp();
    ASSERT_EQ(Start(Configuration()), kEngOk);
    ASSERT_EQ(ENG_OP(EngineOrdinal1073)(4, nullptr, &db_), kEngOk);
  }

  // The engine configuration's text (none: the shipped defaults).
  virtual const char *Configuration() { return nullptr; }

  ENGResult Create(const std::string &name, const std::vector<FieldSpec> &fields, int level = 5,
                   const std::vector<EngineIndexDescription> &indexes = {}) {
    std::vector<EngineFieldDescriptor> d(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      std::strcpy(d[i].name, fields[i].name);
      d[i].type = fields[i].type;
      d[i].units1 = fields[i].width;
      d[i].units2 = fields[i].decimals;
    }
    std::string levelText = std::to_string(level);
    EngineFieldDescriptor option{};
    std::strcpy(option.name, "LEVEL");
    option.length = uint16_t(levelText.size() + 1);
    EngineTableDescriptor t{};
    std::strcpy(t.tableName, name.c_str());
    t.fieldCount = uint16_t(d.size());
    t.fields = d.data();
    t.optionCount = level ? 1 : 0;  // 0: the configured level
    t.options = &option;
    t.optionData = levelText.c_str();
    t.indexCount = uint16_t(indexes.size());
    t.indexes = indexes.data();
    return ENG_OP(EngineCreateTable)(db_, 0, &t);
  }

  ENGResult Open(const std::string &name, ENGHandle &cursor, uint16_t readOnly = 0, uint16_t exclusive = 1,
                 uint32_t translation = 0) {
    return ENG_OP(EngineOpenTableCursor)(db_, name.c_str(), nullptr, nullptr, nullptr, 0, readOnly, exclusive,
                                         translation, 0, nullptr, &cursor);
  }

  std::vector<uint8_t> Blank(ENGHandle cursor) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(cursor, &p), kEngOk);
    std::vector<uint8_t> record(p.recordSize);
    EXPECT_EQ(ENG_OP(EngineInitialiseRecordBuffer)(cursor, record.data()), kEngOk);
    return record;
  }

  // Appends a record of texts put in physical mode (null: blank).
  void AppendTexts(ENGHandle cursor, const std::vector<const char *> &values) {
    std::vector<uint8_t> r = Blank(cursor);
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(ENG_OP(EnginePutFieldValue)(cursor, int16_t(i + 1), r.data(), values[i]), kEngOk) << i;
    ASSERT_EQ(ENG_OP(EngineAppendRecord)(cursor, r.data()), kEngOk);
  }

  // The physical text of a field of the record in the buffer.
  std::string Text(ENGHandle cursor, const std::vector<uint8_t> &record, int16_t field) {
    char value[300] = "";
    uint16_t blank = 0;
    EXPECT_EQ(ENG_OP(EngineGetFieldValue)(cursor, field, record.data(), value, &blank), kEngOk);
    return value;
  }

  std::string Path(const std::string &name) { return temp_ / name; }

  ENGHandle db_ = 0;
};
