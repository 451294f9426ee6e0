// The walk from an ELF file's section headers to its dynamic symbol table,
// to the symbol of the resource image, to the file offset of the segment
// that holds it. Files are read as untrusted data: each table is bounded by
// the file's size before it is read, and arithmetic is done in 64 bits
// against those bounds.
#include "platform/win32/kernel/elf_resource_image.h"

#include <cstring>

#include "platform/win32/kernel/resource_image.h"

namespace {

constexpr unsigned char kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr unsigned char kElfClass64 = 2, kElfLittleEndian = 1;
constexpr uint32_t kSectionDynamicSymbols = 11;
constexpr uint32_t kSegmentLoad = 1;
// Offsets in the ELF64 header, a section header (64 bytes), a program
// header (56 bytes) and a symbol (24 bytes).
constexpr size_t kHeaderSize = 64, kSectionHeaderSize = 64, kProgramHeaderSize = 56, kSymbolSize = 24;

class Bytes {
 public:
  Bytes(const unsigned char *data, size_t size) : m_data(data), m_size(size) {}
  // Whether `count` bytes from `offset` lie inside the file.
  bool Holds(uint64_t offset, uint64_t count) const { return offset <= m_size && count <= m_size - offset; }
  template <typename T>
  T Read(uint64_t offset) const {
    T value{};
    if (Holds(offset, sizeof value)) std::memcpy(&value, m_data + offset, sizeof value);
    return value;
  }
  const unsigned char *At(uint64_t offset) const { return m_data + offset; }
  size_t Size() const { return m_size; }

 private:
  const unsigned char *m_data;
  size_t m_size;
};

// The file offset of a virtual address inside a loaded segment's file part,
// or -1.
int64_t FileOffsetOf(const Bytes &file, uint64_t address, uint64_t length) {
  const uint64_t table = file.Read<uint64_t>(32);
  const uint16_t entrySize = file.Read<uint16_t>(54), count = file.Read<uint16_t>(56);
  if (entrySize != kProgramHeaderSize || !file.Holds(table, uint64_t(count) * entrySize)) return -1;
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t at = table + uint64_t(i) * entrySize;
    if (file.Read<uint32_t>(at) != kSegmentLoad) continue;
    const uint64_t offset = file.Read<uint64_t>(at + 8), start = file.Read<uint64_t>(at + 16),
                   fileSize = file.Read<uint64_t>(at + 32);
    if (address < start || address - start > fileSize || length > fileSize - (address - start)) continue;
    const uint64_t position = offset + (address - start);
    if (position < offset || !file.Holds(position, length)) return -1;
    return static_cast<int64_t>(position);
  }
  return -1;
}

}  // namespace

int64_t FindElfResourceImage(const unsigned char *data, size_t size) {
  const Bytes file(data, size);
  if (!file.Holds(0, kHeaderSize) || std::memcmp(data, kElfMagic, sizeof kElfMagic) != 0 ||
      data[4] != kElfClass64 || data[5] != kElfLittleEndian)
    return -1;
  const uint64_t sections = file.Read<uint64_t>(40);
  const uint16_t entrySize = file.Read<uint16_t>(58), count = file.Read<uint16_t>(60);
  if (entrySize != kSectionHeaderSize || !file.Holds(sections, uint64_t(count) * entrySize)) return -1;
  const size_t nameLength = std::strlen(RESOURCE_IMAGE_SYMBOL);
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t header = sections + uint64_t(i) * entrySize;
    if (file.Read<uint32_t>(header + 4) != kSectionDynamicSymbols) continue;
    const uint64_t symbols = file.Read<uint64_t>(header + 24), symbolsSize = file.Read<uint64_t>(header + 32);
    const uint32_t link = file.Read<uint32_t>(header + 40);
    if (link >= count || !file.Holds(symbols, symbolsSize)) return -1;
    const uint64_t strings = file.Read<uint64_t>(sections + uint64_t(link) * entrySize + 24);
    const uint64_t stringsSize = file.Read<uint64_t>(sections + uint64_t(link) * entrySize + 32);
    if (!file.Holds(strings, stringsSize)) return -1;
    for (uint64_t at = symbols; at + kSymbolSize <= symbols + symbolsSize; at += kSymbolSize) {
      const uint32_t name = file.Read<uint32_t>(at);
      if (name >= stringsSize || nameLength + 1 > stringsSize - name ||
          std::memcmp(file.At(strings + name), RESOURCE_IMAGE_SYMBOL, nameLength + 1) != 0)
        continue;
      const int64_t image = FileOffsetOf(file, file.Read<uint64_t>(at + 8), sizeof(ResourceImageHeader));
      if (image < 0) return -1;
      const auto header = file.Read<ResourceImageHeader>(static_cast<uint64_t>(image));
      if (std::memcmp(header.magic, RESOURCE_IMAGE_MAGIC, sizeof header.magic) != 0 ||
          FileOffsetOf(file, file.Read<uint64_t>(at + 8), header.imageSize) != image)
        return -1;
      return image;
    }
  }
  return -1;
}
