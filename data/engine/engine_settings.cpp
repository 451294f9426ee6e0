// The engine configuration readers. Each group is read whole through the
// engine (its path, then its entries) and the entry looked up here, so
// that every reader treats a missing group or entry alike.
#include "data/engine/engine_settings.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "data/engine/engine_object.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"

namespace {

constexpr size_t kPathLength = 261;
constexpr UINT kDefaultKoralLanguageDriver = 30071;
// Configured levels below this are raised to it.
constexpr int32_t kLowestKoralLevel = 5;

// The single process-wide record that ReadTableCreateDefaults updates and
// CurrentTableCreateDefaults returns.
TableCreateDefaults &Defaults() {
  static TableCreateDefaults defaults;
  return defaults;
}

// A level from the first digit of its value; none without one.
bool LevelOf(const std::string &value, int32_t &level) {
  if (value.empty() || value[0] < '0' || value[0] > '9') return false;
  level = value[0] - '0';
  return true;
}

}  // namespace

// Works in two steps: the open call turns root, name and group into a path, and the read call
// fills the arrays from that path. If the first fails, the second is skipped and its code
// returned.
uint16_t ReadEngineConfigGroup(const char *root, const char *name, const char *group, uint16_t &count,
                               std::vector<EngineFieldDescriptor> &descriptors, std::vector<char> &values,
                               std::string &path) {
  char buffer[kPathLength] = {};
  uint16_t result = EngineOpenConfigurationEntry(0, root, name, group, buffer);
  path = buffer;
  count = 0;
  // The engine writes straight into both arrays, so they get their full size before the read.
  // Afterwards the descriptors shrink to the count, while the values keep their size because
  // offsets index into them.
  descriptors.assign(kConfigEntriesMax, EngineFieldDescriptor{});
  values.assign(kConfigValuesBytes, '\0');
  if (result == 0) result = EngineReadConfigurationEntry(0, buffer, &count, descriptors.data(), values.data());
  if (result) count = 0;
  descriptors.resize(count);
  return result;
}

// A missing entry still returns 0 and leaves the text untouched, so a caller can't tell it from
// success by the result. Names compare without regard to case.
uint16_t ReadEngineConfigValue(const char *root, const char *name, const char *group, const char *entry,
                               std::string &text) {
  uint16_t count = 0;
  std::vector<EngineFieldDescriptor> descriptors;
  std::vector<char> values;
  std::string path;
  const uint16_t result = ReadEngineConfigGroup(root, name, group, count, descriptors, values, path);
  if (result) return result;
  for (const EngineFieldDescriptor &descriptor : descriptors) {
    // An offset outside the values is skipped, and strnlen below keeps an unterminated value
    // inside the buffer.
    if (strncasecmp(descriptor.name, entry, sizeof descriptor.name) != 0 || descriptor.offset >= values.size())
      continue;
    text.assign(values.data() + descriptor.offset, strnlen(values.data() + descriptor.offset,
                                                            values.size() - descriptor.offset));
    break;
  }
  return 0;
}

// The size counts a terminator, so 20 keeps at most 19 characters; 0 means no limit. A failed read
// gives an empty name.
std::string GetDriverLanguageDriver(const char *driverType, size_t size) {
  std::string text;
  if (ReadEngineConfigValue("DRIVERS", driverType, "INIT", "LANGDRIVER", text)) text.clear();
  if (size && text.size() > size - 1) text.resize(size - 1);
  return text;
}

std::string GetKoralLanguageDriver(size_t size) {
  if (IsEngineInitialised()) return GetDriverLanguageDriver("KORAL", size);
  std::string text = LoadResString(kDefaultKoralLanguageDriver);
  if (size && text.size() > size - 1) text.resize(size - 1);
  return text;
}

// A failed read, a missing entry or text without a leading number gives 0.
int32_t GetDriverFlags(const char *driverType) {
  std::string text;
  if (ReadEngineConfigValue("DRIVERS", driverType, "INIT", "DRIVER FLAGS", text)) return 0;
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// The alias is converted on a copy, in place, to the OEM character set for the lookup, and the
// name found is converted back. On failure the user becomes empty.
uint16_t GetAliasUserName(const std::string &alias, std::string &user) {
  std::string internal = alias;
  AnsiToOemBuffer(internal.data(), static_cast<int>(internal.size()));
  std::string text;
  const uint16_t result = ReadEngineConfigValue("DATABASES", internal.c_str(), "DB OPEN", "USER NAME", text);
  OemToAnsiBuffer(text.data(), static_cast<int>(text.size()));
  user = text;
  return result;
}

// Fields whose group or entry is missing keep their earlier value. The returned reference is to
// the shared record, so a later read shows through it.
const TableCreateDefaults &ReadTableCreateDefaults() {
  TableCreateDefaults &defaults = Defaults();
  uint16_t count = 0;
  std::vector<EngineFieldDescriptor> descriptors;
  std::vector<char> values;
  std::string path;
  // Searches whichever group was read last, since it captures the arrays by reference. Its
  // pointers go stale at the next group read, which refills the values.
  auto value = [&](const char *entry) -> const char * {
    for (const EngineFieldDescriptor &descriptor : descriptors)
      if (strncasecmp(descriptor.name, entry, sizeof descriptor.name) == 0) return values.data() + descriptor.offset;
    return nullptr;
  };
  if (ReadEngineConfigGroup("DRIVERS", "KORAL", "TABLE CREATE", count, descriptors, values, path) == 0) {
    if (const char *text = value("MEMO FILE BLOCK SIZE")) defaults.memoBlockSize = std::atoi(text);
    if (const char *text = value("MDX BLOCK SIZE")) defaults.indexBlockSize = std::atoi(text);
    if (const char *text = value("BLOCK SIZE")) defaults.blockSize = std::atoi(text);
    int32_t level = 0;
    // A level of 3 is stored as 5, and 7 stays 7. Text without a leading digit leaves the field
    // alone.
    if (const char *text = value("LEVEL"); text && LevelOf(text, level))
      defaults.koralLevel = level < kLowestKoralLevel ? kLowestKoralLevel : level;
  }
  if (ReadEngineConfigGroup("DRIVERS", "PARADOX", "TABLE CREATE", count, descriptors, values, path) == 0) {
    int32_t level = 0;
    if (const char *text = value("LEVEL"); text && LevelOf(text, level)) defaults.paradoxLevel = level;
  }
  return defaults;
}

// Reads no configuration: before the first ReadTableCreateDefaults it gives the record's initial
// values.
const TableCreateDefaults &CurrentTableCreateDefaults() { return Defaults(); }
