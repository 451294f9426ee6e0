// SET KEY TO: limits the selected work area to the records whose key of the
// controlling order starts with a value; `set key to;` lifts the limit.
#include "data/engine/key_range_commands.h"

#include <memory>

#include "data/engine/key_range.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/method_arguments.h"
#include "objects/xbase_handlers.h"

namespace {

constexpr int kErrorNoOrder = 35;

void SetKey(CVar &, const CMethodArguments &arguments) {
  const uint16_t area = CurrentWorkArea();
  CMerlaDriver &driver = GetAreaTableDriver(area);
  if (!SendTableWindowsMessage(area, kTableWindowsBeforeChange, 0)) return;
  driver.ClearKeyRange();
  if (arguments[0].tag == TAG_NULL) return;
  if (!driver.HasOrder()) RaiseError(kErrorNoOrder);
  auto range = std::make_unique<CDbSetKey>(kKeyRangeLowIsHigh, 1, 0);
  range->SetValue(false, 0, arguments[0]);
  driver.SetKeyRange(std::move(range));
}

}  // namespace

void InstallKeyRangeCommands() { InstallXbaseCommand(XbaseCommand::kSetKey, &SetKey); }
