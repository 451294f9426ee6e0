// The SQLite server driver: the alias's database file through one SQLite
// connection, its tables read and written by rowid.
#include "platform/engine/src/sql/sqlite_server.h"

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/row_cursor.h"

namespace {

class SqliteServer : public ServerDriver {
 public:
  explicit SqliteServer(std::shared_ptr<SqlConnection> connection) : connection_(std::move(connection)) {}

  std::string Name() const override { return "SQLITE"; }

  std::unique_ptr<RowCursor> OpenTable(const std::string &table, bool readOnly) override {
    SqlQuery exists(*connection_, "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    exists.Bind(1, table);
    if (!exists.Step()) FailWith(kEngFileNotFound, kContextTable, table);
    std::string name = SourceAnsi(reinterpret_cast<const char *>(sqlite::sqlite3_column_text(exists.get(), 0)), table);
    auto c = std::make_unique<RowCursor>();
    c->connection = connection_;
    c->database = connection_->database;
    c->source = "main." + QuoteName(name);
    c->tableName = name;
    c->driverType = Name();
    c->readOnly = readOnly;
    c->fields = TableFields(*connection_, "main", name);
    LayOut(*c);
    for (const ServerIndex &index : Indexes(name)) AddIndex(*c, index);
    TakeKeyset(*c);
    return c;
  }

  void ListTables(bool systemTables, const std::string &pattern, ListCursor &list) override {
    std::string like = pattern;
    for (char &ch : like) {
      if (ch == '*') ch = '%';
      if (ch == '?') ch = '_';
    }
    SqlQuery q(*connection_,
               "SELECT name FROM main.sqlite_master WHERE type = 'table' AND (?1 = '' OR name LIKE ?1)"
               " AND (?2 <> 0 OR name NOT LIKE 'sqlite\\_%' ESCAPE '\\') ORDER BY name");
    q.Bind(1, like);
    q.Bind(2, int64_t(systemTables));
    list.recordSize = sizeof(EngineTableListRecord);
    while (q.Step()) {
      EngineTableListRecord r{};
      std::string name;
      if (!ExactAnsi(reinterpret_cast<const char *>(sqlite::sqlite3_column_text(q.get(), 0)), name))
        continue;  // a name the engine's code page cannot spell
      CopyText(r.name, name, sizeof r.name);
      SqlQuery count(*connection_, "SELECT count(*) FROM main." + QuoteName(name));
      count.Step();
      r.recordCount = int32_t(sqlite::sqlite3_column_int64(count.get(), 0));
      list.Append(r);
    }
  }

  std::unique_ptr<ServerStatement> Prepare(const std::string &) override { return nullptr; }

  // Columns are read from the file at each open: nothing is kept to forget.
  void ForgetTable(const std::string &) override {}

  std::string Schema() override { return "main"; }
  uint16_t Version() override { return uint16_t(sqlite::sqlite3_libversion_number() / 1000000); }

 protected:
  void Run(const std::string &text) override { connection_->Run(text); }
  // SQLite's CREATE INDEX names the schema before the index's name, never
  // before the table's: the table is named alone (in main, where the index
  // is made).
  std::string IndexedTable(const RowCursor &cursor) override { return QuoteName(cursor.tableName); }
  // SQLite says a name is taken in words only: its catalogue tells.
  bool NameTaken(const std::string &name) override {
    SqlQuery taken(*connection_, "SELECT 1 FROM main.sqlite_master WHERE name = ? COLLATE NOCASE");
    taken.Bind(1, name);
    return taken.Step();
  }
  // SQLite keeps every transaction serializable, the strictest of the levels asked for.
  void StartTransaction(uint16_t) override { RunTransactionText("BEGIN"); }
  void FinishTransaction(bool commit) override { RunTransactionText(commit ? "COMMIT" : "ROLLBACK"); }

 private:
  // The table's indexes as the file lists them (a rowid key is the table's own order, not an index).
  std::vector<ServerIndex> Indexes(const std::string &table) {
    std::vector<ServerIndex> indexes;
    SqlQuery list(*connection_, "SELECT name, \"unique\", origin FROM pragma_index_list(?, 'main') ORDER BY seq");
    list.Bind(1, table);
    while (list.Step()) {
      ServerIndex index;
      index.name = SourceAnsi(reinterpret_cast<const char *>(sqlite::sqlite3_column_text(list.get(), 0)), table);
      index.unique = sqlite::sqlite3_column_int(list.get(), 1) != 0;
      index.primary = std::string(reinterpret_cast<const char *>(sqlite::sqlite3_column_text(list.get(), 2))) == "pk";
      SqlQuery keys(*connection_, "SELECT name, \"desc\" FROM pragma_index_xinfo(?, 'main') WHERE key ORDER BY seqno");
      keys.Bind(1, index.name);
      while (keys.Step()) {
        const unsigned char *column = sqlite::sqlite3_column_text(keys.get(), 0);
        index.columns.push_back(column ? SourceAnsi(reinterpret_cast<const char *>(column), table) : "");
        index.descending.push_back(sqlite::sqlite3_column_int(keys.get(), 1) != 0);
      }
      indexes.push_back(index);
    }
    return indexes;
  }

  std::shared_ptr<SqlConnection> connection_;
};

}  // namespace

std::shared_ptr<ServerDriver> NewSqliteServer(std::shared_ptr<SqlConnection> connection) {
  return std::make_shared<SqliteServer>(std::move(connection));
}
