// Encoding and decoding of the object file's fixed records: the header, the
// directory entries, the fix-up entries and the public table entries.
#include "script/compiler/object_file_format.h"

#include <cstring>

void EncodeObjectHeader(const ObjectFileHeader &header, uint8_t out[kObjectHeaderSize]) {
  // The fields end at byte 32; clearing first gives the remaining 19 bytes of the 51 a fixed value
  // of zero.
  std::memset(out, 0, kObjectHeaderSize);
  PutU16(out + 0, header.magic);
  PutU16(out + 2, header.version);
  PutU16(out + 4, static_cast<uint16_t>(header.blocks));
  PutU16(out + 6, static_cast<uint16_t>(header.publics));
  PutU16(out + 8, static_cast<uint16_t>(header.publicTextBytes));
  // This field starts at byte 10, off any four-byte boundary; the byte-by-byte writers need no
  // alignment.
  PutU32(out + 10, static_cast<uint32_t>(header.publicTableOffset));
  PutU32(out + 14, static_cast<uint32_t>(header.directoryEnd));
  PutU16(out + 18, static_cast<uint16_t>(header.coverageRecords));
  PutU32(out + 20, static_cast<uint32_t>(header.publicsFit));
  PutU32(out + 24, static_cast<uint32_t>(header.callerValue));
  PutU32(out + 28, static_cast<uint32_t>(header.one));
}

// Each offset must match `EncodeObjectHeader`. The magic and version are copied without a test, so
// a caller has to compare them itself. Casting through the signed type restores negative values:
// 0xFFFF in a 16-bit count reads as -1.
ObjectFileHeader DecodeObjectHeader(const uint8_t in[kObjectHeaderSize]) {
  ObjectFileHeader header;
  header.magic = GetU16(in + 0);
  header.version = GetU16(in + 2);
  header.blocks = static_cast<int16_t>(GetU16(in + 4));
  header.publics = static_cast<int16_t>(GetU16(in + 6));
  header.publicTextBytes = static_cast<int16_t>(GetU16(in + 8));
  header.publicTableOffset = static_cast<int32_t>(GetU32(in + 10));
  header.directoryEnd = static_cast<int32_t>(GetU32(in + 14));
  header.coverageRecords = static_cast<int16_t>(GetU16(in + 18));
  header.publicsFit = static_cast<int32_t>(GetU32(in + 20));
  header.callerValue = static_cast<int32_t>(GetU32(in + 24));
  header.one = static_cast<int32_t>(GetU32(in + 28));
  return header;
}

// In file order the four bytes are 39 16 93 00, since both words are stored low byte first.
bool IsObjectFileSignature(const uint8_t first[4]) {
  return GetU16(first) == kObjectFileMagic && GetU16(first + 2) == kObjectFileVersion;
}

// The digest is left out, so the five stored fields fill exactly 12 bytes.
void EncodeDirectoryEntry(const BlockDirectoryEntry &entry, uint8_t out[kDirectoryEntrySize]) {
  PutU16(out + 0, entry.codeBytes);
  PutU16(out + 2, entry.poolBytes);
  PutU16(out + 4, entry.fixups);
  PutU16(out + 6, entry.nameBytes);
  PutU32(out + 8, static_cast<uint32_t>(entry.offset));
}

// The digest keeps its default of 0 here, as the file holds none.
BlockDirectoryEntry DecodeDirectoryEntry(const uint8_t in[kDirectoryEntrySize]) {
  BlockDirectoryEntry entry;
  entry.codeBytes = GetU16(in + 0);
  entry.poolBytes = GetU16(in + 2);
  entry.fixups = GetU16(in + 4);
  entry.nameBytes = GetU16(in + 6);
  entry.offset = static_cast<int32_t>(GetU32(in + 8));
  return entry;
}

void EncodeFixupEntry(const FixupEntry &entry, uint8_t out[kFixupEntrySize]) {
  PutU16(out + 0, entry.nameOffset);
  PutU16(out + 2, entry.lastUse);
}

FixupEntry DecodeFixupEntry(const uint8_t in[kFixupEntrySize]) { return FixupEntry{GetU16(in), GetU16(in + 2)}; }

// A function in block 2 at offset 0x0134 is stored as 02 01 34 01, then 16 zero bytes, then the
// two bytes of its name's offset.
void EncodePublicEntry(const StoredPublicEntry &entry, uint8_t out[kPublicEntrySize]) {
  std::memset(out, 0, kPublicEntrySize);
  out[0] = entry.block;
  out[1] = entry.kind;
  PutU16(out + 2, entry.offset);
  PutU16(out + 20, entry.textOffset);
}

// Bytes 4 to 19 are skipped, whatever they hold.
StoredPublicEntry DecodePublicEntry(const uint8_t in[kPublicEntrySize]) {
  StoredPublicEntry entry;
  entry.block = in[0];
  entry.kind = in[1];
  entry.offset = GetU16(in + 2);
  entry.textOffset = GetU16(in + 20);
  return entry;
}

// Sixteen blocks give 51 + 16 * 12 = 243 bytes, while seventeen already give the full 1539. The
// writer and reader of a file must agree on this size, because the reserved bytes and the first
// block's code follow it.
uint32_t HeaderAreaSize(int blocks) {
  if (blocks >= kShrinkBelowBlocks) return kFullHeaderArea;
  return kObjectHeaderSize + static_cast<uint32_t>(blocks) * kDirectoryEntrySize;
}
