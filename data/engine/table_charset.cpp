// A table's character set: the language driver its cursor names, opened as
// a locale when the table opens, and the conversion of field texts between
// it and the program's set. Texts go through ANSI on both sides, so a table
// in a DOS code page reads and writes correctly from a Windows program.
#include <cstdlib>
#include <cstring>

#include "data/engine/table_driver.h"
#include "foundation/runtime_settings.h"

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

uint16_t CMerlaDriver::OpenTableLocale() {
  m_tableLocale.reset();
  m_convertChars = false;
  const char *name = m_properties.languageDriver;
  // Only Koral and Paradox cursors hand texts over as stored: the engine
  // gives text tables' and servers' texts in the program's set already.
  if ((!m_koral && m_tableKind != kParadoxTableType) || strnlen(name, sizeof m_properties.languageDriver) == 0)
    return 0;
  auto locale = std::make_unique<CLocale>();
  const std::string driver(name, strnlen(name, sizeof m_properties.languageDriver));
  if (const int result = locale->OpenDriver(driver.c_str())) return static_cast<uint16_t>(result);
  m_tableLocale = std::move(locale);
  return 0;
}

// Two sets are the same when their code page classes agree: the language
// drivers of one code page differ in collation only.
bool CMerlaDriver::TableCharsetDiffers() const {
  return m_tableLocale && !(ClassOf(*m_tableLocale) == ClassOf(CurrentLocale()));
}

void CMerlaDriver::SetCharsetConversion(bool on) {
  if (m_closed) return;
  m_convertChars = on && TableCharsetDiffers();
}

const char *CMerlaDriver::GetLocaleInfo() const {
  const LocaleDescriptor *d = m_tableLocale ? m_tableLocale->Descriptor() : nullptr;
  return d ? d->name : "";
}

void CMerlaDriver::ConvertTextToProgram(const char *source, char *target, int32_t length, bool whenDifferent) {
  if (!(m_convertChars || (whenDifferent && TableCharsetDiffers()))) return CopyBytes(source, target, length);
  if (length <= 0) return;
  m_tableLocale->NativeToAnsi(target, source, length);
  CurrentLocale().AnsiToNative(target, target, length);
}

void CMerlaDriver::ConvertTextToTable(const char *source, char *target, int32_t length, bool whenDifferent) {
  if (!(m_convertChars || (whenDifferent && TableCharsetDiffers()))) return CopyBytes(source, target, length);
  if (length <= 0) return;
  CurrentLocale().NativeToAnsi(target, source, length);
  m_tableLocale->AnsiToNative(target, target, length);
}

void CMerlaDriver::ToTableChars(const char *source, char *destination, int32_t count) {
  ConvertTextToTable(source, destination, count, false);
}

void CMerlaDriver::FromTableChars(const char *source, char *destination, int32_t count) {
  ConvertTextToProgram(source, destination, count, false);
}
