// Paradox file headers: the fixed part (0x00-0x57), the data header of
// level 4 and later tables (0x58-0x77), then the field types and sizes,
// the table name, the field names, the field numbers and the sort order's
// name, in that order. Control numbers are little-endian.
#include "platform/engine/src/paradox/px_header.h"

#include <cctype>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/paradox/px_protection.h"

namespace {

[[noreturn]] void PxHeaderBad(const std::string &why) { Fail(kEngNotATableOfDriver, "Not a sound Paradox file: " + why + "."); }

uint16_t PxHeaderGet16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t PxHeaderGet32(const uint8_t *p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
void PxHeaderPut16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void PxHeaderPut32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The record length of a field, or 0 when its type and size are not valid.
uint16_t FieldLength(uint8_t type, uint8_t size) {
  switch (type) {
    case kPxAlpha: case kPxBytes: return size;
    case kPxDate: case kPxLong: case kPxTime: case kPxAutoIncrement: return size == 4 ? 4 : 0;
    case kPxShort: return size == 2 ? 2 : 0;
    case kPxCurrency: case kPxNumber: case kPxTimestamp: return size == 8 ? 8 : 0;
    case kPxLogical: return size == 1 ? 1 : 0;
    case kPxMemo: case kPxFormattedMemo: return size >= 11 && size <= 250 ? size : 0;
    case kPxBlob: case kPxOle: case kPxGraphic: return size >= 10 && size <= 250 ? size : 0;
    case kPxBcd: return size <= 32 ? 17 : 0;
    default: return 0;
  }
}

}  // namespace

std::string PxSiblingPath(const std::string &tablePath, const std::string &upperExtension) {
  size_t dot = tablePath.find_last_of("./");
  bool hasExtension = dot != std::string::npos && tablePath[dot] == '.';
  std::string stem = hasExtension ? tablePath.substr(0, dot) : tablePath;
  bool lower = hasExtension && dot + 1 < tablePath.size() && std::islower(uint8_t(tablePath[dot + 1]));
  std::string extension = upperExtension;
  if (lower)
    for (char &c : extension) c = char(std::tolower(uint8_t(c)));
  return stem + "." + extension;
}

int PxHeader::Level() const {
  if (version <= 4) return 3;
  if (version <= 9) return 4;
  if (version <= 0x0B) return 5;
  return 7;
}

uint16_t PxHeader::KeyLength() const {
  uint16_t length = 0;
  for (size_t i = 0; i < keyFields && i < fields.size(); ++i) length = uint16_t(length + fields[i].length);
  return length;
}

void LayOutFields(PxHeader &h) {
  if (h.fields.empty() || h.fields.size() > 255) Fail(kEngBadField, "A Paradox table has 1 to 255 fields.");
  uint32_t offset = 0;
  for (PxField &f : h.fields) {
    f.length = FieldLength(f.type, f.size);
    if (!f.length || f.name.empty() || f.name.size() > 25)
      FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " cannot be held in a Paradox table.");
    f.offset = uint16_t(offset);
    offset += f.length;
  }
  if (offset > 0xFFFF) Fail(kEngBadField, "The record is too long.");
  h.recordSize = uint16_t(offset + (h.IsTree() ? 6 : 0));
  if (h.recordSize + 6u > h.BlockSize()) Fail(kEngBadField, "A record does not fit in a block.");
  if (h.keyFields > h.fields.size()) Fail(kEngBadField, "More key fields than fields.");
}

