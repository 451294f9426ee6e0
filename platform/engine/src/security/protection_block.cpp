// Reading and writing the protection block (layout in the header).
//   0 magic "VLMPROT1"; 8 group (8 characters + NUL); 18 u16 read, update,
//   extend, delete levels; 26 u16 field count; 28 wrapped data key (92 bytes:
//   nonce, key, tag); 120 eight field-rights lists of one byte per field.
#include "platform/engine/src/security/protection_block.h"

#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/security/crypto.h"

namespace {

// Converts a ProtectionBlock to and from the bytes kept in a protected table's header, and
// computes where they lie. BuildProtection lays out the fields at fixed offsets and ReadProtection
// checks and takes them apart again. Associated reuses the built bytes without the wrapped key, so
// whoever seals or opens that key must start from the same group, levels and rights.
constexpr char kProtectionBlockMagic[8] = {'V', 'L', 'M', 'P', 'R', 'O', 'T', '1'};
constexpr size_t kGroup = 8, kLevels = 18, kFieldCount = 26, kKey = 28, kKeySize = 92, kRights = 120;

uint16_t ProtectionBlockU16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
void ProtectionBlockPut16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

[[noreturn]] void Damaged() { Fail(kEngNotATableOfDriver, "The table's protection block is damaged."); }

}  // namespace

// The extra 1 steps over the end mark after the last field descriptor.
size_t ProtectionOffset(const DbfHeader &header) {
  return DbfHeader::kFixedSize + DbfHeader::kDescriptorSize * header.fields.size() + 1;
}

uint16_t ProtectedHeaderLength(size_t fieldCount) {
  size_t end = DbfHeader::kFixedSize + DbfHeader::kDescriptorSize * fieldCount + 1 + kRights + 8 * fieldCount;
  // Rounds up to a whole unit: with 512-byte units an end of 1000 gives 1024, and an end of
  // exactly 1024 stays 1024.
  return uint16_t((end + FileCipher::kUnit - 1) / FileCipher::kUnit * FileCipher::kUnit);
}

Bytes BuildProtection(const ProtectionBlock &b) {
  // The first list sets the field count for all; the other seven must be as long, since that many
  // bytes are copied from each.
  size_t fields = b.fieldRights[0].size();
  Bytes out(kRights + 8 * fields, 0);
  std::memcpy(out.data(), kProtectionBlockMagic, sizeof kProtectionBlockMagic);
  std::memcpy(out.data() + kGroup, b.group.data(), std::min<size_t>(b.group.size(), 8));
  ProtectionBlockPut16(&out[kLevels], b.read);
  ProtectionBlockPut16(&out[kLevels + 2], b.update);
  ProtectionBlockPut16(&out[kLevels + 4], b.extend);
  ProtectionBlockPut16(&out[kLevels + 6], b.remove);
  ProtectionBlockPut16(&out[kFieldCount], uint16_t(fields));
  // A key of another size, such as one not wrapped yet, leaves zeros; Associated cuts these bytes
  // out, so it can be used before wrapping.
  if (b.wrappedKey.size() == kKeySize) std::memcpy(&out[kKey], b.wrappedKey.data(), kKeySize);
  for (size_t level = 0; level < 8; ++level)
    std::memcpy(&out[kRights + level * fields], b.fieldRights[level].data(), fields);
  return out;
}

Bytes ProtectionBlock::Associated() const {
  Bytes all = BuildProtection(*this);
  all.erase(all.begin() + kKey, all.begin() + kKey + kKeySize);
  return all;
}

std::optional<ProtectionBlock> ReadProtection(const uint8_t *header, size_t length, const DbfHeader &parsed) {
  // The length is tested first so that a short header is not read past its end.
  if (length <= ProtectionBlock::kEncryptedFlagOffset || header[ProtectionBlock::kEncryptedFlagOffset] == 0)
    return std::nullopt;
  size_t at = ProtectionOffset(parsed), fields = parsed.fields.size();
  // The whole block must fit in the header before any field of it is read.
  if (at + kRights + 8 * fields > length || std::memcmp(header + at, kProtectionBlockMagic, sizeof kProtectionBlockMagic) != 0) Damaged();
  const uint8_t *p = header + at;
  // The stored count must match the table's own field list, or the rights would be assigned to the
  // wrong fields. The byte after the group's 8 characters must be NUL.
  if (ProtectionBlockU16(p + kFieldCount) != fields || p[kGroup + 8] != 0) Damaged();
  ProtectionBlock b;
  b.group.assign(reinterpret_cast<const char *>(p + kGroup), strnlen(reinterpret_cast<const char *>(p + kGroup), 9));
  b.read = ProtectionBlockU16(p + kLevels), b.update = ProtectionBlockU16(p + kLevels + 2), b.extend = ProtectionBlockU16(p + kLevels + 4);
  b.remove = ProtectionBlockU16(p + kLevels + 6);
  b.wrappedKey.assign(p + kKey, p + kKey + kKeySize);
  for (size_t level = 0; level < 8; ++level)
    b.fieldRights[level].assign(p + kRights + level * fields, p + kRights + (level + 1) * fields);
  return b;
}
