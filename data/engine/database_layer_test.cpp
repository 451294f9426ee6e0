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

}  // namespace
