// A table's rights as the administrator writes them (EngineOrdinal390) and
// anyone reads them (EngineOrdinal391). Writing rights to a table that is
// not yet protected protects it: the family's files are rewritten encrypted
// under a new random data key wrapped with the group's key, and replace the
// old ones through the rename journal.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/src/security/protection_block.h"

class SystemStore;

// The number of fields of a table file.
size_t TableFieldCount(const std::string &linuxPath);
// The protection block of a table file, or none when it is not protected.
std::optional<ProtectionBlock> ReadTableRights(const std::string &linuxPath);
// Protects the table with the block's group, levels and field rights, or
// changes them on a protected table; nobody may have it open
// (kEngExclusiveImpossible, kEngLockedByAnother).
void WriteTableRights(const std::string &linuxPath, ProtectionBlock block, SystemStore &store);
