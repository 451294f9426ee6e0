// The registry as a tree kept in a readable text file, in the style of an
// exported registry: one "[HKEY_LOCAL_MACHINE\Key\Sub]" line per key and one
// line per value below it ("name"="text", "name"=dword:0000002a,
// "name"=hex:01,02, "name"=hex(7):... for other types, @ for the default
// value). Text is stored in UTF-8. The file is $VELMORA_REGISTRY, else
// "registry.reg" in the settings directory; every change rewrites it through
// text_store_file.h, so readers in other processes never see half a file.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

struct RegistryValue {
  std::string name;  // code page 1252; empty for the default value
  DWORD type = 0;
  std::string data;
};

struct RegistryNode {
  std::string name;
  std::vector<RegistryValue> values;                        // in the order written
  std::map<std::string, std::unique_ptr<RegistryNode>> keys;  // by upper-case name

  RegistryNode *Child(std::string_view childName) const;
  RegistryValue *Value(std::string_view valueName);
};

class RegistryTree {
 public:
  RegistryTree();
  void Parse(const std::string &text);
  std::string Text() const;

  // The node of a path whose first component is a root ("HKEY_LOCAL_MACHINE",
  // "HKEY_CURRENT_USER", "HKEY_USERS"); null when it does not exist.
  RegistryNode *Find(const std::vector<std::string> &path);
  // The same, creating what is missing; created tells whether the last
  // component was new.
  RegistryNode *Create(const std::vector<std::string> &path, bool &created);

 private:
  RegistryNode roots_;
};

// The registry file's Linux path.
std::string RegistryFilePath();

// Runs an operation on the registry as it is in its file now. A writing
// operation runs under the file's lock and, when it says it changed the tree,
// the file is replaced. Returns the operation's result or the error of
// reading or writing the file.
LONG ReadRegistry(const std::function<LONG(RegistryTree &)> &operation);
LONG WriteRegistry(const std::function<LONG(RegistryTree &, bool &changed)> &operation);
// The file's last-write time (zero when it does not exist).
FILETIME RegistryFileTime();
