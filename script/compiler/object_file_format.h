// The object file's byte layout, shared by its writer, its reader and the
// dumper: a 51-byte header, a directory of 12-byte block entries, 48 reserved
// bytes, the blocks (code, constants, fix-ups, name pool), then the public
// table and its names. Every number is little-endian. The file never holds
// an address or a name id: names travel as texts and are interned again when
// a block is loaded.
#pragma once

#include "script/compiler/little_endian.h"

#include <cstddef>
#include <cstdint>

// The first two words of every object file; the COMPILE command tells an
// object file from a source by them.
constexpr uint16_t kObjectFileMagic = 0x1639;
constexpr uint16_t kObjectFileVersion = 0x93;

constexpr uint32_t kObjectHeaderSize = 51;
constexpr uint32_t kDirectoryEntrySize = 12;
// The directory is written with room for 124 entries, so that blocks can be
// written as the compile goes; below 17 blocks the unused room is cut out.
constexpr int kDirectoryRoom = 124;
constexpr int kShrinkBelowBlocks = 17;
constexpr uint32_t kFullHeaderArea = kObjectHeaderSize + kDirectoryRoom * kDirectoryEntrySize;  // 1539
constexpr uint32_t kReservedAfterDirectory = 48;
// What is read first: the header and the first directory entry.
constexpr uint32_t kHeaderProbeSize = kObjectHeaderSize + kDirectoryEntrySize;  // 63
constexpr uint32_t kPublicEntrySize = 22;
constexpr uint32_t kFixupEntrySize = 4;
// At most this many distinct names in one block (error 318 beyond).
constexpr int kMaxBlockNames = 512;
// The link of a name's first use: its chain ends there.
constexpr uint16_t kFixupChainEnd = 0xFFFF;

struct ObjectFileHeader {
  uint16_t magic = kObjectFileMagic;
  uint16_t version = kObjectFileVersion;
  int16_t blocks = 0;
  int16_t publics = 0;
  int16_t publicTextBytes = 0;  // 0 when there are no publics
  int32_t publicTableOffset = 0;  // 0 when there are no publics
  // Where the 48 reserved bytes begin: 1539, or 51 + 12 x blocks after the
  // directory was shrunk.
  int32_t directoryEnd = kFullHeaderArea;
  // Coverage line records, one more when coverage was on at compile time.
  int16_t coverageRecords = 0;
  // 1 when the public table also fits into the last block's buffer.
  int32_t publicsFit = 0;
  int32_t callerValue = 0;  // 0 for program files
  int32_t one = 1;
};

struct BlockDirectoryEntry {
  uint16_t codeBytes = 0;
  uint16_t poolBytes = 0;
  uint16_t fixups = 0;
  uint16_t nameBytes = 0;
  int32_t offset = 0;  // the block's code in the file
  uint32_t digest = 0;  // not stored: of the code and constants as checked at load, 0 before
};

// A fix-up entry: a name of the block's name pool and the last operand of
// the block's code that uses it; each use holds the offset of the previous.
struct FixupEntry {
  uint16_t nameOffset = 0;
  uint16_t lastUse = kFixupChainEnd;
};

// The one kind of public entry a file holds: a script function (a method
// and a constructor are functions too).
constexpr uint8_t kPublicFunctionKind = 1;

// A public table entry as stored: the name is an offset into the public
// names' texts. Bytes 4 to 19 are reserved and written as zero.
struct StoredPublicEntry {
  uint8_t block = 0;
  uint8_t kind = kPublicFunctionKind;
  uint16_t offset = 0;
  uint16_t textOffset = 0;
};

void EncodeObjectHeader(const ObjectFileHeader &header, uint8_t out[kObjectHeaderSize]);
ObjectFileHeader DecodeObjectHeader(const uint8_t in[kObjectHeaderSize]);
// Whether the first four bytes are those of an object file.
bool IsObjectFileSignature(const uint8_t first[4]);

void EncodeDirectoryEntry(const BlockDirectoryEntry &entry, uint8_t out[kDirectoryEntrySize]);
BlockDirectoryEntry DecodeDirectoryEntry(const uint8_t in[kDirectoryEntrySize]);

void EncodeFixupEntry(const FixupEntry &entry, uint8_t out[kFixupEntrySize]);
FixupEntry DecodeFixupEntry(const uint8_t in[kFixupEntrySize]);

void EncodePublicEntry(const StoredPublicEntry &entry, uint8_t out[kPublicEntrySize]);
StoredPublicEntry DecodePublicEntry(const uint8_t in[kPublicEntrySize]);

// The size of the area before the reserved bytes for a file of `blocks`
// blocks: shrunk to the blocks below 17 blocks, else the full 1539 bytes.
uint32_t HeaderAreaSize(int blocks);
