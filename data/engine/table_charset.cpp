// A table's character set: the language driver its cursor names, opened as
// a locale when the table opens, and the conversion of field texts between
// it and the program's set. Texts go through ANSI on both sides, so a table
// in a DOS code page reads and writes correctly from a Windows program. An
// open that asks for it warns of a table whose set is not the program's.
#include <cstdlib>
#include <cstring>

#include "data/engine/table_driver.h"
#include "foundation/message_format.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// A locale as an open compares it; one without a descriptor holds ANSI
// text (the system locale, id 0).
LanguageDriverClass ClassOf(const CLocale &locale) {
  if (const LocaleDescriptor *d = locale.Descriptor()) return {d->id, d->platform, d->codePage};
  return {0, kPlatformWindows, static_cast<uint16_t>(std::atoi(AnsiCharacterSetName() + 3))};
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
  if (!m_tableLocale) return false;
  const LanguageDriverClass table = ClassOf(*m_tableLocale), program = ClassOf(CurrentLocale());
  return table.platform != program.platform || table.codePage != program.codePage;
}

// The program's own texts are in the Windows set.
uint32_t LanguageDriverWarning(const LanguageDriverClass &table, const LanguageDriverClass &program) {
  if (table.id != program.id && table.codePage != program.codePage) return kIdLanguageDriverDiffers;
  if (table.codePage == program.codePage &&
      (table.platform != kPlatformWindows) != (program.platform != kPlatformWindows))
    return kIdLanguageDriverOtherPlatform;
  return 0;
}

void CMerlaDriver::WarnOfLanguageDriver() {
  if (!m_tableLocale || !GetRuntimeSettings().languageDriverWarning || IsServerAgent() || InSendMessage()) return;
  if (const uint32_t id = LanguageDriverWarning(ClassOf(*m_tableLocale), ClassOf(CurrentLocale())))
    ShowMessageBox(FormatMessageText(LoadResString(id), FileNamePart(m_tableName).c_str()));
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
