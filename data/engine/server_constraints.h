// The constraints an SQL server keeps for a table, as the table driver asks
// for them: its primary key to drop or list, or whether it has a constraint
// of a kind. The server's catalogue is read by the data-access layer above,
// which installs the service at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SessionDatabase;

// A constraint found: its kind, its name, the fields it covers and its
// detail (a CHECK's expression, a DEFAULT's value).
struct ServerConstraint {
  int32_t kind = 0;
  std::string name;
  std::vector<std::string> fields;
  std::string detail;
};

class IServerConstraints {
 public:
  // The first constraint of the kind (1 primary key, 2 other key, 4 link,
  // 8 CHECK, 16 required field, 32 DEFAULT) of the table on the database;
  // false when there is none or the server's catalogue cannot be read.
  virtual bool FindServerConstraint(const SessionDatabase &database, int32_t kind, const std::string &table,
                                    ServerConstraint &found) = 0;
  // Every constraint of the kinds in the mask of the table, in the
  // catalogue's order; false when the catalogue cannot be read.
  virtual bool ListServerConstraints(const SessionDatabase &database, int32_t mask, const std::string &table,
                                     std::vector<ServerConstraint> &items) = 0;

 protected:
  ~IServerConstraints() = default;
};

void InstallServerConstraints(IServerConstraints *service);
// Null while no service is installed.
IServerConstraints *GetServerConstraints();
