// The protection block of a protected Koral table: header byte 15 is 1 and
// the block follows the field list's end mark inside the header, which is
// padded to whole 512-byte units so that the encrypted part of the file
// starts on a unit. The block holds the group, the four access levels, the
// eight field-rights lists and the table's data key wrapped with the
// group's key; the wrapping authenticates the rest of the block, so a
// changed level or right makes the table refuse to open.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/src/security/crypto.h"

struct DbfHeader;

// Stored field rights.
enum FieldRight : uint8_t { kFieldNone = 0, kFieldReadOnly = 1, kFieldFull = 31 };

struct ProtectionBlock {
  static constexpr size_t kEncryptedFlagOffset = 15;
  std::string group;
  // Levels needed to read, update, extend (append) and delete.
  uint16_t read = 8, update = 8, extend = 8, remove = 8;
  // Per access level 1-8, one right per field.
  std::array<std::vector<uint8_t>, 8> fieldRights;
  Bytes wrappedKey;

  // The bytes the wrapped key authenticates (the block without the key).
  Bytes Associated() const;
};

// Where the block starts in a header: after the fields' end mark.
size_t ProtectionOffset(const DbfHeader &header);
// The block of a header's bytes, or none when byte 15 says the table is not
// protected; a damaged block is kEngNotATableOfDriver.
std::optional<ProtectionBlock> ReadProtection(const uint8_t *header, size_t length, const DbfHeader &parsed);
// The block's bytes.
Bytes BuildProtection(const ProtectionBlock &block);
// The header length of a protected table with that many fields.
uint16_t ProtectedHeaderLength(size_t fieldCount);
