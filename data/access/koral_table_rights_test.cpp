// The rights of a protected table read, edited and written back through the
// real engine, after which a user the new rights leave out can no longer
// open it; a table protected for the first time keeps no clear copy; the
// field list read from a table's header.
#include "data/access/koral_table_rights.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/engine/database_layer.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_object.h"
#include "data/engine/engine_results.h"
#include "data/engine/testing/koral_files.h"
#include "data/engine/testing/protected_table.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "data/engine/testing/database_layer_run.h"
#include "foundation/foundation_test_support.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class KoralTableRightsTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    previous_ = StartTestDatabaseLayer();
    ASSERT_TRUE(IsEngineInitialised());
    SetSessionDirectory(CurrentContext(), WindowsName(temp_.path()).c_str());
    systemPath_ = WindowsName(temp_ / "DBSYSTEM.DB");
    ASSERT_TRUE(MakeProtectedStaffTable(temp_.path(), systemPath_));
    SetDbSystemPath(systemPath_);
    admin_ = NewDbSystem(systemPath_);
    ASSERT_TRUE(admin_->OpenAsAdministrator("ADMIN-PASS-1"));
  }
  void TearDown() override {
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
    if (admin_) admin_->Release();
    CDbSystem *system = NewDbSystem();
    system->ClearSessionLogon();
    system->Release();
    SetDbSystemPath("");
    StopTestDatabaseLayer(previous_);
    ValueRuntimeTest::TearDown();
  }

  // The engine result of opening staff in area 0 for the user.
  uint16_t OpenAs(const char *user, const char *password) {
    if (IsAreaInUse(0)) ReleaseAreaDriver(0);
    DbSystemUser logon{};
    std::strcpy(logon.user, user);
    std::strcpy(logon.group, "SALES");
    std::strcpy(logon.password, password);
    CDbSystem *system = NewDbSystem();
    EXPECT_TRUE(system->CheckUserLogon(logon));
    system->SetSessionLogon(logon);
    system->Release();
    TableRequest request;
    EXPECT_TRUE(ParseTableOpenName("staff", request, kKoralFileType, 0, kChooseTableTitle));
    SelectWorkArea(0);
    return OpenTableInArea(request, 0, 0, -1, false);
  }

  ScopedResourceLibrary resources_;  // the backup names' prefix
  TempDir temp_;
  std::string systemPath_;
  CDbSystem *admin_ = nullptr;
  IDatabaseLayerServices *previous_ = nullptr;
};

TEST_F(KoralTableRightsTest, ReadsTheTablesRightsAndResetsThemToEveryone) {
  CKoralTableRights rights(admin_->GetHandle(), "staff");
  EXPECT_STREQ(rights.GetDescriptor().group, "SALES");
  EXPECT_EQ(rights.GetReadLevel(), 5);
  EXPECT_EQ(rights.GetUpdateLevel(), 3);
  EXPECT_EQ(rights.GetDeleteLevel(), 1);
  EXPECT_EQ(rights.GetFieldRight(0, 3), kFieldRightFull);
  EXPECT_EQ(rights.GetFieldRight(1, 2), kFieldRightRead) << "SALARY is read-only at level 3";
  EXPECT_EQ(rights.GetFieldRight(1, 3), kFieldRightNone) << "and hidden at level 4";

  rights.ResetRights();
  EXPECT_STREQ(rights.GetDescriptor().group, "");
  for (uint16_t level : {rights.GetReadLevel(), rights.GetUpdateLevel(), rights.GetExtendLevel(),
                         rights.GetDeleteLevel()})
    EXPECT_EQ(level, 8);
  for (int level = 0; level < CKoralTableRights::kLevels; ++level)
    for (int field : {0, 1, 1023}) EXPECT_EQ(rights.GetFieldRight(field, level), kFieldRightFull);
}

