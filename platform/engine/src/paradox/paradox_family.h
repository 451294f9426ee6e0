// The files that make up one Paradox table on disk: the table (.DB), its
// BLOB file (.MB), primary index (.PX), validity file (.VAL) and secondary
// indexes (.Xnn/.Ynn/.XGn/.YGn). Copy, rename, delete and restructure move
// them together; the table's header keeps its own name, which follows.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/src/koral/table_family.h"

// The members that exist, the table first (kEngFileNotFound without it).
// Kinds as the family list reports them: 1 table, 2 BLOB file, 8 primary
// index, 16 validity file, 32 secondary index.
std::vector<FamilyMember> ParadoxFamily(const std::string &tablePath);
// Where a member goes when the family's table becomes tablePath: the same
// extension, in the case of the new table's.
std::string ParadoxMemberPathFor(const FamilyMember &member, const std::string &tablePath);
// Writes the table's new file name into its header (other members keep
// no table name).
void ParadoxRenameInside(const FamilyMember &member, const std::string &tablePath);
