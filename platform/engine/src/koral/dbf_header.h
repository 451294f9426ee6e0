// The .dbf header and field descriptors: parsed from the file's first bytes
// with every length checked against the file's real size, and built again
// for a new table. Level 3 tables carry III-style memo files, levels 4 and 5
// IV-style ones; level 5 adds binary and OLE fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Physical field types of Koral tables as the engine reports them.
enum KoralFieldType : uint16_t {
  kKoralCharacter = 513,
  kKoralNumeric = 514,
  kKoralMemo = 515,
  kKoralLogical = 516,
  kKoralDate = 517,
  kKoralFloat = 518,
  kKoralLockInfo = 519,
  kKoralOle = 520,
  kKoralBinary = 521,
};

struct DbfField {
  std::string name;  // up to 10 characters
  char letter = 'C';
  uint8_t length = 0;
  uint8_t decimals = 0;
  uint16_t offset = 0;  // in the record, after the deletion byte

  uint16_t PhysicalType() const;
  bool IsBlob() const { return letter == 'M' || letter == 'B' || letter == 'G'; }
};

struct DbfHeader {
  static constexpr size_t kFixedSize = 32;
  static constexpr size_t kDescriptorSize = 32;
  static constexpr uint8_t kTerminator = 0x0D;
  static constexpr uint8_t kEndOfData = 0x1A;
  static constexpr const char *kLockFieldName = "_KORALLOCK";

  uint8_t version = 0x03;
  int level = 5;
  bool readOnly = false;  // a version byte we read but never write
  uint8_t year = 0, month = 1, day = 1;  // last update, year since 1900
  uint32_t recordCount = 0;
  uint16_t headerLength = 0;
  uint16_t recordLength = 0;
  uint8_t productionIndex = 0;
  uint8_t languageId = 0;
  std::vector<DbfField> fields;

  bool HasBlobs() const;
  // The field of that name (any case), or -1.
  int FieldNamed(const std::string &name) const;
};

// A field or tag name: 1 to 10 characters, a letter first, then letters,
// digits and "_" (the lock field's name is the one exception, checked apart).
bool ValidFieldName(const std::string &name);

// The header length to read first: a fixed part, then the length it gives.
uint16_t DbfHeaderLength(const uint8_t *fixed32);
// Parses a header of which `available` bytes were read from a file of
// fileSize bytes. A truncated, oversized or inconsistent header throws
// kEngNotATableOfDriver with the reason; a version byte of another writer
// that we cannot read either is refused the same way.
DbfHeader ParseDbfHeader(const uint8_t *bytes, size_t available, uint64_t fileSize);
// Checks a new table's fields (kEngBadField with the field as context) and
// fills the offsets, the record length and the header length.
void LayOutFields(DbfHeader &header);
// The header bytes of the layout, the terminator included.
std::vector<uint8_t> BuildDbfHeader(const DbfHeader &header);
