// Single-byte code pages as tables: each byte's Unicode character and the
// reverse, built once from ICU's converter of that code page (code page 1252
// from the kernel layer's table). The language drivers and the Windows
// ANSI/OEM functions convert and classify through them, so both agree on
// every character.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CodePage {
 public:
  static constexpr char16_t kUndefined = 0xFFFF;

  // The code page for a character-set name: "WINnnnn" (Windows code page
  // nnnn) or "DOSnnn" (DOS code page nnn), any case; null when ICU has no
  // single-byte converter for it. Pages live until the process ends.
  static const CodePage *Find(const std::string &name);

  const std::string &Name() const { return name_; }
  char16_t ToUnicode(uint8_t byte) const { return toUnicode_[byte]; }
  // The byte of a character, or -1 when the page lacks it.
  int FromUnicode(char16_t c) const;
  // As FromUnicode, but a character the page lacks becomes its unaccented
  // letter when the page has that (lost is then set), else substitute.
  uint8_t FromUnicodeLatin(char16_t c, uint8_t substitute, bool &lost) const;

 private:
  void Define(uint8_t byte, char16_t c);
  static std::unique_ptr<CodePage> FromIcuConverter(const std::string &icuName);

  // The reverse table in rows of 256 characters by their high byte, -1 where
  // the page lacks the character; a row with none of the page's characters
  // is never made, so a page costs a few rows, not a table of every character.
  using ReverseRow = std::array<int16_t, 256>;

  std::string name_;
  char16_t toUnicode_[256];
  std::unique_ptr<ReverseRow> fromUnicode_[256];
};
