// Answers and SQL tables read through the library: rows of a cursor as
// texts ("Ann|Lyon|12.5", NULL for a blank field, a BLOB field's bytes),
// whatever its field types.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/tests/koral_fixture.h"

// A statement text and the rows its answer should give.
struct QueryCase {
  const char *text;
  std::vector<std::string> rows;
};

class SqlTables : public KoralTables {
 protected:
  // The logical value of field i of a record as text.
  std::string FieldText(ENGHandle cursor, const EngineFieldDescriptor &d, const std::vector<uint8_t> &record) {
    alignas(8) uint8_t value[300] = {};
    uint16_t blank = 0;
    EXPECT_EQ(ENG_OP(EngineGetFieldValue)(cursor, int16_t(d.number), record.data(), value, &blank), kEngOk);
    if (blank) return "NULL";
    char text[320];
    switch (d.type) {
      case 1: return reinterpret_cast<char *>(value);
      case 2: {
        int32_t date;
        std::memcpy(&date, value, 4);
        uint16_t m, day;
        int16_t y;
        ENG_OP(EngineDecodeDate)(date, &m, &day, &y);
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, day);
        return text;
      }
      case 3: {  // a BLOB field: its bytes through the BLOB operations
        const uint16_t n = d.number;
        uint32_t size = 0, read = 0;
        EXPECT_EQ(ENG_OP(EngineOpenBLOBField)(cursor, record.data(), n, 1), kEngOk);
        EXPECT_EQ(ENG_OP(EngineGetBLOBSize)(cursor, record.data(), n, &size), kEngOk);
        std::string bytes(size, '\0');
        if (size) EXPECT_EQ(ENG_OP(EngineReadBLOBBytes)(cursor, record.data(), n, 0, size, bytes.data(), &read), kEngOk);
        EXPECT_EQ(ENG_OP(EngineFreeBLOBField)(cursor, record.data(), n), kEngOk);
        return bytes.substr(0, read);
      }
      case 4: { uint16_t b; std::memcpy(&b, value, 2); return b ? "T" : "F"; }
      case 6: { int32_t n; std::memcpy(&n, value, 4); return std::to_string(n); }
      default: {
        double n;
        std::memcpy(&n, value, 8);
        std::snprintf(text, sizeof text, "%g", n);
        return text;
      }
    }
  }

  std::vector<EngineFieldDescriptor> Descriptors(ENGHandle cursor) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(cursor, &p), kEngOk);
    std::vector<EngineFieldDescriptor> d(p.fields);
    EXPECT_EQ(ENG_OP(EngineGetFieldDescriptors)(cursor, d.data()), kEngOk);
    return d;
  }

  std::string RowText(ENGHandle cursor, const std::vector<uint8_t> &record) {
    std::string row;
    for (const EngineFieldDescriptor &d : Descriptors(cursor))
      row += (row.empty() ? "" : "|") + FieldText(cursor, d, record);
    return row;
  }

  // Every row from the start, as texts.
  std::vector<std::string> Rows(ENGHandle cursor) {
    std::vector<std::string> rows;
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(cursor, &p), kEngOk);
    std::vector<uint8_t> record(p.recordSize);
    EXPECT_EQ(ENG_OP(EngineMoveCursorBeginning)(cursor), kEngOk);
    ENGResult r;
    while ((r = ENG_OP(EngineFetchNextRecord)(cursor, 0, record.data(), nullptr)) == kEngOk)
      rows.push_back(RowText(cursor, record));
    EXPECT_EQ(r, kEngEndOfCursor);
    return rows;
  }

  // The cursor's indexes as texts: "name:" then P (primary) or U (unique),
  // then the key fields' numbers ("-" before a descending one).
  std::vector<std::string> Indexes(ENGHandle cursor) {
    EngineCursorProperties p{};
    EXPECT_EQ(ENG_OP(EngineGetCursorProperties)(cursor, &p), kEngOk);
    std::vector<EngineIndexDescription> all(p.indexes);
    EXPECT_EQ(ENG_OP(EngineOrdinal1067)(cursor, all.data()), kEngOk);
    std::vector<std::string> texts;
    for (const EngineIndexDescription &d : all) {
      std::string text = std::string(d.indexName) + ":" + (d.primary ? "P" : d.unique ? "U" : "");
      for (uint16_t k = 0; k < d.keyFieldCount; ++k)
        text += (k ? "," : "") + std::string(d.fieldDescending[k] ? "-" : "") + std::to_string(d.keyFields[k]);
      texts.push_back(text);
    }
    EngineIndexDescription first{};
    EXPECT_EQ(ENG_OP(EngineGetIndexDescription)(cursor, 0, &first), kEngIndexNotFound) << "no index orders the rows";
    if (!all.empty()) {
      EXPECT_EQ(ENG_OP(EngineGetIndexDescription)(cursor, 1, &first), kEngOk);
      EXPECT_EQ(std::string(first.indexName), all[0].indexName);
    }
    return texts;
  }

  // Runs a text on a database; the answer's rows (none for other statements).
  ENGResult Run(ENGHandle db, const std::string &text, std::vector<std::string> *rows = nullptr) {
    ENGHandle answer = 0;
    ENGResult r = ENG_OP(EngineExecuteSQLTextDirectly)(db, 2, text.c_str(), &answer);
    if (r == kEngOk && answer) {
      if (rows) *rows = Rows(answer);
      ENG_OP(EngineCloseHandle)(&answer);
    }
    return r;
  }
};
