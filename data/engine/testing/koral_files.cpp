// The stored form of a small level-3 table.
#include "data/engine/testing/koral_files.h"

#include <cstring>

// Lays the table out in file order: a 32-byte header, a 32-byte descriptor per field, the 0x0D
// terminator, the records and the 0x1A end mark.
std::string KoralTableBytes(const std::vector<KoralFieldSpec> &fields,
                            const std::vector<std::vector<std::string>> &records, uint8_t version) {
  // Starts at 1 for the deletion mark stored before the fields: widths 10 and 8 give 19.
  uint16_t recordLength = 1;
  for (const KoralFieldSpec &field : fields) recordLength = static_cast<uint16_t>(recordLength + field.width);
  // Two fields give 32 + 64 + 1 = 97, where the first record starts.
  const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * fields.size() + 1);
  const uint32_t count = static_cast<uint32_t>(records.size());
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(version);
  bytes[1] = 126;  // 2026-12-14
  bytes[2] = 12;
  bytes[3] = 14;
  std::memcpy(&bytes[4], &count, 4);
  std::memcpy(&bytes[8], &headerLength, 2);
  std::memcpy(&bytes[10], &recordLength, 2);
  for (const KoralFieldSpec &field : fields) {
    std::string descriptor(32, '\0');
    std::memcpy(&descriptor[0], field.name, std::strlen(field.name));
    descriptor[11] = field.type;
    descriptor[16] = static_cast<char>(field.width);
    descriptor[17] = static_cast<char>(field.decimals);
    bytes += descriptor;
  }
  bytes += '\x0D';
  for (const auto &record : records) {
    bytes += ' ';
    for (size_t n = 0; n < fields.size(); ++n) {
      // A missing value becomes blanks and a longer one is cut, so the records keep the header's
      // length.
      std::string value = n < record.size() ? record[n] : std::string();
      value.resize(fields[n].width, ' ');
      bytes += value;
    }
  }
  bytes += '\x1A';
  return bytes;
}
