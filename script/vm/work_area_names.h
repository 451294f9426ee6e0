// What the interpreter's name lookup asks of the table layer: whether a name
// denotes a field of the current work area, and which field an alias prefix
// ("customer->name", "b->name") names. Fields come first in the lookup
// order, so every name read asks. Until the table layer installs its own
// services no table is open in any work area, and no name is a field.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/runtime_settings.h"

struct CVar;

// The work areas of a session, numbered from 0.
constexpr int kWorkAreasPerSession = 227;
// What `FindAreaByAlias` answers for an alias no area has.
constexpr uint16_t kNoAliasArea = 0xFFFF;

class IWorkAreaNames {
 public:
  virtual ~IWorkAreaNames() = default;
  // The field the name denotes in the current work area: the entry of the
  // active field list (SET FIELDS), else the name's field binding, bound
  // again when it belongs to another work area. `out` (a fresh cell) gets the
  // field reference, or for a calculated entry (tag 47) the entry itself, or
  // with `evaluate` its value. False when the name is no field.
  virtual bool FindField(int16_t nameId, CVar &out, bool evaluate) = 0;
  // The same for the table of `workArea` (numbered from 0): the field list's
  // entry of that area's field when the list is in force, else that table's
  // field. False when the area holds no table or no such field.
  virtual bool FindAreaField(int16_t nameId, uint16_t workArea, CVar &out) = 0;
  // The area whose table has the alias (upper case); kNoAliasArea for none.
  virtual uint16_t FindAreaByAlias(const std::string &alias) = 0;
  // The driver slot of the area's table; -1 when the area holds none.
  virtual int16_t GetAreaSlot(uint16_t workArea) = 0;
  // The selected work area of the current session.
  virtual uint16_t CurrentWorkArea() = 0;
  // Selects `workArea` (numbered from 0) in the current session.
  virtual void SelectWorkArea(uint16_t workArea) = 0;
  // The value of field `nameId` of the work area `alias` names (a letter A
  // to J, a number, "_n", "SQL_n" or a table's alias) into `out` (a fresh
  // cell). Raises 34 with the alias when that area holds no table, 178 for
  // an alias no area answers to, 25 with the name when the table has no
  // such field.
  virtual void FindAliasField(const std::string &alias, int16_t nameId, CVar &out) = 0;
};

// The services in force: the table layer's once installed.
IWorkAreaNames &WorkAreaNames();
// The table layer's services; null while none are installed (no table is
// open, and the name lookup skips fields at no cost).
[[gnu::visibility("hidden")]] extern IWorkAreaNames *installedWorkAreaNames;  // hidden: only the program links it
inline IWorkAreaNames *InstalledWorkAreaNames() { return installedWorkAreaNames; }
// The installed services' count of open tables (a count that never falls
// to 0 for services that keep none). While it is 0 and SET FIELDS is off no
// name can be a field, so the interpreter reads a variable without asking.
[[gnu::visibility("hidden")]] extern const int32_t *installedOpenTableCount;  // hidden: only the program links it
inline bool NamesMayBeFields() {
  return installedWorkAreaNames && (*installedOpenTableCount > 0 || GetRuntimeSettings().fieldsOn);
}
// Installs services until they are replaced; null restores the default.
// `openTables`, when given, is the services' count of the open tables whose
// fields names can denote.
// Returns the services installed before (null for the default).
IWorkAreaNames *SetWorkAreaNames(IWorkAreaNames *services, const int32_t *openTables = nullptr);
