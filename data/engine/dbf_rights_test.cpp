// The access checks of one open table by its cursor properties: read-only
// opens, protected tables in a session without a logon (no right at all),
// and the every-right and read-only questions.
#include <gtest/gtest.h>

#include "data/engine/dbf_rights.h"

namespace {

struct RightsCase {
  const char *what;
  bool koral;
  uint16_t protectedTable;
  uint32_t openMode;
  bool levelOnly;
  bool expected[6];  // kinds 0 append, 1 delete, 2 update, 3 read, 4 every right, 5 read-only
};

TEST(DbfRights, ChecksFollowTheOpenModeAndTheProtection) {
  const RightsCase cases[] = {
      {"unprotected, read-write", true, 0, 0, false, {true, true, true, true, true, false}},
      {"unprotected, read-only", true, 0, 1, false, {false, false, false, true, true, true}},
      {"read-only, level asked", true, 0, 1, true, {true, false, true, true, true, true}},
      {"protected, nobody logged on", true, 1, 0, false, {false, false, false, false, true, false}},
      {"not Koral: never protected", false, 1, 0, false, {true, true, true, true, true, false}},
  };
  for (const RightsCase &c : cases) {
    EngineCursorProperties properties{};
    properties.protectedTable = c.protectedTable;
    properties.openMode = c.openMode;
    properties.rights = 31;
    CDBFSecurity rights;
    rights.InitRights(c.koral, &properties, "T.DBF");
    for (int kind = 0; kind < 6; ++kind)
      EXPECT_EQ(rights.CheckRight(kind, c.levelOnly), c.expected[kind]) << c.what << ", kind " << kind;
    properties.rights = 30;
    EXPECT_FALSE(rights.CheckRight(kRightEvery, false)) << c.what;
  }
}

}  // namespace
