// The driver catalogue.
#include "platform/engine/src/drivers.h"

#include <strings.h>

namespace {

// Drivers counts the rows from the array's size, so a new row needs no other change here.
const DriverEntry kDrivers[] = {
    {"KORAL", "Koral tables (.dbf)", 1, "STANDARD", 0, false},
    {"PARADOX", "Paradox tables (.db)", 1, "STANDARD", 0, false},
    {"ASCIIDRV", "Text tables", 1, "STANDARD", 0, false},
    {"SQLITE", "SQLite databases", 3, "SQLITE", 0, false},
    {"PGSQL", "PostgreSQL servers", 3, "PGSQL", 1, false},
    {"ODBC", "ODBC data sources", 3, "ODBC", 1, false},
};

}  // namespace

// Case is ignored, so "paradox" finds PARADOX; a null name matches nothing. The result points into
// the static table.
const DriverEntry *FindDriver(const char *name) {
  for (const auto &d : kDrivers)
    if (name && strcasecmp(d.name, name) == 0) return &d;
  return nullptr;
}

const DriverEntry *Drivers(int &count) {
  count = int(sizeof kDrivers / sizeof kDrivers[0]);
  return kDrivers;
}
