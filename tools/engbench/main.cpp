// engbench [N [AUTOCOMMIT_N]]: the engine benchmark. Builds the same N
// records (default 50,000) with our engine and with SQLite in a temporary
// folder, times each phase on both and prints one CSV line per phase with
// the ratio of the times per record (ours / SQLite). SQLite's one-by-one
// inserts in autocommit wait for the disk at every row, so they may be
// measured on the first AUTOCOMMIT_N rows only (default N). Every seek and
// sum is checked; a wrong result ends the run with status 1, so it also
// serves as a correctness run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/engbench/phases.h"

int main(int argc, char **argv) {
  using namespace engbench;
  long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 50000;
  long autocommit = argc > 2 ? std::strtol(argv[2], nullptr, 10) : count;
  if (argc > 3 || count < 1 || count > 10000000 || autocommit < 1 || autocommit > count) {
    std::fprintf(stderr, "usage: engbench [N [AUTOCOMMIT_N]]  (records 1 to 10,000,000, default 50,000;"
                         " autocommit inserts 1 to N, default N)\n");
    return 2;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "engbench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("engbench: making a temporary folder");
    return 1;
  }
  std::vector<Row> rows = MakeRows(uint32_t(count));
  int status = 0;
  try {
    std::vector<Timing> ours = RunKoral(rows, pattern);
    std::vector<Timing> theirs = RunSqlite(rows, size_t(autocommit), pattern);
    std::printf("phase,koral_records,koral_seconds,koral_records_per_second,"
                "sqlite_records,sqlite_seconds,sqlite_records_per_second,ratio\n");
    for (size_t i = 0; i < ours.size(); ++i) {
      const Timing &a = ours[i], &b = theirs[i];
      double perA = a.seconds / double(a.records), perB = b.seconds / double(b.records);
      std::printf("%s,%zu,%.4f,%.0f,%zu,%.4f,%.0f,%.2f\n", a.phase.c_str(), a.records, a.seconds, 1 / perA,
                  b.records, b.seconds, 1 / perB, perA / perB);
    }
  } catch (const CheckFailed &failure) {
    std::fprintf(stderr, "engbench: %s\n", failure.what.c_str());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return status;
}
