// The test programs' private PostgreSQL cluster: initdb with a password for
// the superuser, the server started by pg_ctl on a socket directory of its
// own, everything run through runuser as "nobody" when we are root.
#include "platform/engine/tests/pg_cluster.h"

#include <glob.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string Quoted(const std::string &text) { return "'" + text + "'"; }

std::string NewestServerBinaries() {
  glob_t found{};
  std::string bin;
  if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    bin = std::filesystem::path(found.gl_pathv[found.gl_pathc - 1]).parent_path();
  globfree(&found);
  return bin;
}

}  // namespace

PgCluster &PgCluster::Get() {
  static PgCluster *cluster = [] {
    auto *c = new PgCluster;
    ::testing::AddGlobalTestEnvironment(c);  // gtest owns it from here
    return c;
  }();
  return *cluster;
}

// Registered before main runs, so that every test of the program finds it.
static PgCluster &kRegistered = PgCluster::Get();

bool PgCluster::Shell(const std::string &command) {
  std::string line = "cd " + Quoted(root_) + " && " + runAs_ + command + " >>" + Quoted(root_ + "/harness.log") + " 2>&1";
  return std::system(line.c_str()) == 0;
}

void PgCluster::SetUp() {
  bin_ = NewestServerBinaries();
  bool runuser = access("/usr/sbin/runuser", X_OK) == 0 || access("/sbin/runuser", X_OK) == 0;
  if (bin_.empty() || (geteuid() == 0 && !runuser)) {
    missing_ = bin_.empty() ? "PostgreSQL's server programs are not installed (scripts/setup.sh installs postgresql)"
                            : "runuser is missing: the server cannot run as root";
    failure_.clear();
    return;
  }
  char pattern[] = "/tmp/velmora-pg-XXXXXX";
  if (!mkdtemp(pattern)) {
    failure_ = "no temporary directory";
    return;
  }
  root_ = pattern;
  std::ofstream(root_ + "/password") << kPassword << "\n";
  if (geteuid() == 0) {
    runAs_ = "runuser -u nobody -- ";
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
    if (std::system(("chown -R nobody " + Quoted(root_)).c_str()) != 0) {
      failure_ = "the cluster's directory cannot be given to nobody";
      return;
    }
  }
  std::string options = "-c listen_addresses='' -c unix_socket_directories=" + root_ + " -c fsync=off";
  if (!Shell(bin_ + "/initdb -D data -U " + kUser + " --pwfile=password -A scram-sha-256 -E UTF8 --locale=C --no-sync") ||
      !Shell(bin_ + "/pg_ctl -D data -l server.log -o " + Quoted(options) + " -w start")) {
    failure_ = "the cluster did not start; see " + root_ + "/harness.log and server.log";
    return;
  }
  started_ = true;
  failure_.clear();
}

void PgCluster::TearDown() {
  if (started_) Shell(bin_ + "/pg_ctl -D data -m immediate -w stop");
  // A cluster that failed to start is left for its logs.
  if (started_) std::filesystem::remove_all(root_);
}

std::vector<std::string> PgCluster::Sql(const std::string &text) {
  const char *keys[] = {"host", "dbname", "user", "password", nullptr};
  const char *values[] = {root_.c_str(), "postgres", kUser, kPassword, nullptr};
  PGconn *c = PQconnectdbParams(keys, values, 0);
  std::vector<std::string> rows;
  EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
  PGresult *r = PQexec(c, text.c_str());
  ExecStatusType status = PQresultStatus(r);
  EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << PQresultErrorMessage(r) << text;
  for (int i = 0; i < PQntuples(r); ++i) {
    std::string row;
    for (int j = 0; j < PQnfields(r); ++j)
      row += (j ? "|" : "") + std::string(PQgetisnull(r, i, j) ? "NULL" : PQgetvalue(r, i, j));
    rows.push_back(row);
  }
  PQclear(r);
  PQfinish(c);
  return rows;
}
