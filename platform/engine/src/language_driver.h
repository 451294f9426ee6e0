// The engine's language drivers: a catalogue of names (one per character
// set and order, the same names as the language-driver library's) and, per
// driver, tables built once from ICU: a weight for each of the 256 bytes
// (the driver's collation at tertiary strength, ties by byte value; binary
// drivers keep byte order), upper and lower case, which bytes are letters,
// and translations to the Windows ANSI set and back with the bytes that
// have no counterpart marked.
#pragma once

#include <cstdint>
#include <string>

struct LanguageDriverEntry {
  const char *name;
  uint16_t codePage;
  uint16_t platform;    // 1 DOS, 2 Windows
  uint8_t dbfLanguageId;  // byte 29 of a .dbf header
  const char *collationLocale;  // ICU locale, or null for byte order
};

// One translation: the byte each byte becomes, and whether it had no
// counterpart (a substitute was used: the unaccented letter, else "?").
struct Translation {
  uint8_t to[256];
  bool lost[256];
};

class LanguageDriver {
 public:
  // The driver of that name (any case), or null.
  static const LanguageDriver *Find(const std::string &name);

  const LanguageDriverEntry &Entry() const { return entry_; }
  uint8_t Weight(uint8_t b) const { return weight_[b]; }
  uint8_t Upper(uint8_t b) const { return upper_[b]; }
  uint8_t Lower(uint8_t b) const { return lower_[b]; }
  // Whether the byte is a letter of the set (accented ones too).
  bool IsLetter(uint8_t b) const { return letter_[b]; }
  // The text with every letter in upper case, by the set's own case.
  std::string UpperText(std::string text) const;
  const Translation &ToAnsi() const { return toAnsi_; }
  const Translation &FromAnsi() const { return fromAnsi_; }
  // Compares two texts of equal length by weight, then byte order.
  int Compare(const uint8_t *a, const uint8_t *b, size_t length) const;

 private:
  explicit LanguageDriver(const LanguageDriverEntry &entry);
  LanguageDriverEntry entry_;
  uint8_t weight_[256];
  uint8_t upper_[256];
  uint8_t lower_[256];
  bool letter_[256];
  Translation toAnsi_;
  Translation fromAnsi_;
};

// Translates length bytes; returns how many had no counterpart.
size_t Translate(const Translation &t, uint8_t *destination, const uint8_t *source, size_t length);
