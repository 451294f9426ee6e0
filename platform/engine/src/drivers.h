// The drivers the engine knows: the file-based ones (tables in a directory)
// and the SQL servers reached through aliases. Whether a driver's tables can
// be opened yet is part of its entry, so the version text and the
// descriptions never claim more than the engine does.
#pragma once

#include <cstdint>

struct DriverEntry {
  const char *name;
  const char *description;
  uint16_t category;  // 1 file-based, 3 SQL server
  const char *databaseType;
  uint16_t loginNeeded;
  bool available;  // its tables can be opened
};

const DriverEntry *FindDriver(const char *name);
const DriverEntry *Drivers(int &count);
