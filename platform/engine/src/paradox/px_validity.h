// The validity checks and referential-integrity links of a Paradox table,
// kept beside it in its .VAL. No public description of that file's layout
// exists, so ours is our own: a signature, the two counts, then the checks
// and links as the engine's records (values in the forms the engine puts
// into fields). A .VAL without our signature was written by another program:
// the table then opens read-only, so that no write passes its checks by.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/include/corda/records.h"
#include "platform/engine/src/paradox/px_header.h"
#include "platform/engine/src/paradox/px_protection.h"

struct PxValidity {
  std::vector<EngineValidityCheck> checks;      // at most one per field
  std::vector<EngineReferentialIntegrity> links;

  bool Empty() const { return checks.empty() && links.empty(); }
  // The check of field n (1-based), or null.
  const EngineValidityCheck *CheckOf(uint16_t field) const;
};

// Whether the file at path is a .VAL of our layout.
bool PxIsOurValidityFile(const std::string &path);
// The .VAL beside the table (nothing when there is none); every count,
// field number, flag and text is bounded, and a damaged file fails with
// kEngNotATableOfDriver. A protected table's records are encrypted with its
// cipher (kEngPasswordRequired without it).
PxValidity ReadPxValidity(const std::string &tablePath, const PxHeader &table, const PxCipher *cipher = nullptr);
// Replaces the .VAL (a temporary file renamed over it; removed when empty),
// its records encrypted when a cipher is given.
void WritePxValidity(const std::string &tablePath, const PxValidity &validity, const PxCipher *cipher = nullptr);
