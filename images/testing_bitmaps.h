// Test-only: small BMP files of two colours, written byte by byte so that
// a test's picture does not depend on another writer.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

inline void PutBmpLittleEndian(std::string &out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 24-bit BMP: the left half `left`, the right half `right` (0xRRGGBB).
inline void WriteSplitBmp(const std::string &path, int width, int height, uint32_t left, uint32_t right) {
  const int rowBytes = (width * 3 + 3) & ~3;
  std::string file = "BM";
  PutBmpLittleEndian(file, 54 + rowBytes * height, 4);
  PutBmpLittleEndian(file, 0, 4);
  PutBmpLittleEndian(file, 54, 4);
  for (uint32_t value : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) PutBmpLittleEndian(file, value, 4);
  PutBmpLittleEndian(file, 1, 2);
  PutBmpLittleEndian(file, 24, 2);
  for (int i = 0; i < 6; ++i) PutBmpLittleEndian(file, 0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t colour = x < width / 2 ? left : right;
      for (int shift : {0, 8, 16}) file.push_back(static_cast<char>((colour >> shift) & 0xFF));
    }
    file.append(rowBytes - width * 3, '\0');
  }
  std::ofstream(path, std::ios::binary) << file;
}

