// The objects behind session, database and list-cursor handles. A session
// owns its databases and cursors, its password list, its DBF logon, its
// lock-retry wait, its callback registrations, its date and number formats
// and its error state; each session has one standard database, a directory.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/src/error_state.h"
#include "platform/engine/src/handle_table.h"

struct CallbackRegistration {
  uintptr_t clientData = 0;
  uint16_t recordSize = 0;
  void *record = nullptr;
  EngineCallbackFunction *function = nullptr;
};

// A logon the security system verified for the session (security/).
struct VerifiedLogon {
  virtual ~VerifiedLogon();
};

class Session : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Session;
  HandleKind Kind() const override { return kKind; }

  std::string name;
  uint16_t number = 0;
  ENGHandle standardDatabase = 0;
  std::vector<std::string> passwords;
  // Paradox tables this session holds alone (63) until it lets them go (64), by path.
  std::map<std::string, std::shared_ptr<class ParadoxTable>> claimedTables;
  uint16_t lockRetrySeconds = 0;
  std::string netDirectory, defaultDriver, logonGroup, logonUser, logonPassword, systemPath;
  std::unique_ptr<VerifiedLogon> verifiedLogon;
  // Keyed by (cursor handle or 0, callback type).
  std::map<std::pair<ENGHandle, uint32_t>, CallbackRegistration> callbacks;
  EngineDateFormat dateFormat{{'/', 0, 0, 0}, 0, 0, 1, 0, 0, 0};
  EngineNumberFormat numberFormat{'.', ',', 2, 1};
  ErrorState errors;
};

struct SqlConnection;
class ServerDriver;
class LocalTransaction;

class Database : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Database;
  HandleKind Kind() const override { return kKind; }

  std::string type = "STANDARD";
  std::string directory;  // Windows form, "C:\DATA"
  bool serverMessages = true;
  // A server's connection, or a standard database's local SQL connection
  // (made by its first statement).
  std::shared_ptr<SqlConnection> sql;
  std::shared_ptr<ServerDriver> server;  // a server alias's driver
  // A standard database's local transaction (made by its first begin).
  std::shared_ptr<LocalTransaction> transaction;
};

// A cursor over a fixed list of records of one size: drivers, aliases and
// the other catalogue lists.
class ListCursor : public EngineObject {
 public:
  static constexpr HandleKind kKind = HandleKind::ListCursor;
  HandleKind Kind() const override { return kKind; }

  template <class Record>
  void Append(const Record &r) {
    recordSize = sizeof r;
    const auto *bytes = reinterpret_cast<const uint8_t *>(&r);
    records.emplace_back(bytes, bytes + sizeof r);
  }

  size_t recordSize = 0;
  std::vector<std::vector<uint8_t>> records;
  long position = -1;  // -1 before the first, records.size() after the last
};
