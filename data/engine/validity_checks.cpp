// Reads a table's validity checks through the engine's list cursor of them.
#include "data/engine/validity_checks.h"

#include "data/engine/table_name_calls.h"

std::vector<EngineValidityCheck> ReadValidityChecks(ENGHandle database, const std::string &table,
                                                    const std::string &driverType) {
  std::vector<EngineValidityCheck> checks;
  ENGHandle list = 0;
  if (OpenValidityListWithCharset(database, table.c_str(), driverType.c_str(), &list) != 0) return checks;
  EngineValidityCheck check{};
  while (EngineFetchNextRecord(list, 0, &check, nullptr) == 0) checks.push_back(check);
  EngineCloseHandle(&list);
  return checks;
}
