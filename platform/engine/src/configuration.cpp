// Reading the engine configuration file. A line is "[group path]",
// "NAME=value", a comment (";" or "#") or blank; names and paths compare
// without regard to case. Group paths are checked against the shapes the
// engine knows, so a misspelt root is reported rather than silently ignored.
#include "platform/engine/src/configuration.h"

#include <algorithm>
#include <cctype>

namespace {

// Dropping "\r" lets files with CRLF line ends parse like the others, since Merge cuts lines only
// at "\n". Text of blanks alone comes back empty.
std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Brings a path to the one form that groups_ and origins_ are keyed by, so later comparisons can
// be exact: " \Drivers\Koral\Init" becomes "DRIVERS\KORAL\INIT". Blanks next to an inner "\" stay
// and count as part of the name.
std::string NormalPath(std::string path) {
  path = UpperAscii(Trim(path));
  while (!path.empty() && path.front() == '\\') path.erase(path.begin());
  return path;
}

// "ENGINE", "DRIVERS\<name>\<group>" or "DATABASES\<alias>\<group>".
bool KnownGroupShape(const std::string &path) {
  if (path == "ENGINE") return true;
  size_t first = path.find('\\');
  if (first == std::string::npos) return false;
  std::string root = path.substr(0, first);
  size_t second = path.find('\\', first + 1);
  // Both names must be non-empty and no third "\" may follow. "DRIVERS\KORAL\INIT" passes with
  // first = 7 and second = 13; "DRIVERS\\INIT" fails because second is first + 1.
  return (root == "DRIVERS" || root == "DATABASES") && second != std::string::npos && second > first + 1 &&
         second + 1 < path.size() && path.find('\\', second + 1) == std::string::npos;
}

}  // namespace

std::string UpperAscii(std::string text) {
  // toupper is undefined for negative values other than EOF, which a plain char above 127 can be,
  // hence the cast.
  for (char &c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

Configuration Configuration::Defaults(const std::string &samplesPath) {
  Configuration c;
  // Going through Merge also records origins, so Where answers "defaults:2" for the first
  // LANGDRIVER until a later Merge sets it again.
  c.Merge(
      "[DRIVERS\\KORAL\\INIT]\nLANGDRIVER=KR1252BIN\nDRIVER FLAGS=0\n"
      "[DRIVERS\\KORAL\\TABLE CREATE]\nLEVEL=5\nMEMO FILE BLOCK SIZE=512\nMDX BLOCK SIZE=1024\nBLOCK SIZE=1024\n"
      "[DRIVERS\\PARADOX\\INIT]\nLANGDRIVER=PX437BIN\n"
      "[DRIVERS\\PARADOX\\TABLE CREATE]\nLEVEL=7\nBLOCK SIZE=4096\n"
      "[ENGINE]\nCACHE MB=64\nFSYNC=close\nLOCK WAIT MAX=30\nSORT MB=64\n",
      "defaults");
  // Set directly, so samplesPath is taken as it stands, untrimmed, and Where stays empty for these
  // two entries until a merged text sets them.
  c.GroupFor("DATABASES\\SAMPLES\\INFO").entries = {{"TYPE", "STANDARD"}, {"PATH", samplesPath}};
  return c;
}

// Compares exactly, so the path must already be in NormalPath's form. Adding a group may move the
// others in memory, which invalidates earlier references and the pointers Group returned.
ConfigGroup &Configuration::GroupFor(const std::string &path) {
  for (auto &g : groups_)
    if (g.path == path) return g;
  groups_.push_back({path, {}});
  return groups_.back();
}

void Configuration::Merge(const std::string &text, const std::string &source) {
  ConfigGroup *current = nullptr;
  bool skipping = false;  // inside an unknown section: its lines were reported with it
  // Lines end at each '\n', the last one also without it (no string stream:
  // making one costs more than the engine's whole default configuration).
  size_t next = 0;
  for (int number = 1; next < text.size(); ++number) {
    // Without a further "\n", find gives npos and min turns it into the text's size; next then
    // lies past the end and the loop stops.
    size_t end = std::min(text.find('\n', next), text.size());
    std::string line = Trim(text.substr(next, end - next));
    next = end + 1;
    auto report = [&](const std::string &what) {
      problems_.push_back(source + ":" + std::to_string(number) + ": " + what);
    };
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']') {
        report("malformed section line \"" + line + "\"");
        current = nullptr;
        skipping = true;
        continue;
      }
      // "[]" gets here with an empty path and is reported as an unknown section.
      std::string path = NormalPath(line.substr(1, line.size() - 2));
      if (!KnownGroupShape(path)) {
        report("unknown section [" + path + "]");
        current = nullptr;
        skipping = true;
        continue;
      }
      // A section that appears again, in this text or an earlier one, continues the same group.
      current = &GroupFor(path);
      skipping = false;
      continue;
    }
    if (skipping) continue;
    size_t equals = line.find('=');
    // A line without "=" and one with nothing before it both end up with an empty name and share
    // one report.
    std::string name = equals == std::string::npos ? std::string() : UpperAscii(Trim(line.substr(0, equals)));
    if (name.empty()) {
      report("malformed line \"" + line + "\" (expected NAME=value)");
      continue;
    }
    // Reached only before the text's first section line, as a rejected one sets skipping. Each
    // Merge starts outside any section.
    if (!current) {
      report("entry \"" + name + "\" outside any section");
      continue;
    }
    // Only the first "=" splits, so "A=b=c" stores "b=c". A ";" after the value stays part of it.
    std::string value = Trim(line.substr(equals + 1));
    std::string key = current->path + '\\' + name, where = source + ":" + std::to_string(number);
    auto origin = std::find_if(origins_.begin(), origins_.end(), [&](const auto &o) { return o.first == key; });
    if (origin != origins_.end())
      origin->second = where;
    else
      origins_.emplace_back(key, where);
    auto existing = std::find_if(current->entries.begin(), current->entries.end(),
                                 [&](const auto &e) { return e.first == name; });
    // A repeated name keeps its place in the group and takes the newest value.
    if (existing != current->entries.end())
      existing->second = value;
    else
      current->entries.emplace_back(name, value);
  }
}

const ConfigGroup *Configuration::Group(const std::string &path) const {
  std::string wanted = NormalPath(path);
  for (const auto &g : groups_)
    if (g.path == wanted) return &g;
  return nullptr;
}

// An empty result can mean a missing group, a missing entry or an entry set to nothing.
std::string Configuration::Value(const std::string &path, const std::string &entry) const {
  const ConfigGroup *group = Group(path);
  if (!group) return std::string();
  std::string name = UpperAscii(entry);
  for (const auto &e : group->entries)
    if (e.first == name) return e.second;
  return std::string();
}

std::string Configuration::Where(const std::string &path, const std::string &entry) const {
  std::string key = NormalPath(path) + '\\' + UpperAscii(entry);
  for (const auto &[name, where] : origins_)
    if (name == key) return where;
  return std::string();
}

std::vector<std::string> Configuration::Aliases() const {
  std::vector<std::string> names;
  for (const auto &g : groups_) {
    if (g.path.rfind("DATABASES\\", 0) != 0) continue;
    // 10 is the length of "DATABASES\". For "DATABASES\SAMPLES\INFO" second is 17, and the 7
    // characters from 10 give SAMPLES. The second "\" is there because Merge admits no other
    // shape.
    size_t second = g.path.find('\\', 10);
    if (g.path.substr(second + 1) == "INFO") names.push_back(g.path.substr(10, second - 10));
  }
  return names;
}
