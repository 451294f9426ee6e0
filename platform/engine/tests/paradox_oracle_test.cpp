// Paradox tables against a separate implementation (pxlib, run as a helper
// process that never opens a BLOB file): it reads the records of tables we
// write, and we read the tables, primary indexes and BLOB files it writes.
#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/engine/tests/paradox_fixture.h"

namespace {

// The helper's output: a count line, then one line per record.
std::vector<std::string> RunHelper(const std::string &arguments) {
  std::string command = std::string(VELMORA_PXLIB_HELPER) + " " + arguments;
  FILE *pipe = popen(command.c_str(), "r");
  std::vector<std::string> lines;
  if (!pipe) return lines;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') lines.push_back(line), line.clear();
    else line += char(c);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return lines;
}

std::string Number(const char *format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

using ParadoxOracle = ParadoxFixture;

TEST_F(ParadoxOracle, PxlibReadsTheRecordsWeWrite) {
  ParadoxCreateRequest r;
  r.linuxPath = temp_ / "OURS.DB";
  r.fields = {{"CODE", kPxAlpha, 10}, {"QTY", kPxShort, 2}, {"ID", kPxLong, 4}, {"PRICE", kPxCurrency, 8},
              {"RATE", kPxNumber, 8}, {"DAY", kPxDate, 4}, {"AT", kPxTime, 4}, {"STAMP", kPxTimestamp, 8},
              {"OK", kPxLogical, 1}, {"COST", kPxBcd, 2}, {"SERIAL", kPxAutoIncrement, 4}, {"NOTE", kPxMemo, 11}};
  r.keyFields = 2;
  r.blockSize = 1024;
  ParadoxTable::Create(r);
  auto t = Reopen("OURS.DB");
  const auto &f = t->Header().fields;
  std::vector<std::string> expected;
  std::vector<int> order(250);
  for (int i = 0; i < 250; ++i) order[size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  for (int i : order) {
    std::vector<uint8_t> rec(t->Header().recordSize);
    std::string code = "C" + std::to_string(i % 17);
    PxPutText(f[0], rec.data(), code);
    PxPutInteger(f[1], rec.data(), i - 125);
    PxPutInteger(f[2], rec.data(), i * 100003);
    PxPutDouble(f[3], rec.data(), i * 0.25);
    PxPutDouble(f[4], rec.data(), -i / 8.0);
    PxPutInteger(f[5], rec.data(), 730000 + i);
    PxPutInteger(f[6], rec.data(), i * 1000);
    PxPutDouble(f[7], rec.data(), 63000000000000.0 + i);
    if (i % 3) PxPutLogical(f[8], rec.data(), i % 3 == 1);
    std::string cost = Number("%.2f", (i - 100) * 1.01);
    PxPutBcd(f[9], rec.data(), cost);
    t->PutBlob(f[11], rec.data(), std::vector<uint8_t>(size_t(i * 7), 'm'));
    t->Insert(rec.data());
    expected.push_back(code + "|" + std::to_string(i - 125) + "|" + std::to_string(i * 100003) + "|" +
                       Number("%.4f", i * 0.25) + "|" + Number("%.4f", -i / 8.0) + "|" + std::to_string(730000 + i) +
                       "|" + std::to_string(i * 1000) + "|" + Number("%.4f", 63000000000000.0 + i) + "|" +
                       (i % 3 ? i % 3 == 1 ? "T" : "F" : "") + "|" + cost + "|*|-");
  }
  t.reset();
  std::vector<std::string> lines = RunHelper("dump " + temp_ / "OURS.DB");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "250");
  lines.erase(lines.begin());
  // The serial numbers follow insertion order; compare them apart.
  std::vector<std::string> serials;
  for (std::string &line : lines) {
    size_t end = line.rfind('|'), start = line.rfind('|', end - 1);
    serials.push_back(line.substr(start + 1, end - start - 1));
    line.replace(start + 1, end - start - 1, "*");
  }
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  std::sort(serials.begin(), serials.end(), [](auto &a, auto &b) { return std::stoi(a) < std::stoi(b); });
  EXPECT_EQ(serials.front(), "1");
  EXPECT_EQ(serials.back(), "250");
}

TEST_F(ParadoxOracle, WeReadTheTablesIndexesAndBlobsPxlibWrites) {
  std::vector<std::string> written = RunHelper("write " + temp_ / "PXMADE.DB 300");
  ASSERT_EQ(written.size(), 301u);
  auto t = Reopen("PXMADE.DB", true);  // the open checks the .PX against the blocks
  ASSERT_EQ(t->RecordCount(), 300u);
  EXPECT_TRUE(t->Header().Keyed());
  const auto &f = t->Header().fields;
  for (uint32_t n = 1; n <= 300; ++n) {
    std::vector<uint8_t> r(t->Header().recordSize);
    t->ReadRecord(n, r.data());
    std::vector<uint8_t> memo = t->ReadBlob(f[5], r.data());
    std::string line = std::to_string(PxGetInteger(f[0], r.data())) + "|" + PxGetText(f[1], r.data()) + "|" +
                       Number("%.4f", PxGetDouble(f[2], r.data())) + "|" + std::to_string(PxGetInteger(f[3], r.data())) +
                       "|" + (PxGetLogical(f[4], r.data()) ? "T" : "F") + "|" + std::string(memo.begin(), memo.end());
    ASSERT_EQ(line, written[n]) << "record " << n;
  }
  bool exact = false;
  std::vector<uint8_t> key(t->Header().recordSize);
  PxPutInteger(f[0], key.data(), 7 * 123);
  EXPECT_EQ(t->Seek(key.data(), &exact), 123u);
  EXPECT_TRUE(exact);
}

}  // namespace
