// Fuzz target: the engine configuration reader on any text. The text is
// merged over the shipped defaults, as the engine's start-up does with its
// configuration file, and then read the way the engine reads it: every
// alias with its entries, every group by its own path in other spellings,
// and the problems reported. Any text must end in a configuration and a
// list of problems, never in a read outside the text or a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/src/configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Configuration c = Configuration::Defaults("/tmp/SAMPLES");
  c.Merge(std::string(reinterpret_cast<const char *>(data), size), "fuzz.cfg");
  size_t seen = 0;
  for (const std::string &alias : c.Aliases()) {
    std::string info = "DATABASES\\" + alias + "\\INFO";
    if (const ConfigGroup *g = c.Group("\\" + info))
      for (const auto &[name, value] : g->entries) seen += c.Value(info, name).size() + value.size();
    seen += c.Value(info, "TYPE").size() + c.Value(info, "PATH").size();
  }
  for (const char *group : {"DRIVERS\\KORAL\\INIT", "DRIVERS\\KORAL\\TABLE CREATE", "DRIVERS\\PARADOX\\INIT", "ENGINE"})
    for (const char *entry : {"LANGDRIVER", "LEVEL", "MEMO FILE BLOCK SIZE", "MDX BLOCK SIZE", "CACHE MB", "FSYNC",
                              "LOCK WAIT MAX", "SORT MB"})
      seen += c.Value(group, entry).size();
  for (const std::string &problem : c.Problems()) seen += problem.size();
  return seen == SIZE_MAX ? 1 : 0;
}
