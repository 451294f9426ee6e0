// engbench [--json FILE] [N [AUTOCOMMIT_N]]: the engine benchmark. Builds
// the same N records (default 50,000) with our engine and with SQLite in a
// temporary folder, times each phase and prints one CSV line per phase with
// the ratio of the times per record (ours / SQLite) against SQLite twice:
// matched to our durability and cache (WAL, synchronous=FULL where ours
// syncs at the end of a phase and OFF where it does not, a page cache of our
// CACHE MB), and at SQLite's defaults (rollback journal, synchronous=FULL,
// its own small cache); each line names both sides' durability. Everything
// runs three times: a first run, a second one, and a cold one in which every
// phase starts after both sides' files were written out and dropped from the
// system's page cache (posix_fadvise DONTNEED); should a drop fail, that run
// is not called cold. Each process's own cache stays as the phases before
// left it. The last phase deletes every third record (not timed) and times
// our PACK against SQLite's VACUUM. Only exclusive use is measured: shared
// use appends under the append lock with a write per record. SQLite's
// one-by-one inserts at the defaults wait for the disk at every row, so they
// may be measured on the first AUTOCOMMIT_N rows only (default N). Every
// seek and sum is checked; a wrong result ends the run with status 1, so it
// also serves as a correctness run. --json writes a summary of the runs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/engbench/phases.h"

namespace {

using namespace engbench;

constexpr int kCacheMb = 64;  // our engine's CACHE MB (the shipped default), SQLite's when matched
const SqliteSetting kMatched{true, kCacheMb}, kDefaults{false, 0};

struct Run {
  std::string name;
  std::vector<Timing> ours, theirs, defaults;  // theirs: SQLite matched to ours
};

// Writes out every file of the folder and drops it from the system's page
// cache (dirty pages would stay); false when one could not be dropped.
bool DropPageCache(const std::string &folder) {
  bool all = true;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      all = false;
      continue;
    }
    if (fdatasync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) all = false;
    close(fd);
  }
  return all && !error;
}

double PerRecord(const Timing &t) { return t.seconds / double(t.records); }

const Timing &Phase(const std::vector<Timing> &timings, const char *phase) {
  for (const Timing &t : timings)
    if (t.phase == phase) return t;
  Fail(std::string("no phase ") + phase);
}

