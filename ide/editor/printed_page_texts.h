// For tests of printed editor pages: the texts a page's recorded EMF draws,
// with their places, so a test can read the title, the lines and the footer.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace editor {

struct PrintedText {
  int x, y;
  std::string text;
};

// The text records (EMR_EXTTEXTOUTA, 83) of a page's EMF, in drawing order.
inline std::vector<PrintedText> TextsOfPage(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  };
  std::vector<PrintedText> texts;
  for (size_t at = 0; at + 8 <= bytes.size();) {
    const uint32_t type = u32(at), size = u32(at + 4);
    if (size < 8 || at + size > bytes.size()) break;
    if (type == 83) {
      const uint32_t count = u32(at + 44), offset = u32(at + 48);
      texts.push_back({static_cast<int>(u32(at + 36)), static_cast<int>(u32(at + 40)),
                       std::string(reinterpret_cast<const char *>(&bytes[at + offset]), count)});
    }
    at += size;
  }
  return texts;
}

}  // namespace editor
