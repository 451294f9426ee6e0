// The SET commands of the run-time settings: the switches (TALK, EXACT,
// NEAR, DELETED, SAFETY, CARRY, LOCK, CENTURY, CONSOLE, PRINTER, FULLPATH),
// the values (DECIMALS, REPROCESS, DATE), ALTERNATE with its file, and the
// file search path and the editor command (PATH, EDITOR). The SET
// commands of work-area state (FIELDS, FILTER, ORDER, INDEX, RELATION, KEY)
// are the table floor's.
#pragma once

// Installs their handlers; the object model's start-up calls it.
void InstallSetCommands();

// The settings the open tables keep a copy of. SET DELETED and SET EXACT
// hand a new value to the applier the table floor installs (null: none),
// so that tables already open follow it as well as the ones opened later.
enum class TableSetting { kHideDeleted, kExactKeys };
using TableSettingApplier = void (*)(TableSetting setting, bool value);
void SetTableSettingApplier(TableSettingApplier applier);
