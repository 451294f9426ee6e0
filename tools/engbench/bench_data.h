// The benchmark's records, made by a fixed-seed generator so that both
// engines get the same rows and every seek and sum can be checked, and the
// timing and report of one phase.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engbench {

struct Row {
  uint32_t id;         // a shuffled permutation of 1...N
  std::string name;    // 8-24 letters, the first upper case
  uint32_t city;       // one of 200 city names
  std::string born;    // YYYYMMDD, 1950-2005
  int64_t tenths;      // AMOUNT in tenths, so that x 1.1 stays exact in two decimals
  bool flag;
  std::string note;    // empty except every 10th record
};

std::vector<Row> MakeRows(uint32_t count);
std::string CityName(uint32_t city);
// The city a record moves to in the update phase, by its 0-based position.
uint32_t NewCity(const Row &row);
// AMOUNT summed over all rows, before and after the update (x 1.1).
double AmountSum(const std::vector<Row> &rows, bool updated);
// The same after the update over the rows that survive the PACK phase
// (record numbers not divisible by 3).
double AmountSumKept(const std::vector<Row> &rows);
// Record (row) numbers from 1 that the PACK phase deletes first.
inline bool DeletedBeforePack(size_t number) { return number % 3 == 0; }

// One phase's figures; the checks a phase makes throw CheckFailed.
struct Timing {
  std::string phase;
  double seconds;
  size_t records;
};

struct CheckFailed {
  std::string what;
};

// Runs before every phase, outside its time (a cold run drops the files'
// pages from the system's cache there).
extern std::function<void()> beforePhase;

template <class F>
Timing Timed(const char *phase, size_t records, F &&work) {
  if (beforePhase) beforePhase();
  auto start = std::chrono::steady_clock::now();
  work();
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return {phase, spent.count(), records};
}

// Ends the run with what failed; the message is built only then, so checks
// inside the timed loops cost a comparison.
[[noreturn]] void Fail(std::string what);
inline void Require(bool holds, std::string_view what) {
  if (!holds) Fail(std::string(what));
}

}  // namespace engbench
