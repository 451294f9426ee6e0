// The run-time settings that each open table keeps a copy of (deleted
// records hidden, exact keys, character conversion): a change reaches every
// table open in the areas of the current session, and the windows showing
// them hear of it. SET DELETED and SET EXACT arrive through the applier the
// database layer installs in the object model at start-up.
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/work_areas.h"
#include "objects/set_commands.h"

namespace {

// Runs `apply` on the driver of every area in use, bracketed by the
// windows' messages.
template <typename Apply>
void ForEachOpenArea(bool ask, uint32_t after, Apply apply) {
  for (uint16_t area = 0; area < kCommandAreaCount; ++area) {
    CMerlaDriver *driver = GetAreaDriver(area);
    if (!driver) continue;
    if (ask) SendTableWindowsMessage(area, kTableWindowsBeforeChange, area);
    apply(*driver);
    if (after) NotifyTableWindows(area, after, area);
  }
}

void ApplyTableSetting(TableSetting setting, bool value) {
  if (setting == TableSetting::kHideDeleted) return ApplyHideDeletedToAll(value);
  ApplyExactKeysToAll(value, true);
}

}  // namespace

void ApplyHideDeletedToAll(bool hide) {
  ForEachOpenArea(true, kTableWindowsSettingChanged, [hide](CMerlaDriver &driver) { driver.SetHideDeleted(hide); });
}

void ApplyExactKeysToAll(bool exact, bool notify) {
  ForEachOpenArea(notify, notify ? kTableWindowsBulkChangeDone : 0,
                  [exact](CMerlaDriver &driver) { driver.SetExactKeys(exact); });
}

void ApplyCharsetConversionToAll(bool convert, bool notify) {
  ForEachOpenArea(notify, notify ? kTableWindowsBulkChangeDone : 0,
                  [convert](CMerlaDriver &driver) { driver.SetCharsetConversion(convert); });
}

void InstallTableSettingApplier() { SetTableSettingApplier(&ApplyTableSetting); }
void RemoveTableSettingApplier() { SetTableSettingApplier(nullptr); }
