// Language-driver operations. Descriptors are engine-owned, one per driver,
// counted by their opens; each holds a locale of the language-driver library
// (ZLW32.DLL, the same library the system loads), so the system can read the
// descriptor and call that library with its handle.
#include <cstring>
#include <map>
#include <memory>

#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/language_driver.h"
#include "platform/langdrv/zlw32.h"

namespace {

constexpr size_t kNameRoom = 261;

struct OpenDriver {
  EngineLanguageDriverDescriptor descriptor{};
  const LanguageDriver *driver = nullptr;
  int opens = 0;
};

// Never destroyed: cursors give their drivers back as the engine's state is
// torn down at exit, which may come after this function's statics would go.
std::map<std::string, std::unique_ptr<OpenDriver>> &OpenDrivers() {
  static auto *open = new std::map<std::string, std::unique_ptr<OpenDriver>>;
  return *open;
}

// The open driver a descriptor pointer belongs to; anything else is refused.
OpenDriver &DriverOf(const EngineLanguageDriverDescriptor *descriptor) {
  for (auto &[name, open] : OpenDrivers())
    if (&open->descriptor == descriptor) return *open;
  Fail(kEngNotApplicable, "Not an open language-driver descriptor.");
}

void FillDescriptor(const LanguageDriver &driver, OpenDriver &open) {
  EngineLanguageDriverDescriptor &d = open.descriptor;
  if (ZL_InitClient(1, 1, 1) != ZL_OK) Fail(kEngUnknownLanguageDriver, "The language-driver library cannot start.");
  ZLHLOCALE locale = 0;
  ZLLocaleInfo info{};
  ZLCollationInfo collation{};
  if (ZL_OpenLocaleWithLDName(&locale, ZL_OPEN_STANDARD, driver.Entry().name) != ZL_OK ||
      ZL_GetHlocaleInfo(locale, &info) != ZL_OK || ZL_GetLDIDFromLocaleName(info.localeName, &d.id) != ZL_OK ||
      ZL_GetLDDescFromLDID(d.id, d.description) != ZL_OK ||
      ZL_CollationInfo(locale, ZL_COLLATION_KIND, &collation) != ZL_OK) {
    if (locale) ZL_CloseLocale(locale);
    FailWith(kEngUnknownLanguageDriver, kContextObject, driver.Entry().name);
  }
  CopyText(d.name, driver.Entry().name, sizeof d.name);
  d.localeHandle = locale;
  d.infoValue = info.family;
  d.collation = collation.value;
  d.platform = driver.Entry().platform;
  d.codePage = driver.Entry().codePage;
}

const LanguageDriver &DriverNamed(const char *name) {
  const LanguageDriver *driver = LanguageDriver::Find(TextArgument(name));
  if (!driver) FailWith(kEngUnknownLanguageDriver, kContextObject, TextArgument(name));
  return *driver;
}

// Converts a text of the given length (0: up to its NUL, which is copied too).
void Convert(const Translation &t, char *destination, const char *source, uint16_t length, uint16_t *lost) {
  Require(destination);
  Require(source);
  size_t n = length ? length : std::strlen(source) + 1;
  size_t missing = Translate(t, reinterpret_cast<uint8_t *>(destination), reinterpret_cast<const uint8_t *>(source), n);
  if (lost) *lost = uint16_t(std::min<size_t>(missing, UINT16_MAX));
}

// A name must survive the conversion whole.
void ConvertName(const Translation &t, const char *source, char *destination) {
  Require(source);
  size_t n = std::strlen(source);
  if (n >= kNameRoom) FailWith(kEngInvalidName, kContextObject, source);
  uint16_t lost = 0;
  std::string out(n + 1, '\0');
  Convert(t, out.data(), source, uint16_t(n + 1), &lost);
  if (lost) FailWith(kEngInvalidName, kContextObject, source);
  Require(destination);
  std::memcpy(destination, out.data(), n + 1);
}

}  // namespace

ENGINE_API ENGResult EngineOpenLanguageDriver(const char *name, EngineLanguageDriverDescriptor **descriptor) {
  return Guarded([&] {
    Require(descriptor);
    const LanguageDriver &driver = DriverNamed(name);
    auto &open = OpenDrivers()[driver.Entry().name];
    if (!open) {
      auto fresh = std::make_unique<OpenDriver>();
      fresh->driver = &driver;
      FillDescriptor(driver, *fresh);
      open = std::move(fresh);
    }
    ++open->opens;
    *descriptor = &open->descriptor;
  });
}

ENGINE_API ENGResult EngineCloseLanguageDriver(EngineLanguageDriverDescriptor **descriptor) {
  return Guarded([&] {
    Require(descriptor);
    OpenDriver &open = DriverOf(*descriptor);
    *descriptor = nullptr;
    if (--open.opens > 0) return;
    ZL_CloseLocale(open.descriptor.localeHandle);
    OpenDrivers().erase(open.driver->Entry().name);
  });
}

ENGINE_API ENGResult EngineConvertCharactersWithLanguageDriver(const EngineLanguageDriverDescriptor *descriptor,
                                                               char *destination, const char *source,
                                                               uint16_t length, uint16_t *lost) {
  return Guarded([&] { Convert(DriverOf(descriptor).driver->FromAnsi(), destination, source, length, lost); });
}

ENGINE_API ENGResult EngineConvertCharactersWithLanguageDriver803(const EngineLanguageDriverDescriptor *descriptor,
                                                                  char *destination, const char *source,
                                                                  uint16_t length, uint16_t *lost) {
  return Guarded([&] { Convert(DriverOf(descriptor).driver->ToAnsi(), destination, source, length, lost); });
}

// An unknown descriptor leaves the character unchanged.
ENGINE_API uint16_t EngineOrdinal806(const EngineLanguageDriverDescriptor *descriptor, uint16_t character) {
  uint16_t out = character;
  Guarded([&] {
    if (character < 256) out = DriverOf(descriptor).driver->FromAnsi().to[character];
  });
  return out;
}

ENGINE_API uint16_t EngineOrdinal807(const EngineLanguageDriverDescriptor *descriptor, uint16_t character) {
  uint16_t out = character;
  Guarded([&] {
    if (character < 256) out = DriverOf(descriptor).driver->ToAnsi().to[character];
  });
  return out;
}

ENGINE_API ENGResult EngineConvertNameLanguageDriver(const char *driver, const char *source, char *destination) {
  return Guarded([&] { ConvertName(DriverNamed(driver).ToAnsi(), source, destination); });
}

ENGINE_API ENGResult EngineConvertNameFromLanguageDriver(const char *driver, const char *source, char *destination) {
  return Guarded([&] { ConvertName(DriverNamed(driver).FromAnsi(), source, destination); });
}
