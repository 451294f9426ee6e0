// The fixed-seed records of the benchmark and the sums they must give.
#include "tools/engbench/bench_data.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>

namespace engbench {

// The sequence of draws is part of the data: one draw added, dropped or moved changes the rows
// that follow. The shuffle comes first, so ids are a permutation and no two rows share one.
std::vector<Row> MakeRows(uint32_t count) {
  std::vector<Row> rows(count);
  std::vector<uint32_t> ids(count);
  std::iota(ids.begin(), ids.end(), 1);
  std::mt19937 random(1);
  std::shuffle(ids.begin(), ids.end(), random);
  for (uint32_t n = 0; n < count; ++n) {
    Row &r = rows[n];
    r.id = ids[n];
    // 8 plus 0 to 16 gives the 8 to 24 letters.
    r.name.assign(8 + random() % 17, ' ');
    for (char &c : r.name) c = char('a' + random() % 26);
    r.name[0] = char('A' + random() % 26);
    r.city = uint32_t(random() % 200);
    char born[9];
    std::snprintf(born, sizeof born, "%04u%02u%02u", 1950 + unsigned(random() % 56), 1 + unsigned(random() % 12),
                  1 + unsigned(random() % 28));
    r.born = born;
    r.tenths = int64_t(random() % 10000000);
    r.flag = random() % 2;
    if (n % 10 == 9) {
      r.note.assign(200, ' ');
      for (char &c : r.note) c = char('a' + random() % 26);
    }
  }
  return rows;
}

std::string CityName(uint32_t city) { return "CITY" + std::to_string(city); }

// City 195 moves to 202 % 200 = 2; no city maps to itself.
uint32_t NewCity(const Row &row) { return (row.city + 7) % 200; }

// Adds whole hundredths, so no rounding builds up: 123 tenths (12.3) count as 1230 before the
// update and 1353 (13.53) after it.
double AmountSum(const std::vector<Row> &rows, bool updated) {
  int64_t hundredths = 0;
  for (const Row &r : rows) hundredths += updated ? r.tenths * 11 : r.tenths * 10;
  return double(hundredths) / 100;
}

double AmountSumKept(const std::vector<Row> &rows) {
  int64_t hundredths = 0;
  // Rows count from 0 and record numbers from 1, hence n + 1.
  for (size_t n = 0; n < rows.size(); ++n)
    if (!DeletedBeforePack(n + 1)) hundredths += rows[n].tenths * 11;
  return double(hundredths) / 100;
}

std::function<void()> beforePhase;

void Fail(std::string what) { throw CheckFailed{std::move(what)}; }

}  // namespace engbench
