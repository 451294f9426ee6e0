// Small Koral tables written byte by byte for the table layer's tests: a
// level-3 header, its field descriptors and the records as stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KoralFieldSpec {
  const char *name;
  char type;  // C N L D M
  uint8_t width;
  uint8_t decimals;
};

// The bytes of a table with these fields and records (each record the
// fields' stored texts, padded to their widths); `version` is header byte 0.
std::string KoralTableBytes(const std::vector<KoralFieldSpec> &fields,
                            const std::vector<std::vector<std::string>> &records, uint8_t version = 0x03);
