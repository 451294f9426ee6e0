// The protected fixture table: written in the clear, then protected through
// the security system's administrator access, as the table-security dialog
// would do it.
#include "data/engine/testing/protected_table.h"

#include <array>
#include <cstring>
#include <fstream>
#include <vector>

#include "data/engine/dbf_security_system.h"
#include "data/engine/security_calls.h"
#include "data/engine/testing/koral_files.h"

bool MakeProtectedStaffTable(const std::string &linuxDirectory, const std::string &systemPath) {
  std::string staff = KoralTableBytes({{"NAME", 'C', 10, 0}, {"SALARY", 'N', 8, 0}},
                                      {{"Ann", "     100"}, {"Bob", "     200"}});
  staff[29] = 1;  // a language driver makes it a level-5 table, which can be protected
  // The stream is a temporary, so the file is flushed and closed before the engine works on it
  // below.
  std::ofstream(linuxDirectory + "/staff.dbf", std::ios::binary) << staff;
  CDbSystem *admin = NewDbSystem(systemPath);
  // Once a step fails, the && chain skips the later ones, yet the handle is still released at the
  // end.
  bool made = admin->CreateDatabaseSystem("ADMIN-PASS-1");
  for (const DbSystemUser &user :
       {DbSystemUser{"ANNA", "SALES", "ANNA-PASS-1", "Ann", 3}, DbSystemUser{"BOB", "SALES", "BOB-PASS-1", "Bob", 5}})
    made = made && admin->AddUser(user);
  EngineTableRights rights{};
  std::strcpy(rights.group, "SALES");
  rights.readLevel = 5, rights.updateLevel = 3, rights.extendLevel = 3, rights.deleteLevel = 1;
  // Holds the field rights that rights.levels points into, so it has to live until the engine call
  // returns.
  std::array<std::vector<EngineFieldRight>, 8> lists;
  for (uint16_t level = 1; level <= 8; ++level) {
    // Field 1, NAME, gets 31 at each level; field 2, SALARY, gets 31 at levels 1 and 2, 1 at level
    // 3 and 0 from level 4 on.
    lists[level - 1] = {{1, 31, {}}, {2, uint8_t(level < 3 ? 31 : level == 3 ? 1 : 0), {}}};
    rights.levels[level - 1] = {level, lists[level - 1].data()};
  }
  made = made && Ordinal390WithCharset(admin->GetHandle(), "staff", rights) == 0;
  admin->Release();
  return made;
}

// Describes the table in a zeroed descriptor and has the engine create it; both copied texts stop
// one byte short of their buffers, which keeps the final zero.
uint16_t MakePasswordParadoxTable(ENGHandle database, const char *name, const char *password) {
  EngineFieldDescriptor fields[1] = {};
  fields[0].number = 1;
  std::strcpy(fields[0].name, "ID");
  fields[0].type = 0x10B;
  EngineTableDescriptor table{};
  std::strncpy(table.tableName, name, sizeof table.tableName - 1);
  std::strcpy(table.driverType, "PARADOX");
  std::strncpy(table.password, password, sizeof table.password - 1);
  table.protectedTable = 1;
  table.fieldCount = 1;
  // The descriptor only points at the local array, which stays alive through the call.
  table.fields = fields;
  return CallEngine(230, database, uint16_t{0}, static_cast<const EngineTableDescriptor *>(&table));
}
