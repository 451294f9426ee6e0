// The database engine's language-driver functions that CLocale uses for the
// locale of an engine table. The engine binding registers its functions here
// when it starts; until then (or without an engine) opening a driver through
// the engine fails with kEngineDriverUnavailable and no engine locale exists.
#pragma once

#include <cstdint>

struct LocaleDescriptor;

// The engine's result "driver unavailable".
constexpr uint16_t kEngineDriverUnavailable = 0x3E04;

struct EngineLanguageDriverCalls {
  uint16_t (*open)(const char *name, LocaleDescriptor **descriptor);
  uint16_t (*close)(LocaleDescriptor **descriptor);
  uint16_t (*cursorDriver)(uint32_t cursor, LocaleDescriptor **descriptor);
  // ANSI to the driver's set, and the driver's set to ANSI; a length of 0
  // means a NUL-terminated text; lost counts the characters substituted.
  uint16_t (*ansiToDriver)(LocaleDescriptor *descriptor, char *destination, const char *source, uint32_t length,
                           uint32_t *lost);
  uint16_t (*driverToAnsi)(LocaleDescriptor *descriptor, char *destination, const char *source, uint32_t length,
                           uint32_t *lost);
  char (*ansiToDriverChar)(LocaleDescriptor *descriptor, char c);
  char (*driverToAnsiChar)(LocaleDescriptor *descriptor, char c);
};

// Called by the engine binding; null unregisters.
void RegisterEngineLanguageDriverCalls(const EngineLanguageDriverCalls *calls);

uint16_t EngineOpenLanguageDriver(const char *name, LocaleDescriptor **descriptor);
uint16_t EngineCloseLanguageDriver(LocaleDescriptor **descriptor);
uint16_t EngineGetCursorLanguageDriver(uint32_t cursor, LocaleDescriptor **descriptor);
uint16_t EngineConvertCharactersWithLanguageDriver(LocaleDescriptor *descriptor, char *destination,
                                                   const char *source, uint32_t length, uint32_t *lost);
uint16_t EngineConvertCharactersFromLanguageDriver(LocaleDescriptor *descriptor, char *destination,
                                                   const char *source, uint32_t length, uint32_t *lost);
char EngineConvertCharacterToLanguageDriver(LocaleDescriptor *descriptor, char c);
char EngineConvertCharacterFromLanguageDriver(LocaleDescriptor *descriptor, char c);
