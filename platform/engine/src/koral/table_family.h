// The files that make up one Koral table: the table itself, its memo file
// and its production index, as they exist beside each other on disk. Copy,
// rename and delete work on the whole family; the names a member keeps
// inside it (the memo file's table name) follow the family's new name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FamilyMember {
  std::string linuxPath;
  uint16_t kind;  // 1 table, 2 memo file, 8 production index
};

// The members that exist, the table first (kEngFileNotFound without it).
std::vector<FamilyMember> KoralFamily(const std::string &tablePath);
// Where a member goes when the family's table becomes tablePath.
std::string MemberPathFor(const FamilyMember &member, const std::string &tablePath);
// Writes the family's new base name into the members that keep one.
void RenameInside(const FamilyMember &member, const std::string &tablePath);
