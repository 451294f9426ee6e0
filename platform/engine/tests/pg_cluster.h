// A private PostgreSQL cluster for the tests of one program: made by initdb
// in a temporary directory, reached through a Unix socket there only (no
// TCP port), run as an unprivileged user when the tests run as root (the
// server refuses root), stopped and removed when the program ends.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>
#include <vector>

class PgCluster : public ::testing::Environment {
 public:
  static PgCluster &Get();

  void SetUp() override;
  void TearDown() override;

  // Why the tests cannot run here: PostgreSQL's programs are missing (the
  // tests are skipped), or the cluster failed to start (they fail). Both
  // empty while the server runs.
  const std::string &missing() const { return missing_; }
  const std::string &failure() const { return failure_; }
  const std::string &socketDirectory() const { return root_; }
  // The superuser's login; its password is the cluster's own, made for the tests.
  static constexpr const char *kUser = "postgres";
  static constexpr const char *kPassword = "cluster-secret-7";

  // Runs SQL on a connection of its own, as another program would; the rows
  // of the last statement as "a|b" texts (NULL for null).
  std::vector<std::string> Sql(const std::string &text);

 private:
  bool Shell(const std::string &command);

  std::string bin_, root_, runAs_, missing_, failure_ = "the cluster was not started";
  bool started_ = false;
};
