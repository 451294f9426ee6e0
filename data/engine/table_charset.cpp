// A table's character set: the language driver as a locale and the
// conversion of texts through ANSI on both sides, so a table in a DOS code
// page reads and writes correctly from a Windows program. An open that asks
// for it warns of a table whose set is not the program's.
#include "data/engine/table_charset.h"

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

bool CTableCharset::Differs() const {
  if (!m_locale) return false;
  const LanguageDriverClass table = ClassOf(*m_locale), program = ClassOf(CurrentLocale());
  return table.platform != program.platform || table.codePage != program.codePage;
}

bool CTableCharset::IndexNamesInOem() const {
  return Differs() || ClassOf(CurrentLocale()).platform != kPlatformWindows;
}

uint32_t CTableCharset::WarningId() const {
  return m_locale ? LanguageDriverWarning(ClassOf(*m_locale), ClassOf(CurrentLocale())) : 0;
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
  if (!GetRuntimeSettings().languageDriverWarning || IsServerAgent() || InSendMessage()) return;
  if (const uint32_t id = m_charset.WarningId())
    ShowMessageBox(FormatMessageText(LoadResString(id), FileNamePart(m_tableName).c_str()));
}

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
