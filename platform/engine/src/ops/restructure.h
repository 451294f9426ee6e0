// Restructuring a table: a new family built beside the old one (or under the
// caller's save-as name) with the fields, indexes and options the
// descriptor asks for, the records moved into it through the converters,
// then, without a save-as name, put in the old family's place through the
// rename journal. Each driver restructures its own tables; a driver without
// a restructure answers that it is not built.
#pragma once

#include <string>

#include "platform/engine/include/corda/engine.h"

struct RestructureRequest {
  ENGHandle database = 0;
  const EngineTableDescriptor *descriptor = nullptr;
  std::string windowsFile;  // the table's file as its database resolves it
  std::string linuxPath;
  std::string saveAs;  // empty: in place
  char *keyViolationTable = nullptr;
  char *problemTable = nullptr;
  bool keepBackups = false;  // in place: the old members kept under backup names
};

using Restructure = void (*)(const RestructureRequest &request);

// The driver's restructure (drivers "KORAL" and "PARADOX"); a driver
// without one fails with kEngNotApplicable naming it.
Restructure RestructureOf(const std::string &driver);

void RestructureKoralTable(const RestructureRequest &request);
void RestructureParadoxTable(const RestructureRequest &request);
