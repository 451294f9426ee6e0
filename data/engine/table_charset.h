// A table's character set: the language driver its cursor names, opened as
// a locale, and the conversion of field texts between it and the program's
// set. The table driver of a work area and the rowset of a query each keep
// one, so both read and write a table's texts the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/locale.h"

// A language driver as an open compares it with the program's: its id, its
// platform (DOS or Windows set) and its code page.
struct LanguageDriverClass {
  uint16_t id;
  uint16_t platform;
  uint16_t codePage;
};
constexpr uint32_t kIdLanguageDriverDiffers = 20618;
constexpr uint32_t kIdLanguageDriverOtherPlatform = 20507;
// The message an open with the language warning shows for a table of
// `table` in a program of `program`: kIdLanguageDriverDiffers when the
// drivers and their code pages differ, kIdLanguageDriverOtherPlatform when
// the code pages agree but exactly one of the two is a DOS set, 0 for none.
uint32_t LanguageDriverWarning(const LanguageDriverClass &table, const LanguageDriverClass &program);

class CTableCharset {
 public:
  // Opens the named language driver; an empty name leaves the table's texts
  // in the program's set. 0, or the engine's result.
  uint16_t Open(const std::string &languageDriver);
  void Close();
  // Texts are converted while `on` (the run-time conversion setting) and
  // the two sets differ.
  void SetConversion(bool on) { m_convert = on && Differs(); }
  bool Converting() const { return m_convert; }
  // Two sets differ when their code-page classes do: the language drivers
  // of one code page differ in collation only.
  bool Differs() const;
  // Whether the engine keeps the table's index file names in the OEM set:
  // when the table's set is not the program's, or the program's is a DOS
  // set; else they stay in the program's ANSI set.
  bool IndexNamesInOem() const;
  // The message an open with the language warning shows for this table (see
  // LanguageDriverWarning), 0 for none or without a language driver.
  uint32_t WarningId() const;
  // The language driver as a locale; null when there is none.
  CLocale *Locale() const { return m_locale.get(); }
  // The language driver's name, "" without one.
  const char *Name() const;
  // Converts length bytes when converting, or, with `whenDifferent`,
  // whenever the two sets differ; else copies them. Source and target may
  // be the same buffer.
  void ToProgram(const char *source, char *target, int32_t length, bool whenDifferent) const;
  void ToTable(const char *source, char *target, int32_t length, bool whenDifferent) const;

 private:
  std::unique_ptr<CLocale> m_locale;
  bool m_convert = false;
};