// Codes other than the three rights are refused: before, any other code
// granted full access.
TEST_F(KoralTableRightsTest, SetFieldRightRefusesUnknownCodes) {
  CKoralTableRights rights(admin_->GetHandle(), "staff");
  struct Case {
    int code;
    bool taken;
    int reads;
  } cases[] = {{kFieldRightNone, true, kFieldRightNone}, {kFieldRightRead, true, kFieldRightRead},
               {7, false, kFieldRightRead},               {-1, false, kFieldRightRead},
               {kFieldRightFull, true, kFieldRightFull}};
  for (const Case &c : cases) {
    EXPECT_EQ(rights.SetFieldRight(1, 2, c.code), c.taken) << c.code;
    EXPECT_EQ(rights.GetFieldRight(1, 2), c.reads) << c.code;
  }
  EXPECT_FALSE(rights.SetFieldRight(1024, 0, kFieldRightFull));
  EXPECT_FALSE(rights.SetFieldRight(0, 8, kFieldRightFull));
}

// Raising the read level above ANNA's level 3 shuts her out; read back by a
// fresh object.
TEST_F(KoralTableRightsTest, RightsWrittenDirectlyShutAUserOut) {
  ASSERT_EQ(OpenAs("ANNA", "ANNA-PASS-1"), 0);
  ReleaseAreaDriver(0);
  {
    CKoralTableRights rights(admin_->GetHandle(), "staff");
    rights.SetReadLevel(2);
    ASSERT_TRUE(rights.SetFieldRight(0, 1, kFieldRightRead));
    ASSERT_EQ(rights.WriteRights("staff", admin_->GetHandle()), 0);
  }
  CKoralTableRights reread(admin_->GetHandle(), "staff");
  EXPECT_EQ(reread.GetReadLevel(), 2);
  EXPECT_EQ(reread.GetFieldRight(0, 1), kFieldRightRead);
  EXPECT_EQ(OpenAs("ANNA", "ANNA-PASS-1"), 0x271F);
  PendingRuntimeError() = {};
}

// A table protected for the first time is encrypted in place: no file of
// the folder holds a record's text afterwards, no backup included.
TEST_F(KoralTableRightsTest, ProtectingATableKeepsNoClearCopy) {
  std::string plain = KoralTableBytes({{"NAME", 'C', 10, 0}}, {{"Quentinel"}});
  plain[29] = 1;  // a level-5 table, which can be protected
  std::ofstream(temp_ / "plain.dbf", std::ios::binary) << plain;
  CKoralTableRights rights(admin_->GetHandle(), "plain");
  EXPECT_FALSE(rights.IsProtected());
  EXPECT_TRUE(CKoralTableRights(admin_->GetHandle(), "staff").IsProtected());
  rights.ResetRights();
  rights.SetGroupName("SALES");
  ASSERT_EQ(rights.WriteRights("plain", admin_->GetHandle()), 0);
  EXPECT_TRUE(CKoralTableRights(admin_->GetHandle(), "plain").IsProtected());
  for (const auto &entry : std::filesystem::directory_iterator(temp_.path())) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("Quentinel"), std::string::npos) << entry.path();
  }
}

// The field list comes from the header, also of a protected table; a file
// cut inside its field list, or none at all, gives none.
TEST_F(KoralTableRightsTest, TheHeaderGivesTheFieldsOfAProtectedTable) {
  std::vector<KoralHeaderField> fields;
  ASSERT_TRUE(ReadKoralHeaderFields(WindowsName(temp_ / "staff.dbf"), fields));
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].name, "NAME");
  EXPECT_EQ(fields[1].name, "SALARY");
  EXPECT_EQ(fields[1].type, 'N');
  std::ifstream in(temp_ / "staff.dbf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(temp_ / "cut.dbf", std::ios::binary) << bytes.substr(0, 40);
  EXPECT_FALSE(ReadKoralHeaderFields(WindowsName(temp_ / "cut.dbf"), fields));
  EXPECT_FALSE(ReadKoralHeaderFields(WindowsName(temp_ / "none.dbf"), fields));
}

// A failed write leaves the rights and the table as they were.
TEST_F(KoralTableRightsTest, AFailedWriteLeavesTheTableWhole) {
  CKoralTableRights rights(admin_->GetHandle(), "staff");
  rights.SetReadLevel(1);
  EXPECT_NE(rights.WriteRights("staff", 0), 0) << "no security system handle";
  PendingRuntimeError() = {};
  EXPECT_EQ(OpenAs("ANNA", "ANNA-PASS-1"), 0);
}

}  // namespace
