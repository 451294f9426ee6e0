// The security database in SQLite. Every change runs in one transaction, so
// a user is never left with a group key of another password, and the file is
// never half-created. Each verifier keeps the scrypt cost it was made with.
#include "platform/engine/src/security/system_store.h"

#include "platform/engine/src/sql/sqlite_entries.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/engine_error.h"

namespace {

// Keeps users, groups and the administrator's verifier in an SQLite file and decides who gets a
// group's key. Each group has one random key, stored once sealed with the administrator's key and
// once per user sealed with a key derived from that user's password. AddUser and UpdateUser
// therefore need a store opened by the administrator, who can open the group key and seal it again
// for the user. Verify goes the other way and recovers the group key from the user's password
// alone. Statements run through SystemStoreStatement, and changes to users run inside
// InTransaction.
constexpr int kBusyWaitMs = 5000;

// The message belongs to the connection's latest call, so this must run before anything else uses
// or closes the connection.
[[noreturn]] void StoreFailed(sqlite3 *db) {
  FailWith(kEngSqlError, kContextServerMessage, db ? sqlite::sqlite3_errmsg(db) : "no database",
           "The security database could not be used.");
}

// One prepared statement with its parameters bound in order.
class SystemStoreStatement {
 public:
  // When preparing fails SQLite leaves the statement null, so nothing leaks although the
  // destructor does not run after a throwing constructor.
  SystemStoreStatement(sqlite3 *db, const char *sql) : db_(db) {
    if (sqlite::sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) StoreFailed(db);
  }
  ~SystemStoreStatement() { sqlite::sqlite3_finalize(s_); }
  SystemStoreStatement &Bind(const std::string &text) {
    // Parameters count from 1, hence the increment before use. SQLITE_TRANSIENT makes SQLite copy
    // the bytes, so temporaries may be bound.
    sqlite::sqlite3_bind_text(s_, ++n_, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  SystemStoreStatement &Bind(const Bytes &bytes) {
    sqlite::sqlite3_bind_blob(s_, ++n_, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  SystemStoreStatement &Bind(int64_t value) {
    sqlite::sqlite3_bind_int64(s_, ++n_, value);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    int r = sqlite::sqlite3_step(s_);
    if (r == SQLITE_ROW) return true;
    // Anything but a row or the normal end throws, including a lock that outlasts the busy wait
    // and a violated constraint.
    if (r != SQLITE_DONE) StoreFailed(db_);
    return false;
  }
  std::string Text(int column) const {
    const unsigned char *t = sqlite::sqlite3_column_text(s_, column);
    // A NULL column reads as empty text; building a string from the null pointer would be
    // undefined.
    return t ? reinterpret_cast<const char *>(t) : "";
  }
  Bytes Blob(int column) const {
    const auto *b = static_cast<const uint8_t *>(sqlite::sqlite3_column_blob(s_, column));
    // The blob is fetched before its size, the order SQLite asks for, so that the size belongs to
    // the returned form.
    return b ? Bytes(b, b + sqlite::sqlite3_column_bytes(s_, column)) : Bytes();
  }
  int64_t Int(int column) const { return sqlite::sqlite3_column_int64(s_, column); }

 private:
  sqlite3 *db_;
  sqlite3_stmt *s_ = nullptr;
  int n_ = 0;
};

void Execute(sqlite3 *db, const char *sql) {
  if (sqlite::sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) StoreFailed(db);
}

void InTransaction(sqlite3 *db, const std::function<void()> &body) {
  // IMMEDIATE takes the write lock at the start, so what the body reads, such as a free name or
  // the highest number, still holds when it writes. Bodies must not call InTransaction again, as
  // SQLite does not nest BEGIN.
  Execute(db, "BEGIN IMMEDIATE");
  try {
    body();
    Execute(db, "COMMIT");
  } catch (...) {
    // Called directly and not through Execute, so that a failing rollback cannot replace the error
    // being passed on.
    sqlite::sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

sqlite3 *OpenFile(const std::string &path, int flags) {
  sqlite3 *db = nullptr;
  if (sqlite::sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually returns a connection even when opening fails. The message is copied first,
    // because closing the connection frees it.
    std::string message = db ? sqlite::sqlite3_errmsg(db) : "out of memory";
    sqlite::sqlite3_close(db);
    FailWith(kEngSqlError, kContextServerMessage, message, "The security database could not be opened.");
  }
  sqlite::sqlite3_busy_timeout(db, kBusyWaitMs);
  return db;
}

// The default cost is written as "32768:8:1", the form that CostOf reads back.
std::string CostText(const ScryptCost &c) {
  return std::to_string(c.n) + ":" + std::to_string(c.r) + ":" + std::to_string(c.p);
}

ScryptCost CostOf(const std::string &text) {
  ScryptCost c;
  unsigned long long n = 0;
  unsigned r = 0, p = 0;
  // Zero or tiny parts are refused as damage here, before they could reach scrypt.
  if (std::sscanf(text.c_str(), "%llu:%u:%u", &n, &r, &p) != 3 || n < 2 || r == 0 || p == 0)
    Fail(kEngNotATableOfDriver, "The security database is damaged: a password cost is unreadable.");
  c.n = n, c.r = r, c.p = p;
  return c;
}

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes UserAssociation(const std::string &name, const std::string &group) {
  // The NUL keeps the two names apart: without it, user AB in group C and user A in group BC would
  // share an association. Binding both names means a wrapped key copied into another user's row
  // does not open there.
  return Text("user:" + name + '\0' + group);
}
Bytes GroupAssociation(const std::string &group) { return Text("group:" + group); }

std::string Meta(sqlite3 *db, const char *name) {
  SystemStoreStatement s(db, "SELECT value FROM meta WHERE name = ?");
  s.Bind(std::string(name));
  if (!s.Step()) Fail(kEngNotATableOfDriver, "The security database is damaged.");
  return s.Text(0);
}
Bytes MetaBlob(sqlite3 *db, const char *name) {
  SystemStoreStatement s(db, "SELECT value FROM meta WHERE name = ?");
  s.Bind(std::string(name));
  if (!s.Step()) Fail(kEngNotATableOfDriver, "The security database is damaged.");
  return s.Blob(0);
}
// The value column has no declared type, so blobs such as the salt and texts such as the cost are
// stored as they are given.
void SetMeta(sqlite3 *db, const char *name, const Bytes &value) {
  SystemStoreStatement(db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?, ?)").Bind(std::string(name)).Bind(value).Step();
}
void SetMeta(sqlite3 *db, const char *name, const std::string &value) {
  SystemStoreStatement(db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?, ?)").Bind(std::string(name)).Bind(value).Step();
}

}  // namespace

// Names are stored and looked up in this form, so ASCII case makes no difference: "anna" and
// "ANNA" are one user.
std::string SecurityName(const std::string &text) { return UpperAscii(text); }

void SystemStore::Create(const std::string &linuxPath, const std::string &adminPassword) {
  struct stat st;
  if (::stat(linuxPath.c_str(), &st) == 0) FailWith(kEngTableExists, kContextFile, linuxPath);
  if (adminPassword.empty()) Fail(kEngLogonFailed, "The administrator password may not be empty.");
  sqlite3 *db = OpenFile(linuxPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE);
  try {
    InTransaction(db, [&] {
      Execute(db,
              "CREATE TABLE meta(name TEXT PRIMARY KEY, value);"
              "CREATE TABLE groups(name TEXT PRIMARY KEY, key BLOB NOT NULL);"
              "CREATE TABLE users(number INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, grp TEXT NOT NULL,"
              " full_name TEXT NOT NULL, level INTEGER NOT NULL, cost TEXT NOT NULL, salt BLOB NOT NULL,"
              " verifier BLOB NOT NULL, group_key BLOB NOT NULL);");
      // The cost is stored beside the salt because Open must repeat exactly this derivation to
      // compare verifiers.
      ScryptCost cost;
      Bytes salt = RandomBytes(16);
      Bytes derived = DerivePasswordKeys(adminPassword, salt, cost);
      SetMeta(db, "format", std::string("1"));
      SetMeta(db, "admin_cost", CostText(cost));
      SetMeta(db, "admin_salt", salt);
      // Only the verifier half is stored. The other half seals the group keys and can be had again
      // only from the password.
      SetMeta(db, "admin_verifier", VerifierOf(derived));
      SetMeta(db, "system_value", std::string("0"));
    });
  } catch (...) {
    // Closed and then removed, so that a failed attempt leaves no file to make the next Create
    // answer kEngTableExists.
    sqlite::sqlite3_close(db);
    ::unlink(linuxPath.c_str());
    throw;
  }
  sqlite::sqlite3_close(db);
}

std::unique_ptr<SystemStore> SystemStore::Open(const std::string &linuxPath, const std::string *adminPassword) {
  struct stat st;
  if (::stat(linuxPath.c_str(), &st) != 0) FailWith(kEngFileNotFound, kContextFile, linuxPath);
  // The store takes the connection at once, so each failure below closes it through the
  // destructor. Without the create flag SQLite cannot make a new file here.
  std::unique_ptr<SystemStore> store(new SystemStore(OpenFile(linuxPath, SQLITE_OPEN_READWRITE)));
  bool ours = false;
  try {
    // SQLite reads the file only at the first query, so a file of another kind is noticed here and
    // not in OpenFile.
    ours = Meta(store->db_, "format") == "1";
  } catch (const EngineError &) {
    // Not an SQLite file, or one without our tables.
  }
  if (!ours)
    FailWith(kEngNotATableOfDriver, kContextFile, linuxPath, "The file is not a security database of this engine.");
  if (adminPassword) {
    Bytes derived = DerivePasswordKeys(*adminPassword, MetaBlob(store->db_, "admin_salt"),
                                       CostOf(Meta(store->db_, "admin_cost")));
    if (!SameBytes(VerifierOf(derived), MetaBlob(store->db_, "admin_verifier")))
      Fail(kEngAdminLogonRequired, "The administrator password is not correct.");
    // Kept only after the verifier has matched; GroupKey and KeyOfGroupMadeIfNew open and seal
    // group keys with it.
    store->adminKey_ = KeyOf(derived);
  }
  return store;
}

SystemStore::~SystemStore() {
  Wipe(adminKey_);
  sqlite::sqlite3_close(db_);
}

void SystemStore::RequireAdministrator() const {
  if (!Administrator()) Fail(kEngAdminLogonRequired, "This needs the security system opened by the administrator.");
}

std::optional<SystemUser> SystemStore::UserByNumber(uint16_t number) {
  RequireAdministrator();
  SystemStoreStatement s(db_, "SELECT number, name, grp, full_name, level FROM users WHERE number = ?");
  s.Bind(int64_t(number));
  if (!s.Step()) return std::nullopt;
  return SystemUser{uint16_t(s.Int(0)), s.Text(1), s.Text(2), s.Text(3), uint16_t(s.Int(4))};
}

uint16_t SystemStore::HighestUserNumber() {
  RequireAdministrator();
  // COALESCE turns the NULL that MAX gives for an empty table into 0, so the single row always
  // holds a number.
  SystemStoreStatement s(db_, "SELECT COALESCE(MAX(number), 0) FROM users");
  s.Step();
  return uint16_t(s.Int(0));
}

void SystemStore::CheckPasswordLength(const std::string &password) {
  if (password.empty()) Fail(kEngLogonFailed, "A user's password may not be empty.");
}

Bytes SystemStore::NewVerifierAndWrap(const std::string &name, const std::string &group, const std::string &password,
                                      const Bytes &groupKey, Bytes &salt, Bytes &verifier) {
  salt = RandomBytes(16);
  // Uses the default cost, so callers must store CostText(ScryptCost{}) in the same row; with any
  // other text Verify would derive different bytes.
  Bytes derived = DerivePasswordKeys(password, salt, ScryptCost{});
  verifier = VerifierOf(derived);
  Bytes wrapped = Seal(KeyOf(derived), groupKey, UserAssociation(name, group));
  Wipe(derived);
  return wrapped;
}

Bytes SystemStore::GroupKey(const std::string &group) {
  RequireAdministrator();
  SystemStoreStatement s(db_, "SELECT key FROM groups WHERE name = ?");
  s.Bind(SecurityName(group));
  if (!s.Step()) FailWith(kEngNoRight, kContextUser, group, "The group " + group + " has no users.");
  Bytes key;
  // The leading :: picks the AES-GCM function; inside the class the plain name would find
  // SystemStore::Open.
  if (!::Open(adminKey_, s.Blob(0), GroupAssociation(SecurityName(group)), key))
    Fail(kEngNotATableOfDriver, "The security database is damaged: a group key does not open.");
  return key;
}

// The group name must already be in SecurityName form, since it is stored as given. Callers run
// this in their transaction, so a new group disappears again if adding the user fails.
Bytes SystemStore::KeyOfGroupMadeIfNew(const std::string &group) {
  SystemStoreStatement known(db_, "SELECT 1 FROM groups WHERE name = ?");
  known.Bind(group);
  // An existing key is never replaced: keys wrapped with it, such as a table's data key, would no
  // longer open.
  if (!known.Step())
    SystemStoreStatement(db_, "INSERT INTO groups(name, key) VALUES(?, ?)")
        .Bind(group)
        .Bind(Seal(adminKey_, RandomBytes(32), GroupAssociation(group)))
        .Step();
  return GroupKey(group);
}

void SystemStore::AddUser(const SystemUser &given, const std::string &password) {
  RequireAdministrator();
  // Works on a copy, so the names are in stored form before they are checked, compared and sealed
  // into the association.
  SystemUser u = given;
  u.name = SecurityName(u.name);
  u.group = SecurityName(u.group);
  if (u.name.empty() || u.name.size() > 8 || u.group.empty() || u.group.size() > 8)
    Fail(kEngInvalidName, "User and group names have 1 to 8 characters.");
  if (u.level < 1 || u.level > 8) Fail(kEngValueOutOfRange, "Access levels run from 1 to 8.");
  CheckPasswordLength(password);
  InTransaction(db_, [&] {
    SystemStoreStatement taken(db_, "SELECT 1 FROM users WHERE name = ?");
    taken.Bind(u.name);
    // The UNIQUE column would refuse the name too, but only with a general SQL error.
    if (taken.Step()) FailWith(kEngTableExists, kContextUser, u.name, "The user " + u.name + " exists.");
    Bytes groupKey = KeyOfGroupMadeIfNew(u.group), salt, verifier;
    Bytes wrapped = NewVerifierAndWrap(u.name, u.group, password, groupKey, salt, verifier);
    Wipe(groupKey);
    int64_t number = u.number;
    SystemStoreStatement held(db_, "SELECT 1 FROM users WHERE number = ?");
    held.Bind(number);
    // A requested number is kept when it is free; 0 or a taken one gets the next after the
    // highest. With users 1, 2 and 5, asking for 2 gives 6, while asking for 3 gives 3.
    if (number == 0 || held.Step()) {
      SystemStoreStatement last(db_, "SELECT COALESCE(MAX(number), 0) + 1 FROM users");
      last.Step();
      number = last.Int(0);
    }
    // Numbers travel as 16 bits in SystemUser and in the C record, so 65535 is the last one.
    if (number > 0xFFFF) Fail(kEngRefused, "The security database holds no more users.");
    // The values follow the column order of CREATE TABLE in Create, as the statement names no
    // columns.
    SystemStoreStatement(db_, "INSERT INTO users VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(number).Bind(u.name).Bind(u.group).Bind(u.fullName).Bind(int64_t(u.level))
        .Bind(CostText(ScryptCost{})).Bind(salt).Bind(verifier).Bind(wrapped)
        .Step();
  });
}

// The name finds the row, so neither it nor the number can be changed here. An empty password
// keeps the old one and changes only the full name and level.
void SystemStore::UpdateUser(const SystemUser &given, const std::string &password) {
  RequireAdministrator();
  SystemUser u = given;
  u.name = SecurityName(u.name);
  u.group = SecurityName(u.group);
  if (u.level < 1 || u.level > 8) Fail(kEngValueOutOfRange, "Access levels run from 1 to 8.");
  if (u.group.empty() || u.group.size() > 8) Fail(kEngInvalidName, "Group names have 1 to 8 characters.");
  if (!password.empty()) CheckPasswordLength(password);
  InTransaction(db_, [&] {
    SystemStoreStatement s(db_, "SELECT grp FROM users WHERE name = ?");
    s.Bind(u.name);
    if (!s.Step()) FailWith(kEngRecordGone, kContextUser, u.name, "There is no user " + u.name + ".");
    bool regroup = s.Text(0) != u.group;
    // The new group's key must be sealed under a key derived from the user's password, and that
    // password is not stored, so it has to be given again.
    if (regroup && password.empty())
      Fail(kEngLogonFailed, "A user moved to another group needs a new password.");
    SystemStoreStatement(db_, "UPDATE users SET full_name = ?, level = ? WHERE name = ?")
        .Bind(u.fullName).Bind(int64_t(u.level)).Bind(u.name)
        .Step();
    // Leaves only the body; InTransaction still commits the name and level written above.
    if (password.empty()) return;
    Bytes groupKey = KeyOfGroupMadeIfNew(u.group), salt, verifier;
    Bytes wrapped = NewVerifierAndWrap(u.name, u.group, password, groupKey, salt, verifier);
    Wipe(groupKey);
    // These columns change together: a new salt makes the old verifier and wrapped key useless,
    // and the wrapped key also depends on the group name.
    SystemStoreStatement(db_, "UPDATE users SET grp = ?, cost = ?, salt = ?, verifier = ?, group_key = ? WHERE name = ?")
        .Bind(u.group).Bind(CostText(ScryptCost{})).Bind(salt).Bind(verifier).Bind(wrapped).Bind(u.name)
        .Step();
  });
}

void SystemStore::DeleteUser(const std::string &name) {
  RequireAdministrator();
  const std::string user = SecurityName(name);
  InTransaction(db_, [&] {
    SystemStoreStatement s(db_, "SELECT 1 FROM users WHERE name = ?");
    s.Bind(user);
    if (!s.Step()) FailWith(kEngRecordGone, kContextUser, user, "There is no user " + user + ".");
    // The group's row stays even when its last user goes, so a user added to that group later
    // receives the same key.
    SystemStoreStatement(db_, "DELETE FROM users WHERE name = ?").Bind(user).Step();
  });
}

std::optional<VerifiedUser> SystemStore::Verify(const std::string &group, const std::string &user,
                                                const std::string &password) {
  SystemStoreStatement s(db_, "SELECT number, name, grp, full_name, level, cost, salt, verifier, group_key FROM users"
                   " WHERE name = ?");
  s.Bind(SecurityName(user));
  // An unknown user and a wrong group get the same answer, so the caller cannot tell which it was.
  if (!s.Step() || s.Text(2) != SecurityName(group)) {
    // As slow as a real check, so that the time taken tells nobody which
    // users exist.
    DerivePasswordKeys(password, Bytes(16, 0), ScryptCost{});
    return std::nullopt;
  }
  // Uses the cost stored with this user, so rows made with an earlier cost still verify.
  Bytes derived = DerivePasswordKeys(password, s.Blob(6), CostOf(s.Text(5)));
  VerifiedUser v{SystemUser{uint16_t(s.Int(0)), s.Text(1), s.Text(2), s.Text(3), uint16_t(s.Int(4))}, {}};
  // The verifier is compared first and the group key opened only on a match. The association comes
  // from the row's own name and group, so a row whose group was altered fails even with the right
  // password.
  bool good = SameBytes(VerifierOf(derived), s.Blob(7)) &&
              ::Open(KeyOf(derived), s.Blob(8), UserAssociation(v.user.name, v.user.group), v.groupKey);
  // Done before either return, because the second half is the user's key-encryption key.
  Wipe(derived);
  if (!good) return std::nullopt;
  return v;
}

// Kept as decimal text, "0" from Create on. Reading it needs no administrator access, unlike
// setting it.
uint16_t SystemStore::SystemValue() { return uint16_t(std::strtoul(Meta(db_, "system_value").c_str(), nullptr, 10)); }

void SystemStore::SetSystemValue(uint16_t value) {
  RequireAdministrator();
  // A single statement is a transaction of its own in SQLite, so InTransaction is not needed.
  SetMeta(db_, "system_value", std::to_string(value));
}
