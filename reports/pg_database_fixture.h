// Script tests against the tests' private PostgreSQL cluster: the alias
// SHOP names it in the engine's configuration and a Database object is
// open on it with the cluster's login. The tables a test needs are made
// first by the SQL its fixture gives. Without PostgreSQL the tests skip.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "data/access/database_object.h"
#include "platform/engine/tests/pg_cluster.h"
#include "reports/table_script_fixture.h"

class PgDatabaseTest : public TableScriptTest {
 protected:
  // The SQL run on the cluster before the alias is opened.
  virtual std::string Schema() const = 0;

  void SetUp() override {
    PgCluster &cluster = PgCluster::Get();
    if (!cluster.missing().empty()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.missing();
    ASSERT_EQ(cluster.failure(), "");
    cluster.Sql(Schema());
    temp_.write("velmora-engine.cfg", "[DATABASES\\SHOP\\INFO]\nTYPE=PGSQL\nCONNINFO=host=" +
                                          cluster.socketDirectory() + " dbname=postgres\n");
    TableScriptTest::SetUp();
    database_ = NewDatabaseObject("");
    auto *database = static_cast<CDatabase *>(DatabaseOf(database_));
    ASSERT_NE(database, nullptr);
    database->DatabaseName("shop", 1);
    database->LoginString((std::string(PgCluster::kUser) + "/" + PgCluster::kPassword).c_str(), 1);
    ASSERT_TRUE(database->Active(1, 1));
  }
  void TearDown() override {
    if (database_) database_->Release();
    TableScriptTest::TearDown();
  }

  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", temp_.path().c_str()};
  ISupports *database_ = nullptr;  // the Database object's script object
};