PxHeader ParsePxHeader(const uint8_t *b, size_t available, uint64_t fileSize) {
  if (available < 0x58) PxHeaderBad("the header is cut short");
  PxHeader h;
  h.recordSize = PxHeaderGet16(b);
  h.headerSize = PxHeaderGet16(b + 2);
  h.fileType = b[4];
  h.blockSizeCode = b[5];
  h.recordCount = PxHeaderGet32(b + 6);
  h.usedBlocks = PxHeaderGet16(b + 0x0A);
  h.fileBlocks = PxHeaderGet16(b + 0x0C);
  h.firstBlock = PxHeaderGet16(b + 0x0E);
  h.lastBlock = PxHeaderGet16(b + 0x10);
  h.indexRoot = PxHeaderGet16(b + 0x1E);
  h.indexLevels = b[0x20];
  uint16_t fieldCount = PxHeaderGet16(b + 0x21);
  h.keyFields = PxHeaderGet16(b + 0x23);
  h.sortOrder = b[0x29];
  h.version = b[0x39];
  h.autoIncrement = PxHeaderGet32(b + 0x49);
  h.firstFreeBlock = PxHeaderGet16(b + 0x4D);
  if (!h.Keyed() && !h.IsTree() && h.fileType != kPxHeapTable)
    PxHeaderBad("file type " + std::to_string(h.fileType) + " is not a table or a maintained index");
  if (h.version < 3 || h.version > 0x0C) PxHeaderBad("unknown file version");
  switch (h.blockSizeCode) {
    case 1: case 2: case 3: case 4: case 8: case 16: case 32: break;
    default: PxHeaderBad("block size code " + std::to_string(h.blockSizeCode));
  }
  if (h.headerSize < 0x58 || h.headerSize > available || h.headerSize > fileSize) PxHeaderBad("header size beyond the file");
  if (fieldCount == 0 || fieldCount > 255) PxHeaderBad("field count");
  if (h.keyFields > fieldCount) PxHeaderBad("more key fields than fields");
  if (h.fileType == kPxHeapTable && h.keyFields) PxHeaderBad("a heap table with key fields");
  if (h.Keyed() && !h.keyFields) PxHeaderBad("a keyed table without key fields");
  bool dataHeader = h.HasDataHeader();
  if (dataHeader && h.headerSize < 0x78) PxHeaderBad("the header ends inside its data header");
  if (dataHeader) {
    h.encryption = PxHeaderGet32(b + 0x5C);
    h.codePage = PxHeaderGet16(b + 0x6A);
    if (h.fileType == kPxSecondaryEntries || h.fileType == kPxCompositeEntries) {
      h.indexFlags = b[0x6C];
      h.indexedFields = b[0x6D];
      if (h.indexFlags & ~(kPxIndexUnique | kPxIndexCaseInsensitive | kPxIndexDescending)) PxHeaderBad("index flags");
      if (h.indexedFields > h.keyFields) PxHeaderBad("more indexed fields than key fields");
    }
  } else {
    h.encryption = PxHeaderGet32(b + 0x25);
  }
  size_t at = dataHeader ? 0x78 : 0x58;
  auto need = [&](size_t bytes) {
    if (at + bytes > h.headerSize) PxHeaderBad("the field descriptions run past the header");
  };
  need(2u * fieldCount);
  uint32_t offset = 0;
  for (uint16_t i = 0; i < fieldCount; ++i, at += 2) {
    PxField f;
    f.type = b[at];
    f.size = b[at + 1];
    f.length = FieldLength(f.type, f.size);
    if (!f.length) PxHeaderBad("field " + std::to_string(i + 1) + " has an unknown type or size");
    f.offset = uint16_t(offset);
    offset += f.length;
    h.fields.push_back(f);
  }
  uint32_t expected = offset + (h.IsTree() ? 6 : 0);
  if (h.recordSize != expected) PxHeaderBad("record size differs from the fields");
  if (h.recordSize + 6u > h.BlockSize()) PxHeaderBad("records larger than a block");
  if (h.fileBlocks && (fileSize < h.headerSize || (fileSize - h.headerSize) / h.BlockSize() < h.fileBlocks))
    PxHeaderBad("more blocks than the file holds");
  if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks || h.firstFreeBlock > h.fileBlocks)
    PxHeaderBad("block numbers beyond the file");
  if (uint64_t(h.recordCount) > uint64_t(h.fileBlocks) * h.RecordsPerBlock()) PxHeaderBad("more records than blocks hold");
  if (h.IsTree()) {
    if (h.fileBlocks && (!h.indexRoot || h.indexRoot > h.fileBlocks || !h.indexLevels || h.indexLevels > 32))
      PxHeaderBad("index root or levels");
    return h;  // index files carry no names
  }
  size_t nameLength = h.TableNameLength();
  need(4 + 4u * fieldCount + nameLength);
  at += 4 + 4u * fieldCount;
  h.tableNameOffset = at;
  h.tableName.assign(reinterpret_cast<const char *>(b + at), strnlen(reinterpret_cast<const char *>(b + at), nameLength));
  at += nameLength;
  for (PxField &f : h.fields) {
    const void *end = at < h.headerSize ? std::memchr(b + at, 0, h.headerSize - at) : nullptr;
    if (!end) PxHeaderBad("field names run past the header");
    f.name.assign(reinterpret_cast<const char *>(b + at));
    at += f.name.size() + 1;
  }
  // What follows depends on the protection: other programs' protected tables are refused.
  if (h.encryption && h.encryption != kPxOurProtection) return h;
  if (at + 2u * fieldCount <= h.headerSize) {
    at += 2u * fieldCount;
    const void *end = at < h.headerSize ? std::memchr(b + at, 0, h.headerSize - at) : nullptr;
    if (end) h.sortOrderName.assign(reinterpret_cast<const char *>(b + at));
  }
  return h;
}

