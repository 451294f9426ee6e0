// What the engine's kill tests share: the count of random kills asked for on
// the command line, and the small table with production tags each of them
// kills its writers over.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"

// The random kills per case: --kills N on the command line, else -1 (the
// test's own few, as CI runs it).
inline int KillsFromCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--kills") return std::max(0, std::atoi(args[i + 1].c_str()));
  return -1;
}

struct KillTestField {
  const char *name;
  uint16_t type;  // the Koral field type (513 character, 514 numeric, 515 memo)
  int16_t width;
};

// Makes the Koral table `name` with the fields and a production tag on each
// of the first `tags` fields, named as the field.
inline ENGResult CreateTaggedTable(ENGHandle db, const char *name, const std::vector<KillTestField> &columns, size_t tags) {
  std::vector<EngineFieldDescriptor> fields(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    std::strcpy(fields[i].name, columns[i].name);
    fields[i].type = columns[i].type, fields[i].units1 = columns[i].width;
  }
  std::vector<EngineIndexDescription> indexes(tags);
  for (size_t i = 0; i < tags; ++i) {
    std::strcpy(indexes[i].tagName, columns[i].name);
    indexes[i].keyFieldCount = 1, indexes[i].keyFields[0] = uint16_t(i + 1);
  }
  EngineTableDescriptor t{};
  std::strcpy(t.tableName, name);
  t.fieldCount = uint16_t(fields.size());
  t.fields = fields.data();
  t.indexCount = uint16_t(indexes.size());
  t.indexes = indexes.data();
  return EngineCreateTable(db, 0, &t);
}
