// Engine operations called from inside the engine as a caller of the
// library calls them: through the export table, so that every route
// (SQL rows, text tables) and every cursor layer (filters, ranges) sees the
// call. Calling the functions by name would reach the Koral and Paradox
// code below all of them.
#pragma once

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/include/corda/ordinals.h"
#include "platform/win32/kernel/module_exports.h"

// The library's own export table, installed when the library is loaded
// (every library of ours exports one under the same name, so the name alone
// may find another library's). Code linking the engine without the library
// has no table and no routes: its calls go to the functions themselves.
inline const ModuleOrdinalExport *gEngineExportTable = nullptr;

// The entry the export table holds for an ordinal, found once.
template <uint16_t Ordinal>
FARPROC RoutedEntry() {
  static const FARPROC entry = [] {
    if (gEngineExportTable)
      for (const ModuleOrdinalExport *e = gEngineExportTable; e->ordinal != 0; ++e)
        if (e->ordinal == Ordinal) return e->address;
    return FARPROC(nullptr);
  }();
  return entry;
}

template <uint16_t Ordinal, class R, class... P, class... A>
R Routed(R (*function)(P...), A... a) {
  FARPROC entry = RoutedEntry<Ordinal>();
  return entry ? reinterpret_cast<R (*)(P...)>(entry)(a...) : function(a...);
}

#define ROUTED(name, ...) Routed<kOrd##name>(&name, __VA_ARGS__)
