// The engine's language-driver operations, registered for the locale layer
// below so that a table's locale converts through the table's own driver.
#include "data/engine/engine_language_calls.h"

#include "data/engine/engine_calls.h"
#include "foundation/engine_language_driver.h"

namespace {

using EngineDescriptor = EngineLanguageDriverDescriptor;

// Only the pointer's type changes: both layers share one descriptor, and nothing is copied.
EngineDescriptor *AsEngine(LocaleDescriptor *descriptor) { return reinterpret_cast<EngineDescriptor *>(descriptor); }

// The engine stores its descriptor pointer straight into the caller's variable, which is why the
// address is cast and no local stands between.
uint16_t Open(const char *name, LocaleDescriptor **descriptor) {
  return CallEngine(789, name, reinterpret_cast<EngineDescriptor **>(descriptor));
}

uint16_t Close(LocaleDescriptor **descriptor) {
  return CallEngine(808, reinterpret_cast<EngineDescriptor **>(descriptor));
}

uint16_t CursorDriver(uint32_t cursor, LocaleDescriptor **descriptor) {
  return CallEngine(293, cursor, reinterpret_cast<EngineDescriptor **>(descriptor));
}

// Shared by both directions; the ordinal picks which. The engine takes a 16-bit length, so one
// call covers at most 65535 bytes.
uint16_t Convert(uint16_t ordinal, LocaleDescriptor *descriptor, char *destination, const char *source,
                 uint32_t length, uint32_t *lost) {
  // The count is received in 16 bits and widened afterwards, since the caller's variable has 32.
  // Starting at 0 gives a defined count even if the engine writes none.
  uint16_t lostCount = 0;
  const uint16_t result = CallEngine(ordinal, static_cast<const EngineDescriptor *>(AsEngine(descriptor)),
                                     destination, source, static_cast<uint16_t>(length), &lostCount);
  if (lost) *lost = lostCount;
  return result;
}

uint16_t AnsiToDriver(LocaleDescriptor *descriptor, char *destination, const char *source, uint32_t length,
                      uint32_t *lost) {
  return Convert(802, descriptor, destination, source, length, lost);
}

uint16_t DriverToAnsi(LocaleDescriptor *descriptor, char *destination, const char *source, uint32_t length,
                      uint32_t *lost) {
  return Convert(803, descriptor, destination, source, length, lost);
}

char ConvertChar(uint16_t ordinal, LocaleDescriptor *descriptor, char c) {
  // Going through unsigned char stops sign extension: where char is signed, 0xE9 would otherwise
  // widen to 0xFFE9 instead of 0x00E9.
  const uint16_t character = static_cast<unsigned char>(c);
  // What returns here is the converted character, not a result code, so no failure can be told
  // from it.
  return static_cast<char>(
      CallEngine<uint16_t>(ordinal, static_cast<const EngineDescriptor *>(AsEngine(descriptor)), character));
}

char AnsiToDriverChar(LocaleDescriptor *descriptor, char c) { return ConvertChar(806, descriptor, c); }
char DriverToAnsiChar(LocaleDescriptor *descriptor, char c) { return ConvertChar(807, descriptor, c); }

// Filled by position: both text conversions share one signature, as do both character ones, so a
// swapped pair would compile and convert the wrong way.
const EngineLanguageDriverCalls engineCalls = {&Open,         &Close,           &CursorDriver,    &AnsiToDriver,
                                               &DriverToAnsi, &AnsiToDriverChar, &DriverToAnsiChar};

}  // namespace

// The locale layer is given the static table's address, or null to withdraw it. CXeno registers
// after a successful start and withdraws before QriExit.
void RegisterEngineLanguageCalls(bool on) { RegisterEngineLanguageDriverCalls(on ? &engineCalls : nullptr); }
