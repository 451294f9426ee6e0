// SORT: the records visible through a Koral cursor, ordered by key fields
// (each ascending or descending, character keys by the table's language
// driver, optionally without regard to case), written into a new table of
// the same structure or back over the table itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"

struct SortKey {
  uint16_t field = 0;  // the table's field, from 1
  bool caseInsensitive = false;
  bool descending = false;
};

struct SortRequest {
  ENGHandle source = 0;    // a Koral table cursor, read through its layers
  std::string targetLinux;  // the new table's file; empty: sort the source in place
  std::string scratchDirectory;  // where sorted runs may spill (a Linux path)
  std::vector<SortKey> keys;
  size_t memoryBytes = 0;
};

// Sorts; on any failure the source is as it was and no target file or
// scratch file remains.
void SortTable(const SortRequest &request);
