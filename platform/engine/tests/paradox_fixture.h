// Paradox tables through the driver: a fixture that creates small keyed
// or heap tables in a temporary directory, builds records for them and
// reads them back as text, one line per record.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/paradox/paradox_table.h"
#include "tests/support/platform/temp_dir.h"

class ParadoxFixture : public ::testing::Test {
 protected:
  // ID long (the key when keyed), NAME A20, AMOUNT N, BORN D, FLAG L,
  // NOTE M20, SERIAL + ; 1 KB blocks, so that a few dozen records split blocks.
  std::shared_ptr<ParadoxTable> Make(const std::string &file, bool keyed, uint16_t blockSize = 1024) {
    ParadoxCreateRequest r;
    r.linuxPath = temp_ / file;
    r.fields = {{"ID", kPxLong, 4}, {"NAME", kPxAlpha, 20}, {"AMOUNT", kPxNumber, 8}, {"BORN", kPxDate, 4},
                {"FLAG", kPxLogical, 1}, {"NOTE", kPxMemo, 30}, {"SERIAL", kPxAutoIncrement, 4}};
    r.keyFields = keyed ? 1 : 0;
    r.blockSize = blockSize;
    ParadoxTable::Create(r);
    return Reopen(file);
  }

  std::shared_ptr<ParadoxTable> Reopen(const std::string &file, bool readOnly = false) {
    ParadoxOpenRequest o;
    o.linuxPath = temp_ / file;
    o.readOnly = readOnly;
    return ParadoxTable::Open(o);
  }

  static std::vector<uint8_t> Record(ParadoxTable &t, int32_t id, const std::string &name, double amount = 0,
                                     const std::string &note = "") {
    const auto &f = t.Header().fields;
    std::vector<uint8_t> r(t.Header().recordSize);
    PxPutInteger(f[0], r.data(), id);
    PxPutText(f[1], r.data(), name);
    PxPutDouble(f[2], r.data(), amount);
    PxPutInteger(f[3], r.data(), 700000 + id);
    PxPutLogical(f[4], r.data(), id % 2);
    if (!note.empty()) t.PutBlob(f[5], r.data(), std::vector<uint8_t>(note.begin(), note.end()));
    return r;
  }

  // Record n as "ID|NAME|AMOUNT|NOTE|SERIAL".
  static std::string Line(ParadoxTable &t, uint32_t n) {
    const auto &f = t.Header().fields;
    std::vector<uint8_t> r(t.Header().recordSize);
    t.ReadRecord(n, r.data());
    std::vector<uint8_t> note = t.ReadBlob(f[5], r.data());
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", PxGetDouble(f[2], r.data()));
    return std::to_string(PxGetInteger(f[0], r.data())) + "|" + PxGetText(f[1], r.data()) + "|" + amount + "|" +
           std::string(note.begin(), note.end()) + "|" + std::to_string(PxGetInteger(f[6], r.data()));
  }

  static std::vector<std::string> Lines(ParadoxTable &t) {
    std::vector<std::string> out;
    for (uint32_t n = 1; n <= t.RecordCount(); ++n) out.push_back(Line(t, n));
    return out;
  }

  static ENGResult CodeOf(const std::function<void()> &body) {
    try {
      body();
    } catch (const EngineError &e) {
      return e.code;
    }
    return kEngOk;
  }

  TempDir temp_;
};
