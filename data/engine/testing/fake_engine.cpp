// The fake engine: the state record and the ordinal table of the three
// error operations.
#include "data/engine/testing/fake_engine.h"

#include <cstring>

#include "platform/win32/kernel/module_exports.h"

#define FAKE_API extern "C" __attribute__((visibility("default")))

namespace {

FakeEngineState state;

uint16_t MessageText(uint16_t, char *text) {
  std::strcpy(text, state.message);
  return 0;
}

uint16_t ContextEntry(uint16_t entry, char *text) {
  if (entry >= 21 || !state.hasContext[entry]) return 0x2A04;
  std::strcpy(text, state.contexts[entry]);
  return 0;
}

uint16_t StackEntry(uint16_t entry, int32_t *native, char *text) {
  if (entry < 1 || entry > state.stackCount) return 0;
  const FakeStackEntry &item = state.stack[entry - 1];
  *native = item.native;
  std::strcpy(text, item.text);
  return item.code;
}

}  // namespace

FAKE_API FakeEngineState *FakeEngineControl() { return &state; }

FAKE_API uint16_t DLLINITFUNCTION(const void *) {
  ++state.initCalls;
  return 0;
}

FAKE_API const ModuleOrdinalExport VelmoraOrdinalExports[] = {
    {298, ExportAddress(&MessageText)},
    {299, ExportAddress(&ContextEntry)},
    {300, ExportAddress(&StackEntry)},
    {0, nullptr},
};

// The next sources of a unity build share this translation unit.
#undef FAKE_API