// Both runs' figures with each side's settings, and our appends and updates
// (outside a transaction) against SQLite's inserts inside one, the
// comparison the engine aims at.
bool WriteJson(const std::string &file, const std::vector<Run> &runs, long count, long autocommit) {
  std::FILE *out = std::fopen(file.c_str(), "w");
  if (!out) return false;
  std::fprintf(out,
               "{\n  \"records\": %ld,\n  \"autocommit_records\": %ld,\n  \"use\": \"exclusive\",\n"
               "  \"koral\": {\"cache_mb\": %d},\n  \"sqlite_matched\": {\"journal\": \"WAL\", \"cache_mb\": %d},\n"
               "  \"sqlite_defaults\": {\"journal\": \"rollback\", \"synchronous\": \"FULL\", \"cache\": \"default\"},\n"
               "  \"runs\": [",
               count, autocommit, kCacheMb, kCacheMb);
  for (size_t r = 0; r < runs.size(); ++r) {
    const Run &run = runs[r];
    std::fprintf(out, "%s\n    {\n      \"run\": \"%s\",\n      \"phases\": [", r ? "," : "", run.name.c_str());
    for (size_t i = 0; i < run.ours.size(); ++i) {
      const Timing &a = run.ours[i], &b = run.theirs[i], &c = run.defaults[i];
      std::fprintf(out,
                   "%s\n        {\"phase\": \"%s\", \"koral_records\": %zu, \"koral_seconds\": %.6f, "
                   "\"koral_durability\": \"%s\", \"sqlite_records\": %zu, \"sqlite_seconds\": %.6f, "
                   "\"sqlite_durability\": \"%s\", \"ratio\": %.4f, \"sqlite_default_records\": %zu, "
                   "\"sqlite_default_seconds\": %.6f, \"sqlite_default_durability\": \"%s\", \"ratio_default\": %.4f}",
                   i ? "," : "", a.phase.c_str(), a.records, a.seconds, KoralDurability(a.phase), b.records, b.seconds,
                   SqliteDurability(b.phase, kMatched).c_str(), PerRecord(a) / PerRecord(b), c.records, c.seconds,
                   SqliteDurability(c.phase, kDefaults).c_str(), PerRecord(a) / PerRecord(c));
    }
    const double inserts = PerRecord(Phase(run.theirs, "append_block"));
    std::fprintf(out,
                 "\n      ],\n      \"against_sqlite_inserts_in_one_transaction\": "
                 "{\"append_one\": %.4f, \"update\": %.4f}\n    }",
                 PerRecord(Phase(run.ours, "append_one")) / inserts, PerRecord(Phase(run.ours, "update")) / inserts);
  }
  std::fprintf(out, "\n  ]\n}\n");
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string json;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--json") == 0) {
    json = argv[2];
    first = 3;
  }
  int left = argc - first;
  long count = left > 0 ? std::strtol(argv[first], nullptr, 10) : 50000;
  long autocommit = left > 1 ? std::strtol(argv[first + 1], nullptr, 10) : count;
  if (left > 2 || count < 1 || count > 10000000 || autocommit < 1 || autocommit > count) {
    std::fprintf(stderr, "usage: engbench [--json FILE] [N [AUTOCOMMIT_N]]  (records 1 to 10,000,000, default 50,000;"
                         " autocommit inserts 1 to N, default N)\n");
    return 2;
  }
  std::vector<Row> rows = MakeRows(uint32_t(count));
  std::vector<Run> runs;
  std::fprintf(stderr, "engbench: exclusive use only; our cache %d MB, SQLite matched: WAL and %d MB\n", kCacheMb,
               kCacheMb);
  std::printf("run,phase,koral_records,koral_seconds,koral_records_per_second,koral_durability,"
              "sqlite_records,sqlite_seconds,sqlite_records_per_second,sqlite_durability,ratio,"
              "sqlite_default_records,sqlite_default_seconds,sqlite_default_records_per_second,"
              "sqlite_default_durability,ratio_default\n");
  for (const char *name : {"first", "second", "cold"}) {
    const bool cold = std::strcmp(name, "cold") == 0;
    std::string folder = (std::filesystem::temp_directory_path() / "engbench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
      std::perror("engbench: making a temporary folder");
      return 1;
    }
    int status = 0;
    bool dropped = true;
    if (cold) beforePhase = [&] { dropped = DropPageCache(folder) && dropped; };
    try {
      Run run{name, RunKoral(rows, folder), RunSqlite(rows, size_t(autocommit), folder, kMatched),
              RunSqlite(rows, size_t(autocommit), folder, kDefaults)};
      if (cold && !dropped) run.name = "not cold (a page-cache drop failed)";
      for (size_t i = 0; i < run.ours.size(); ++i) {
        const Timing &a = run.ours[i], &b = run.theirs[i], &c = run.defaults[i];
        std::printf("%s,%s,%zu,%.4f,%.0f,%s,%zu,%.4f,%.0f,%s,%.2f,%zu,%.4f,%.0f,%s,%.2f\n", run.name.c_str(),
                    a.phase.c_str(), a.records, a.seconds, 1 / PerRecord(a), KoralDurability(a.phase), b.records,
                    b.seconds, 1 / PerRecord(b), SqliteDurability(b.phase, kMatched).c_str(),
                    PerRecord(a) / PerRecord(b), c.records, c.seconds, 1 / PerRecord(c),
                    SqliteDurability(c.phase, kDefaults).c_str(), PerRecord(a) / PerRecord(c));
      }
      std::fflush(stdout);
      runs.push_back(std::move(run));
    } catch (const CheckFailed &failure) {
      std::fprintf(stderr, "engbench: %s\n", failure.what.c_str());
      status = 1;
    }
    beforePhase = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (status) return status;
  }
  if (!json.empty() && !WriteJson(json, runs, count, autocommit)) {
    std::fprintf(stderr, "engbench: cannot write %s\n", json.c_str());
    return 1;
  }
  return 0;
}
