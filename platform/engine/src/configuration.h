// The engine configuration: INI-shaped text whose section names are group
// paths ("DRIVERS\KORAL\TABLE CREATE", "DATABASES\SAMPLES\INFO", "ENGINE").
// The shipped defaults are loaded first and a file's entries replace or add
// to them. Unknown sections and malformed lines are reported with their line
// numbers and skipped; everything else still loads. The engine never writes
// the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ConfigGroup {
  std::string path;  // upper case, "\" separated, no leading "\"
  std::vector<std::pair<std::string, std::string>> entries;  // names upper case
};

class Configuration {
 public:
  // The shipped defaults only; samplesPath is the SAMPLES alias's directory.
  static Configuration Defaults(const std::string &samplesPath);

  // Merges the text of a configuration file; source names it in reports.
  void Merge(const std::string &text, const std::string &source);

  // The group at "ROOT\NAME\GROUP" (any case, leading "\" allowed), or null.
  const ConfigGroup *Group(const std::string &path) const;
  // One value, or empty.
  std::string Value(const std::string &path, const std::string &entry) const;
  // Where a value was last set, as "source:line" (empty when it was not).
  std::string Where(const std::string &path, const std::string &entry) const;
  // The aliases (names of DATABASES\x\INFO groups) in file order.
  std::vector<std::string> Aliases() const;
  const std::vector<std::string> &Problems() const { return problems_; }

 private:
  ConfigGroup &GroupFor(const std::string &path);
  std::vector<ConfigGroup> groups_;
  std::vector<std::pair<std::string, std::string>> origins_;  // "PATH\NAME", "source:line"
  std::vector<std::string> problems_;
};

std::string UpperAscii(std::string text);
