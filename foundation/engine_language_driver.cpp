// Forwards CLocale's engine calls to the functions the engine binding
// registered. Without them nothing can be opened through the engine, so no
// engine descriptor exists and the conversion calls are never reached with
// one; they then leave the text unchanged.
#include "foundation/engine_language_driver.h"

#include <cstring>

namespace {
const EngineLanguageDriverCalls *registered = nullptr;
}

void RegisterEngineLanguageDriverCalls(const EngineLanguageDriverCalls *calls) { registered = calls; }

uint16_t EngineOpenLanguageDriver(const char *name, LocaleDescriptor **descriptor) {
  return registered ? registered->open(name, descriptor) : kEngineDriverUnavailable;
}

uint16_t EngineCloseLanguageDriver(LocaleDescriptor **descriptor) {
  return registered ? registered->close(descriptor) : kEngineDriverUnavailable;
}

uint16_t EngineGetCursorLanguageDriver(uint32_t cursor, LocaleDescriptor **descriptor) {
  return registered ? registered->cursorDriver(cursor, descriptor) : kEngineDriverUnavailable;
}

uint16_t EngineConvertCharactersWithLanguageDriver(LocaleDescriptor *descriptor, char *destination,
                                                   const char *source, uint32_t length, uint32_t *lost) {
  if (registered) return registered->ansiToDriver(descriptor, destination, source, length, lost);
  std::memmove(destination, source, length ? length : std::strlen(source) + 1);
  return kEngineDriverUnavailable;
}

uint16_t EngineConvertCharactersFromLanguageDriver(LocaleDescriptor *descriptor, char *destination,
                                                   const char *source, uint32_t length, uint32_t *lost) {
  if (registered) return registered->driverToAnsi(descriptor, destination, source, length, lost);
  std::memmove(destination, source, length ? length : std::strlen(source) + 1);
  return kEngineDriverUnavailable;
}

char EngineConvertCharacterToLanguageDriver(LocaleDescriptor *descriptor, char c) {
  return registered ? registered->ansiToDriverChar(descriptor, c) : c;
}

char EngineConvertCharacterFromLanguageDriver(LocaleDescriptor *descriptor, char c) {
  return registered ? registered->driverToAnsiChar(descriptor, c) : c;
}
