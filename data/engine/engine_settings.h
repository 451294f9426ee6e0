// Readers of the engine's own configuration: a driver type's language
// driver and flags, the table-creation defaults of the Koral and Paradox
// drivers, and an alias's default user name. A group that cannot be read
// counts as a missing value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/engine_calls.h"

// The entries of a configuration group ("DRIVERS" or "DATABASES", a driver
// type or an alias, a group such as "INIT"): descriptors whose names start
// at byte 2 and whose values lie in `values` at their offsets.
uint16_t ReadEngineConfigGroup(const char *root, const char *name, const char *group, uint16_t &count,
                               std::vector<EngineFieldDescriptor> &descriptors, std::vector<char> &values,
                               std::string &path);
// The value of the first entry of that name (without regard to case); the
// text is unchanged when the entry is missing.
uint16_t ReadEngineConfigValue(const char *root, const char *name, const char *group, const char *entry,
                               std::string &text);
// The "LANGDRIVER" of a driver type, cut to size - 1 characters; empty when
// there is none.
std::string GetDriverLanguageDriver(const char *driverType, size_t size);
// The Koral driver's, or the built-in default before the engine runs.
std::string GetKoralLanguageDriver(size_t size);
// "DRIVER FLAGS" as a number; 0 when missing.
int32_t GetDriverFlags(const char *driverType);
// The alias's default user name (empty when none); 0 when the group was
// read, else the engine's result.
uint16_t GetAliasUserName(const std::string &alias, std::string &user);

// The table-creation defaults, kept program-wide once read.
struct TableCreateDefaults {
  int32_t memoBlockSize = 0;
  int32_t indexBlockSize = 0;
  int32_t blockSize = 0;
  int32_t koralLevel = 0;
  int32_t paradoxLevel = 0;
};
// Reads them (a group that cannot be read leaves its values); a Koral level
// below 5 reads as 5.
const TableCreateDefaults &ReadTableCreateDefaults();
const TableCreateDefaults &CurrentTableCreateDefaults();
