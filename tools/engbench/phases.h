// The benchmark's phases on each engine, in the order they run; each
// returns its timings and checks its results as it goes.
#pragma once

#include <string>
#include <vector>

#include "tools/engbench/bench_data.h"

namespace engbench {

// Our engine: tables BENCH1 and BENCH (level 5 with a memo) in folder.
std::vector<Timing> RunKoral(const std::vector<Row> &rows, const std::string &folder);
// How SQLite runs: at its defaults (rollback journal, synchronous=FULL, its
// own page cache), or matched to our engine: WAL, a page cache of our
// CACHE MB, and per phase the durability ours has (synchronous=FULL where
// ours syncs at the end of the phase, OFF where it does not).
struct SqliteSetting {
  bool matched;
  int cacheMb;  // matched only
};
// The durability of a phase on each side, as the CSV and JSON name it.
const char *KoralDurability(const std::string &phase);
std::string SqliteDurability(const std::string &phase, const SqliteSetting &setting);

// SQLite: tables bench1 and bench in a database file of folder; bench1 gets
// only the first autocommitRows rows, each insert its own transaction.
std::vector<Timing> RunSqlite(const std::vector<Row> &rows, size_t autocommitRows, const std::string &folder,
                              const SqliteSetting &setting);

}  // namespace engbench
