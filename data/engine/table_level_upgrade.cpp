// Raising a level-3 table with memo fields to level 5, which a tag needs:
// the engine rewrites the family (memo file included) at the new level and
// the work area opens it again in its order.
#include <cstring>
#include <string>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_name_calls.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/startup_switches.h"

namespace {

constexpr int kUpgradeErrorNotPossible = 236;
constexpr UINT kIdUpgradeCaption = 33102;
constexpr UINT kIdUpgradeText = 33103;
constexpr UINT kIdUpgradeQuestion = 33104;
constexpr uint16_t kUpgradeReopenExclusive = 4;

bool UserAllowsUpgrade() {
  // A server agent has nobody to ask; without a display the question
  // answers No at once.
  if (IsServerAgent()) return false;
  const std::string question = LoadResString(kIdUpgradeQuestion);
  return AskYesNoCancel(LoadResString(kIdUpgradeCaption), LoadResString(kIdUpgradeText), question.c_str(), false,
                        nullptr) == 2;
}

}  // namespace

uint16_t CMerlaDriver::UpgradeForTag() {
  // Closing the table would unlink its relations: such a table is not raised.
  if (GetChildCount(*this) > 0 || IsInRelation(*this) || !UserAllowsUpgrade())
    RaiseErrorText(kUpgradeErrorNotPossible, "a tag on a level-3 table with memo fields needs the table at level 5");
  const bool ordered = HasOrder();
  const EngineIndexDescription order = m_index;
  uint16_t result = SuspendTable();
  if (result == 0) {
    EngineTableDescriptor d{};
    std::strncpy(d.tableName, m_suspendedName.c_str(), sizeof d.tableName - 1);
    std::strncpy(d.driverType, m_driverType.c_str(), sizeof d.driverType - 1);
    // Every field kept as it is; only the level changes.
    EngineFieldDescriptor level{};
    std::strcpy(level.name, "LEVEL");
    level.length = 2;
    d.optionCount = 1;
    d.options = &level;
    d.optionData = "5";
    result = RestructureTableWithCharset(m_databaseHandle, 1, &d, nullptr, nullptr, nullptr);
    // Raised or not, the table opens again as it was held.
    const uint16_t reopened = ResumeTable(nullptr, kUpgradeReopenExclusive);
    if (result == 0) result = reopened;
  }
  if (result == 0 && ordered) {
    result = SwitchIndexWithCharset(m_cursor, IndexFileOf(order), IndexTagOf(order), 0);
    RefreshIndexInfo();
  }
  RecordEngineFailure(result);
  return result;
}
