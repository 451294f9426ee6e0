// Reads a table's validity checks through the engine's list cursor of them,
// and names the texts among them that are in the table's character set.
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

void ConvertCheckTexts(EngineValidityCheck &check, bool textField,
                       const std::function<void(char *text, size_t size)> &convert) {
  if (textField)
    for (char *text : {check.minimum, check.maximum, check.defaultValue}) convert(text, sizeof check.minimum);
  convert(check.picture, sizeof check.picture);
}