std::vector<uint8_t> EncodePxHeader(PxHeader &h) {
  LayOutFields(h);
  bool index = h.IsTree();
  size_t used = (index ? 0x58 : 0x78) + 2 * h.fields.size() + 4 + h.TableNameLength();
  if (!index) {
    used += 4 * h.fields.size() + 2 * h.fields.size() + h.sortOrderName.size() + 1;
    for (const PxField &f : h.fields) used += f.name.size() + 1;
    if (h.encryption) used += kPxProtectionBytes;
  }
  h.headerSize = uint16_t((used + 0x7FF) / 0x800 * 0x800);
  std::vector<uint8_t> b(h.headerSize);
  uint8_t *p = b.data();
  PxHeaderPut16(p, h.recordSize);
  PxHeaderPut16(p + 2, h.headerSize);
  p[4] = h.fileType;
  p[5] = h.blockSizeCode;
  PxHeaderPut32(p + 6, h.recordCount);
  PxHeaderPut16(p + 0x0A, h.usedBlocks);
  PxHeaderPut16(p + 0x0C, h.fileBlocks);
  PxHeaderPut16(p + 0x0E, h.firstBlock);
  PxHeaderPut16(p + 0x10, h.lastBlock);
  PxHeaderPut16(p + 0x1E, h.indexRoot);
  p[0x20] = h.indexLevels;
  PxHeaderPut16(p + 0x21, uint16_t(h.fields.size()));
  PxHeaderPut16(p + 0x23, h.keyFields);
  PxHeaderPut32(p + 0x25, index ? h.encryption : 0xFF00FF00u);
  p[0x29] = h.sortOrder;
  p[0x39] = h.version;
  PxHeaderPut16(p + 0x3A, h.fileBlocks);
  PxHeaderPut16(p + 0x3E, 0x1F0F);
  PxHeaderPut32(p + 0x49, h.autoIncrement);
  PxHeaderPut16(p + 0x4D, h.firstFreeBlock);
  size_t at = 0x58;
  if (!index) {
    PxHeaderPut16(p + 0x58, uint16_t(0x100 | h.version));
    PxHeaderPut16(p + 0x5A, uint16_t(0x100 | h.version));
    PxHeaderPut32(p + 0x5C, h.encryption);
    PxHeaderPut16(p + 0x64, uint16_t(h.fields.size() + 1));
    PxHeaderPut16(p + 0x68, uint16_t(h.fields.size()));
    PxHeaderPut16(p + 0x6A, h.codePage);
    p[0x6C] = h.indexFlags;
    p[0x6D] = h.indexedFields;
    at = 0x78;
  }
  for (const PxField &f : h.fields) {
    p[at++] = f.type;
    p[at++] = f.size;
  }
  at += 4;  // the table name's pointer while in memory
  if (!index) at += 4 * h.fields.size();
  std::memcpy(p + at, h.tableName.data(), std::min(h.tableName.size(), h.TableNameLength() - 1));
  at += h.TableNameLength();
  if (index) return b;
  for (const PxField &f : h.fields) {
    std::memcpy(p + at, f.name.c_str(), f.name.size() + 1);
    at += f.name.size() + 1;
  }
  for (size_t i = 0; i < h.fields.size(); ++i, at += 2) PxHeaderPut16(p + at, uint16_t(i + 1));
  std::memcpy(p + at, h.sortOrderName.c_str(), h.sortOrderName.size() + 1);
  return b;
}
