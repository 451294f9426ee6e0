// The text records of a page the window layer's record printer wrote: each
// string with its reference point, in drawing order; and the fonts the page
// made, in the order it made them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct RecordedText {
  std::string text;
  int32_t x, y;
};

// Walks the metafile record by record: each starts with its type and its size, four bytes apiece,
// and the size leads to the next. A broken size ends the walk with the texts found so far.
inline std::vector<RecordedText> TextsOfPage(const std::string &emf) {
  constexpr uint32_t kExtTextOutA = 83;
  std::vector<RecordedText> texts;
  for (size_t at = 0; at + 8 <= emf.size();) {
    uint32_t type, size;
    std::memcpy(&type, emf.data() + at, 4);
    std::memcpy(&size, emf.data() + at + 4, 4);
    // A size below 8 cannot cover the record's own header, and a size of 0 would keep the loop on
    // the same record for ever.
    if (size < 8 || at + size > emf.size()) break;
    if (type == kExtTextOutA) {
      int32_t x, y;
      uint32_t count, offset;
      std::memcpy(&x, emf.data() + at + 36, 4);
      std::memcpy(&y, emf.data() + at + 40, 4);
      std::memcpy(&count, emf.data() + at + 44, 4);
      std::memcpy(&offset, emf.data() + at + 48, 4);
      // The offset counts from the start of the record, and count is in bytes, since this record
      // type holds one-byte characters.
      texts.push_back({emf.substr(at + offset, count), x, y});
    }
    at += size;
  }
  return texts;
}

struct RecordedFont {
  std::string face;
  int32_t height, width, weight;
  uint8_t italic, strikeOut, charSet, pitchAndFamily;
};

inline std::vector<RecordedFont> FontsOfPage(const std::string &emf) {
  constexpr uint32_t kExtCreateFontIndirectW = 82;
  std::vector<RecordedFont> fonts;
  for (size_t at = 0; at + 8 <= emf.size();) {
    uint32_t type, size;
    std::memcpy(&type, emf.data() + at, 4);
    std::memcpy(&size, emf.data() + at + 4, 4);
    if (size < 8 || at + size > emf.size()) break;
    // 104 is the 8-byte header, the 4-byte handle and the 92 bytes of a LOGFONTW.
    if (type == kExtCreateFontIndirectW && size >= 104) {
      const char *log = emf.data() + at + 12;  // the LOGFONTW after the handle slot
      RecordedFont font{};
      std::memcpy(&font.height, log, 4);
      std::memcpy(&font.width, log + 4, 4);
      std::memcpy(&font.weight, log + 16, 4);
      font.italic = static_cast<uint8_t>(log[20]);
      font.strikeOut = static_cast<uint8_t>(log[22]);
      font.charSet = static_cast<uint8_t>(log[23]);
      font.pitchAndFamily = static_cast<uint8_t>(log[27]);
      // The face is at most 32 two-byte units, from byte 28 up to 92, and ends early at a zero
      // unit. The low byte of each is kept, which is enough for ASCII names.
      for (size_t i = 28; i + 1 < 92 && (log[i] || log[i + 1]); i += 2) font.face += log[i];
      fonts.push_back(font);
    }
    at += size;
  }
  return fonts;
}
