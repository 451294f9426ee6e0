// Reading and building .dbf headers. Nothing here trusts a length in the
// file: the header length, the field count, the record length and the
// record count must all fit the file's real size before a table opens.
#include "platform/engine/src/koral/dbf_header.h"

#include <cctype>
#include <cstring>

#include "platform/engine/src/engine_error.h"

namespace {

uint16_t U16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

[[noreturn]] void Bad(const std::string &why) { Fail(kEngNotATableOfDriver, "Not a Koral table: " + why + "."); }

// Version bytes this engine writes, and those of other writers it reads only.
bool Writable(uint8_t v) { return v == 0x03 || v == 0x83 || v == 0x8B; }
bool ReadOnlyVersion(uint8_t v) { return v == 0x04 || v == 0x8C || v == 0x8E || v == 0xCB || v == 0xF5; }

int LevelOf(const DbfHeader &h) {
  if (h.version == 0x83) return 3;
  bool binary = false;
  for (const DbfField &f : h.fields) binary |= f.letter == 'B' || f.letter == 'G';
  if (binary) return 5;
  if (h.version == 0x8B) return 4;
  if (h.version == 0x03) return h.languageId ? 5 : 3;
  return 7;  // the read-only versions of later writers
}

// Whether a field's letter and sizes are ones we read and write.
bool ValidField(const DbfField &f) {
  switch (f.letter) {
    case 'C': return f.length >= 1 && f.decimals == 0;
    case 'N':
    case 'F': return f.length >= 1 && f.length <= 20 && (f.decimals == 0 || f.decimals + 2 <= f.length);
    case 'L': return f.length == 1;
    case 'D': return f.length == 8;
    case 'M':
    case 'B':
    case 'G': return f.length == 10;
  }
  return false;
}

}  // namespace

bool ValidFieldName(const std::string &name) {
  if (name.empty() || name.size() > 10 || !std::isalpha(uint8_t(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(uint8_t(c)) && c != '_') return false;
  return true;
}

uint16_t DbfField::PhysicalType() const {
  switch (letter) {
    case 'N': return kKoralNumeric;
    case 'F': return kKoralFloat;
    case 'L': return kKoralLogical;
    case 'D': return kKoralDate;
    case 'M': return kKoralMemo;
    case 'B': return kKoralBinary;
    case 'G': return kKoralOle;
  }
  return name == DbfHeader::kLockFieldName ? kKoralLockInfo : kKoralCharacter;
}

bool DbfHeader::HasBlobs() const {
  for (const DbfField &f : fields)
    if (f.IsBlob()) return true;
  return false;
}

int DbfHeader::FieldNamed(const std::string &name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (strcasecmp(fields[i].name.c_str(), name.c_str()) == 0) return int(i);
  return -1;
}

uint16_t DbfHeaderLength(const uint8_t *fixed32) { return U16(fixed32 + 8); }

DbfHeader ParseDbfHeader(const uint8_t *bytes, size_t available, uint64_t fileSize) {
  if (fileSize < DbfHeader::kFixedSize || available < DbfHeader::kFixedSize) Bad("the file is shorter than a header");
  DbfHeader h;
  h.version = bytes[0];
  if (!Writable(h.version) && !ReadOnlyVersion(h.version)) Bad("unknown version byte");
  h.readOnly = !Writable(h.version);
  h.year = bytes[1], h.month = bytes[2], h.day = bytes[3];
  h.recordCount = U32(bytes + 4);
  h.headerLength = U16(bytes + 8);
  h.recordLength = U16(bytes + 10);
  h.productionIndex = bytes[28];
  h.languageId = bytes[29];
  if (h.headerLength < DbfHeader::kFixedSize + 1) Bad("the header length is too small");
  if (h.headerLength > fileSize || h.headerLength > available) Bad("the header runs past the end of the file");
  if (h.recordLength < 1) Bad("the record length is 0");

  size_t at = DbfHeader::kFixedSize;
  uint32_t offset = 1;
  for (;;) {
    if (at >= h.headerLength) Bad("the field list has no end mark");
    if (bytes[at] == DbfHeader::kTerminator) break;
    if (at + DbfHeader::kDescriptorSize > h.headerLength) Bad("a field descriptor runs past the header");
    const uint8_t *d = bytes + at;
    DbfField f;
    f.name.assign(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), 11));
    f.letter = char(d[11]);
    f.length = d[16];
    f.decimals = d[17];
    if (f.name.empty() || !ValidField(f)) Bad("field " + std::to_string(h.fields.size() + 1) + " is not valid");
    f.offset = uint16_t(offset);
    offset += f.length;
    if (offset > h.recordLength) Bad("the fields are longer than the record length");
    h.fields.push_back(f);
    at += DbfHeader::kDescriptorSize;
  }
  if (h.fields.empty()) Bad("the table has no fields");
  uint64_t data = fileSize - h.headerLength;
  if (uint64_t(h.recordCount) * h.recordLength > data) Bad("the record count runs past the end of the file");
  h.level = LevelOf(h);
  return h;
}

void LayOutFields(DbfHeader &h) {
  if (h.fields.empty() || h.fields.size() > 255) Fail(kEngBadField, "A Koral table has 1 to 255 fields.");
  uint32_t offset = 1;
  for (size_t i = 0; i < h.fields.size(); ++i) {
    DbfField &f = h.fields[i];
    bool lock = f.name == DbfHeader::kLockFieldName;
    bool levelOk = h.level >= 5 || (f.letter != 'B' && f.letter != 'G');
    bool fits = lock ? f.letter == 'C' && f.length >= 8 && f.length <= 24 : ValidFieldName(f.name) && ValidField(f);
    if (!fits || !levelOk || (f.letter == 'C' && f.length > 254) || h.FieldNamed(f.name) != int(i))
      FailWith(kEngBadField, kContextField, f.name, "Field " + f.name + " cannot be created in this table.");
    f.offset = uint16_t(offset);
    offset += f.length;
  }
  if (offset > 0xFFFF) Fail(kEngBadField, "The record is too long.");
  h.recordLength = uint16_t(offset);
  h.headerLength = uint16_t(DbfHeader::kFixedSize + DbfHeader::kDescriptorSize * h.fields.size() + 1);
  bool memo = h.HasBlobs();
  h.version = memo ? (h.level == 3 ? 0x83 : 0x8B) : 0x03;
}

std::vector<uint8_t> BuildDbfHeader(const DbfHeader &h) {
  std::vector<uint8_t> out(h.headerLength, 0);
  out[0] = h.version;
  out[1] = h.year, out[2] = h.month, out[3] = h.day;
  Put32(&out[4], h.recordCount);
  Put16(&out[8], h.headerLength);
  Put16(&out[10], h.recordLength);
  out[28] = h.productionIndex;
  out[29] = h.languageId;
  size_t at = DbfHeader::kFixedSize;
  for (const DbfField &f : h.fields) {
    std::memcpy(&out[at], f.name.data(), f.name.size());
    out[at + 11] = uint8_t(f.letter);
    out[at + 16] = f.length;
    out[at + 17] = f.decimals;
    at += DbfHeader::kDescriptorSize;
  }
  out[at] = DbfHeader::kTerminator;
  return out;
}
