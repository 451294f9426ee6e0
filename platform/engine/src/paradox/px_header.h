// The header shared by the kinds of Paradox files this driver keeps: the
// table (.DB, keyed or heap), its primary index (.PX) and its maintained
// secondary indexes (.Xnn/.XGn, each a keyed table of index entries, with
// the tree over them in .Ynn/.YGn). Parsing
// bounds every count, size and offset against the bytes and the file's
// size, so a damaged header ends in kEngNotATableOfDriver before anything
// reads a block; encoding writes the level-7 form we create.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Field type codes as the files store them.
enum PxType : uint8_t {
  kPxAlpha = 0x01,
  kPxDate = 0x02,
  kPxShort = 0x03,
  kPxLong = 0x04,
  kPxCurrency = 0x05,
  kPxNumber = 0x06,
  kPxLogical = 0x09,
  kPxMemo = 0x0C,
  kPxBlob = 0x0D,
  kPxFormattedMemo = 0x0E,
  kPxOle = 0x0F,
  kPxGraphic = 0x10,
  kPxTime = 0x14,
  kPxTimestamp = 0x15,
  kPxAutoIncrement = 0x16,
  kPxBcd = 0x17,
  kPxBytes = 0x18,
};

// File types (header byte 4). Types 3 and 6 (secondary indexes that are
// not maintained) are never opened.
enum PxFileType : uint8_t {
  kPxKeyedTable = 0,
  kPxPrimaryIndex = 1,
  kPxHeapTable = 2,
  kPxSecondaryTree = 4,      // .Ynn
  kPxSecondaryEntries = 5,   // .Xnn, one field
  kPxCompositeTree = 7,      // .YGn
  kPxCompositeEntries = 8,   // .XGn, several fields or a name of its own
};

struct PxField {
  std::string name;
  uint8_t type = kPxAlpha;
  uint8_t size = 0;     // as the header stores it (BCD: digits after the point)
  uint16_t offset = 0;  // in the record
  uint16_t length = 0;  // bytes in the record

  bool IsBlob() const { return type >= kPxMemo && type <= kPxGraphic; }
  // The leader bytes of a BLOB field (the value's first bytes kept in the record).
  uint16_t Leader() const { return uint16_t(length - 10); }
};

// How a maintained secondary index orders its entries; entry files keep
// these at 0x6C of their data header, with the count of indexed fields
// (the leading key fields these apply to) at 0x6D.
enum PxIndexFlag : uint8_t {
  kPxIndexUnique = 0x01,
  kPxIndexCaseInsensitive = 0x02,
  kPxIndexDescending = 0x04,
};

struct PxHeader {
  uint16_t recordSize = 0;
  uint16_t headerSize = 0x800;
  uint8_t fileType = kPxHeapTable;
  uint8_t blockSizeCode = 4;  // block size in KB
  uint32_t recordCount = 0;
  uint16_t usedBlocks = 0;
  uint16_t fileBlocks = 0;
  uint16_t firstBlock = 0;
  uint16_t lastBlock = 0;
  uint16_t indexRoot = 0;    // .PX: root block
  uint8_t indexLevels = 0;   // .PX: levels below and with the root
  uint16_t keyFields = 0;    // .DB: the leading fields forming the primary key
  uint8_t sortOrder = 0;     // 0 ascii, 0xB7 international
  uint8_t version = 0x0C;    // file version byte (3...0x0C)
  uint32_t encryption = 0;   // nonzero: a protected table
  uint32_t autoIncrement = 0;
  uint16_t firstFreeBlock = 0;
  uint16_t codePage = 437;
  uint8_t indexFlags = 0;      // entry files: PxIndexFlag bits
  uint8_t indexedFields = 0;   // entry files: the leading key fields the flags apply to
  std::string tableName;
  size_t tableNameOffset = 0;  // where the name sits in a parsed table's header (0: trees)
  size_t TableNameLength() const { return version >= 0x0C ? 261 : 79; }
  std::string sortOrderName = "ascii";
  std::vector<PxField> fields;

  size_t BlockSize() const { return size_t(blockSizeCode) * 1024; }
  bool Keyed() const {
    return fileType == kPxKeyedTable || fileType == kPxSecondaryEntries || fileType == kPxCompositeEntries;
  }
  // A tree of first keys over a keyed file's blocks (.PX, .Ynn, .YGn).
  bool IsTree() const {
    return fileType == kPxPrimaryIndex || fileType == kPxSecondaryTree || fileType == kPxCompositeTree;
  }
  // The file type of the tree over this keyed file's blocks.
  uint8_t TreeType() const { return fileType == kPxKeyedTable ? uint8_t(kPxPrimaryIndex) : uint8_t(fileType - 1); }
  // The table level the version byte stands for: 3, 4, 5 or 7.
  int Level() const;
  // Whether the file carries the data header at 0x58-0x77 (level 4 and up, tables only).
  bool HasDataHeader() const { return version >= 5 && !IsTree(); }
  uint64_t BlockOffset(uint16_t block) const { return headerSize + uint64_t(block - 1) * BlockSize(); }
  uint16_t RecordsPerBlock() const { return uint16_t((BlockSize() - 6) / recordSize); }
  // Bytes of the primary key at the start of each record.
  uint16_t KeyLength() const;
};

// Parses a header from the file's first bytes (available of them) with the
// file's full size; kEngNotATableOfDriver when anything is out of bounds.
PxHeader ParsePxHeader(const uint8_t *bytes, size_t available, uint64_t fileSize);
// The header block of a level-7 file (headerSize bytes). Field offsets and
// lengths, the record size and the header size are set from the fields.
std::vector<uint8_t> EncodePxHeader(PxHeader &h);
// Fills in offsets, lengths and the record size of h's fields; kEngBadField
// for a field the format cannot hold.
void LayOutFields(PxHeader &h);
// A file of the table's family beside it: "X.DB" with "MB" gives "X.MB",
// in the case of the table's extension.
std::string PxSiblingPath(const std::string &tablePath, const std::string &upperExtension);
