// A table's character set: the language driver as a locale and the
// conversion of texts through ANSI on both sides, so a table in a DOS code
// page reads and writes correctly from a Windows program.
#include "data/engine/table_charset.h"

#include <cstdlib>
#include <cstring>

namespace {

// The code page class of a locale: its platform (DOS or Windows) and code
// page; a locale without a descriptor holds ANSI text.
struct CodePageClass {
  uint16_t platform;
  uint16_t codePage;
  bool operator==(const CodePageClass &) const = default;
};

CodePageClass ClassOf(const CLocale &locale) {
  if (const LocaleDescriptor *d = locale.Descriptor()) return {d->platform, d->codePage};
  return {kPlatformWindows, static_cast<uint16_t>(std::atoi(AnsiCharacterSetName() + 3))};
}

void CopyBytes(const char *source, char *target, int32_t length) {
  if (length > 0 && source != target) std::memmove(target, source, static_cast<size_t>(length));
}

}  // namespace

uint16_t CTableCharset::Open(const std::string &languageDriver) {
  Close();
  if (languageDriver.empty()) return 0;
  auto locale = std::make_unique<CLocale>();
  if (const int result = locale->OpenDriver(languageDriver.c_str())) return static_cast<uint16_t>(result);
  m_locale = std::move(locale);
  return 0;
}

void CTableCharset::Close() {
  m_locale.reset();
  m_convert = false;
}

bool CTableCharset::Differs() const { return m_locale && !(ClassOf(*m_locale) == ClassOf(CurrentLocale())); }

const char *CTableCharset::Name() const {
  const LocaleDescriptor *d = m_locale ? m_locale->Descriptor() : nullptr;
  return d ? d->name : "";
}

void CTableCharset::ToProgram(const char *source, char *target, int32_t length, bool whenDifferent) const {
  if (!(m_convert || (whenDifferent && Differs()))) return CopyBytes(source, target, length);
  if (length <= 0) return;
  m_locale->NativeToAnsi(target, source, length);
  CurrentLocale().AnsiToNative(target, target, length);
}

void CTableCharset::ToTable(const char *source, char *target, int32_t length, bool whenDifferent) const {
  if (!(m_convert || (whenDifferent && Differs()))) return CopyBytes(source, target, length);
  if (length <= 0) return;
  CurrentLocale().NativeToAnsi(target, source, length);
  m_locale->AnsiToNative(target, target, length);
}
