// Koral tables read back as text for tests that move records between
// tables: every record as its fields joined by "|", memos written and read
// through BLOB handles.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/tests/koral_fixture.h"

using Lines = std::vector<std::string>;

class TableContents : public KoralTables {
 protected:
  void WriteMemo(ENGHandle c, std::vector<uint8_t> &r, uint16_t field, const std::string &text) {
    if (text.empty()) return;
    ASSERT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), field, 0), kEngOk);
    ASSERT_EQ(ENG_OP(EngineWriteBLOBBytes)(c, r.data(), field, 0, uint32_t(text.size()), text.data()), kEngOk);
  }

  std::string Memo(ENGHandle c, std::vector<uint8_t> &r, uint16_t field) {
    EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(c, r.data(), field, 1), kEngOk);
    uint32_t size = 0, read = 0;
    EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(c, r.data(), field, &size), kEngOk);
    std::string value(size, '\0');
    if (size) {
      EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(c, r.data(), field, 0, size, value.data(), &read), kEngOk);
    }
    EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(c, r.data(), field), kEngOk);
    return value;
  }

  // The records in natural order, fields trimmed and joined by "|" (memos
  // as their text); deleted records left out, or marked "*" when asked for.
  std::vector<std::string> Contents(const std::string &table, bool deletedToo = false) {
    ENGHandle c = 0;
    EXPECT_EQ(Open(table, c), kEngOk);
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(c, &p), kEngOk);
    std::vector<EngineFieldDescriptor> fields(p.fields);
    EXPECT_EQ(ENG_OP(EngineGetFieldDescriptors)(c, fields.data()), kEngOk);
    std::vector<std::string> rows;
    std::vector<uint8_t> r = Blank(c);
    EngineRecordProperties props{};
    while (ENG_OP(EngineFetchNextRecord)(c, 0, r.data(), &props) == kEngOk) {
      if (props.deleted && !deletedToo) continue;
      std::string row = props.deleted ? "*" : "";
      for (uint16_t f = 1; f <= fields.size(); ++f) {
        std::string value = fields[f - 1].type == 515 ? Memo(c, r, f) : Text(c, r, int16_t(f));
        size_t b = value.find_first_not_of(' '), e = value.find_last_not_of(' ');
        row += std::string(f > 1 ? "|" : "") + (b == std::string::npos ? "" : value.substr(b, e - b + 1));
      }
      rows.push_back(row);
    }
    EXPECT_EQ(ENG_OP(EngineCloseHandle)(&c), kEngOk);
    return rows;
  }

};
