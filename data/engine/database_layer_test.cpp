// The database layer's state as the floors below it read it through the
// services it installs: open files by name, the sharing switch, the default
// table type, the session directory, and sessions switched and restored.
#include "data/engine/database_layer.h"

#include "data/engine/work_area_context.h"

#include <gtest/gtest.h>

namespace {

TEST(DatabaseLayer, TheServicesAnswerWithTheLayersState) {
  InstallDatabaseLayerServices();
  IDatabaseLayerServices &services = DatabaseLayerServices();
  DatabaseLayerFile &file = DatabaseLayerOpenFiles()[1];
  file.name = "D:\\WORK\\KEEP.DBF";
  EXPECT_FALSE(services.IsOpenFileName("d:\\work\\keep.dbf")) << "a file not open reserves no name";
  file.handle = HANDLE(1);
  EXPECT_TRUE(services.IsOpenFileName("d:\\work\\keep.dbf"));
  EXPECT_FALSE(services.IsOpenFileName("D:\\WORK\\OTHER.DBF"));
  file = DatabaseLayerFile{};

  EXPECT_FALSE(services.IsSharingCheckOn());
  SharingCheckSwitch() = true;
  EXPECT_TRUE(services.IsSharingCheckOn());
  SharingCheckSwitch() = false;

  EXPECT_EQ(services.DefaultTableType(), kKoralTableType);
  DefaultTableType() = kParadoxTableType;
  EXPECT_EQ(services.DefaultTableType(), kParadoxTableType);
  DefaultTableType() = kKoralTableType;

  services.SetSessionDirectory("D:\\WORK");
  EXPECT_STREQ(SessionDirectory(), "D:\\WORK");
  SetDatabaseLayerServices(nullptr);
}

TEST(DatabaseLayer, AnEmptySessionNumberLandsInTheDefaultSession) {
  ResetSessionTable();
  InstallDatabaseLayerServices();
  IDatabaseLayerServices &services = DatabaseLayerServices();
  EXPECT_EQ(services.SwitchSession(3), 0);
  EXPECT_EQ(services.CurrentSession(), 0);
  CreateSessionContext(2, kContextKeepsState);
  GetSessionContext(2).keepValue = 1;
  SetActiveSession(2);
  services.SwitchSession(0);
  services.RestoreActiveSession();
  EXPECT_EQ(CurrentSession(), 2);
  SwitchSession(0);
  ResetSessionTable();
  SetDatabaseLayerServices(nullptr);
}

// Native calls read the current session where the layer keeps it, with no
// call: the read agrees with the layer after each kind of switch.
TEST(DatabaseLayer, TheSessionReadWithoutACallFollowsEverySwitch) {
  ResetSessionTable();
  InstallDatabaseLayerServices();
  IDatabaseLayerServices &services = DatabaseLayerServices();
  for (int32_t session : {2, 4}) {
    CreateSessionContext(session, kContextKeepsState);
    GetSessionContext(session).keepValue = 1;
  }
  const struct {
    const char *what;
    void (*make)(IDatabaseLayerServices &);
    int32_t current;
  } steps[] = {
      {"a switch through the services", [](IDatabaseLayerServices &s) { s.SwitchSession(2); }, 2},
      {"a switch inside the layer", [](IDatabaseLayerServices &) { SwitchSession(4); }, 4},
      {"the active session made current", [](IDatabaseLayerServices &) { SetActiveSession(2); }, 2},
      {"a switch to an empty session", [](IDatabaseLayerServices &s) { s.SwitchSession(3); }, 0},
      {"the active session restored", [](IDatabaseLayerServices &s) { s.RestoreActiveSession(); }, 2},
      {"the session table reset", [](IDatabaseLayerServices &) { ResetSessionTable(); }, 0},
  };
  for (const auto &step : steps) {
    step.make(services);
    EXPECT_EQ(CurrentSession(), step.current) << step.what;
    EXPECT_EQ(CurrentDatabaseSession(), step.current) << step.what;
  }
  SetDatabaseLayerServices(nullptr);
}

}  // namespace
