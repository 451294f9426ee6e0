// The benchmark's phases on each engine, in the order they run; each
// returns its timings and checks its results as it goes.
#pragma once

#include <string>
#include <vector>

#include "tools/engbench/bench_data.h"

namespace engbench {

// Our engine: tables BENCH1 and BENCH (level 5 with a memo) in folder.
std::vector<Timing> RunKoral(const std::vector<Row> &rows, const std::string &folder);
// SQLite: tables bench1 and bench in folder/bench.db; bench1 gets only the
// first autocommitRows rows, each insert its own transaction.
std::vector<Timing> RunSqlite(const std::vector<Row> &rows, size_t autocommitRows, const std::string &folder);

}  // namespace engbench
