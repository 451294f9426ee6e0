// The files that make up one Paradox table on disk: the table (.DB), its
// BLOB file (.MB), primary index (.PX), validity file (.VAL) and secondary
// indexes (.Xnn/.Ynn/.XGn/.YGn). Copy, rename, delete and restructure move
// them together; the table's header keeps its own name, which follows.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/src/koral/table_family.h"
#include "platform/engine/src/paradox/px_validity.h"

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
// The table's checks and links read without opening it; a protected
// table's are read with the current session's passwords (its cipher goes
// to cipher when asked for).
PxValidity ParadoxValidityOf(const std::string &tablePath, std::shared_ptr<const PxCipher> *cipher = nullptr);
// The names of the integrity links the table takes part in: its partners
// name it by its file, so it is not renamed or deleted while they do.
std::vector<std::string> ParadoxLinkNames(const std::string &tablePath);
// A copy's .VAL keeps its checks and loses the links, which the copy's
// partners do not know.
void ParadoxUnlinkCopy(const std::string &copyPath);
