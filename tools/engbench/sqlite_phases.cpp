// The same benchmark on SQLite: inserts one by one in autocommit (at the
// defaults each a synchronous commit, so a prefix of the rows may be
// enough) and in one
// transaction, expression indexes for the three keys, checked seeks by a
// prepared SELECT on id, an update of every row in rowid order in one
// transaction and row-by-row scans in rowid and upper(name) order.
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <random>

#include "tools/engbench/phases.h"

namespace engbench {
namespace {

class Database {
 public:
  explicit Database(const std::string &file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) Fail("opening " + file);
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  void Exec(const char *sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  [[noreturn]] void Fail(const std::string &what) { throw CheckFailed{what + ": " + sqlite3_errmsg(db_)}; }
  sqlite3 *db_ = nullptr;
};

class Statement {
 public:
  Statement(Database &db, const char *sql) : db_(db) {
    if (sqlite3_prepare_v2(db.db_, sql, -1, &s_, nullptr) != SQLITE_OK) db.Fail(sql);
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  // One row (true) or the end (false).
  bool Step() {
    int r = sqlite3_step(s_);
    if (r != SQLITE_ROW && r != SQLITE_DONE) db_.Fail(sqlite3_sql(s_));
    return r == SQLITE_ROW;
  }
  void Reset() { sqlite3_reset(s_); }
  sqlite3_stmt *operator*() { return s_; }

 private:
  Database &db_;
  sqlite3_stmt *s_ = nullptr;
};

void Insert(Database &db, const char *table, const std::vector<Row> &rows, size_t first) {
  db.Exec((std::string("CREATE TABLE ") + table +
           " (id INTEGER, name TEXT, city TEXT, born TEXT, amount REAL, flag INTEGER, note TEXT)")
              .c_str());
  Statement insert(db, (std::string("INSERT INTO ") + table + " VALUES (?, ?, ?, ?, ?, ?, ?)").c_str());
  for (size_t n = 0; n < first; ++n) {
    const Row &r = rows[n];
    std::string city = CityName(r.city);
    sqlite3_bind_int64(*insert, 1, r.id);
    sqlite3_bind_text(*insert, 2, r.name.data(), int(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(*insert, 3, city.data(), int(city.size()), SQLITE_STATIC);
    sqlite3_bind_text(*insert, 4, r.born.data(), int(r.born.size()), SQLITE_STATIC);
    sqlite3_bind_double(*insert, 5, double(r.tenths) / 10);
    sqlite3_bind_int(*insert, 6, r.flag);
    if (r.note.empty())
      sqlite3_bind_null(*insert, 7);
    else
      sqlite3_bind_text(*insert, 7, r.note.data(), int(r.note.size()), SQLITE_STATIC);
    insert.Step();
    insert.Reset();
  }
}

// Our engine makes its writes durable (fdatasync) at the end of these
// phases, through the explicit flush; the others leave them in its cache.
bool KoralSyncs(const std::string &phase) {
  return phase == "append_one" || phase == "append_block" || phase == "update" || phase == "pack";
}

}  // namespace

const char *KoralDurability(const std::string &phase) {
  return KoralSyncs(phase) ? "fdatasync at the end" : "no sync";
}

std::string SqliteDurability(const std::string &phase, const SqliteSetting &setting) {
  if (!setting.matched) return "rollback journal synchronous=FULL";
  // One by one, ours syncs once at the end: SQLite without a sync per row is the match.
  if (phase == "append_one") return "WAL synchronous=OFF";
  return KoralSyncs(phase) ? "WAL synchronous=FULL" : "WAL synchronous=OFF";
}

std::vector<Timing> RunSqlite(const std::vector<Row> &rows, size_t autocommitRows, const std::string &folder,
                              const SqliteSetting &setting) {
  Database db(folder + (setting.matched ? "/matched.db" : "/bench.db"));
  if (setting.matched) {
    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec(("PRAGMA cache_size=-" + std::to_string(setting.cacheMb * 1024)).c_str());
  }
  // Each phase at its durability; the defaults keep SQLite's own.
  auto durability = [&](const char *phase) {
    if (!setting.matched) return;
    db.Exec(SqliteDurability(phase, setting).find("FULL") != std::string::npos ? "PRAGMA synchronous=FULL"
                                                                               : "PRAGMA synchronous=OFF");
  };
  std::vector<Timing> t;
  const auto count = uint32_t(rows.size());
  // Matched, the inserts one by one do not wait for the disk: all of them are timed.
  const size_t oneByOne = setting.matched ? count : autocommitRows;
  durability("append_one");
  t.push_back(Timed("append_one", oneByOne, [&] { Insert(db, "bench1", rows, oneByOne); }));
  durability("append_block");
  t.push_back(Timed("append_block", count, [&] {
    db.Exec("BEGIN");
    Insert(db, "bench", rows, count);
    db.Exec("COMMIT");
  }));
  durability("tag_id");
  t.push_back(Timed("tag_id", count, [&] { db.Exec("CREATE INDEX bench_id ON bench (id)"); }));
  t.push_back(Timed("tag_upper_name", count, [&] { db.Exec("CREATE INDEX bench_names ON bench (upper(name))"); }));
  t.push_back(Timed("tag_born_city", count, [&] { db.Exec("CREATE INDEX bench_borncity ON bench (born, city)"); }));

  t.push_back(Timed("seek_id", count, [&] {
    Statement seek(db, "SELECT id, name, city, born, amount, flag, note FROM bench WHERE id = ?");
    std::mt19937 random(2);
    for (uint32_t i = 0; i < count; ++i) {
      int64_t id = 1 + random() % count;
      sqlite3_bind_int64(*seek, 1, id);
      Require(seek.Step() && sqlite3_column_int64(*seek, 0) == id, "a seek missed its ID");
      seek.Reset();
    }
  }));

  durability("update");
  t.push_back(Timed("update", count, [&] {
    db.Exec("BEGIN");
    Statement update(db, "UPDATE bench SET amount = round(amount * 1.1, 2), city = ? WHERE rowid = ?");
    for (uint32_t n = 0; n < count; ++n) {
      std::string city = CityName(NewCity(rows[n]));
      sqlite3_bind_text(*update, 1, city.data(), int(city.size()), SQLITE_STATIC);
      sqlite3_bind_int64(*update, 2, n + 1);
      update.Step();
      Require(sqlite3_changes(db.db_) == 1, "an update missed its row");
      update.Reset();
    }
    db.Exec("COMMIT");
  }));

  durability("scan_natural");
  const double expected = AmountSum(rows, true);
  auto scan = [&](const char *sql, const char *what) {
    Statement s(db, sql);
    uint32_t seen = 0;
    double sum = 0;
    while (s.Step()) {
      sum += sqlite3_column_double(*s, 0);
      ++seen;
    }
    Require(seen == count && std::abs(sum - expected) < 0.01, what);
  };
  t.push_back(Timed("scan_natural", count, [&] { scan("SELECT amount FROM bench", "the natural scan's sum is wrong"); }));
  t.push_back(Timed("scan_upper_name", count, [&] {
    scan("SELECT amount, name FROM bench ORDER BY upper(name)", "the scan in upper(name) order has the wrong sum");
  }));

  // Our PACK's counterpart: the same rows deleted (not timed), then VACUUM
  // writes the database anew (WAL: through the log, then a checkpoint).
  db.Exec("DELETE FROM bench WHERE rowid % 3 = 0");
  durability("pack");
  const uint32_t kept = count - count / 3;
  t.push_back(Timed("pack", kept, [&] {
    db.Exec("VACUUM");
    if (setting.matched) db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }));
  Statement left(db, "SELECT count(*), sum(amount) FROM bench");
  Require(left.Step() && sqlite3_column_int64(*left, 0) == kept &&
              std::abs(sqlite3_column_double(*left, 1) - AmountSumKept(rows)) < 0.01,
          "after VACUUM the table is wrong");
  return t;
}

}  // namespace engbench
