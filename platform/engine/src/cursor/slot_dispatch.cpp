// Every public cursor operation enters the cursor's top layer at its slot.
// The export table's entries for those operations become dispatchers; the
// functions they held become the driver's slots at the bottom of every
// stack. Null entries of a layer pass the call to the layer below, and
// EngineCallCursorSlot reaches any slot, layer-internal ones included.
#include <array>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/src/cursor/cursor_layers.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/win32/kernel/module_exports.h"

namespace {

// Compile-time description of one slot: its export's ordinal (0 when it has none), its full
// signature with the frame first, and its member in the function table. The mutable Entry returns
// a reference so a table can be filled through it; the const one returns the pointer's value.
template <int S>
struct Slot;
#define CORDA_SLOT_TRAITS(slot, member, ordinal, ...)                                          \
  template <>                                                                                  \
  struct Slot<slot> {                                                                          \
    static constexpr uint16_t kOrdinal = ordinal;                                              \
    using Function = ENGResult(const CordaLayerFrame *, __VA_ARGS__);                          \
    static auto &Entry(CordaCursorFunctions &f) { return f.member; }                           \
    static auto Entry(const CordaCursorFunctions &f) { return f.member; }                      \
  };
CORDA_CURSOR_SLOTS(CORDA_SLOT_TRAITS)
#undef CORDA_SLOT_TRAITS

// What each exported operation held before it was routed: the driver.
FARPROC gDriverEntry[kCordaCursorSlotCount];

// Fail runs inside Guarded so that the refusal comes back as an ENGResult, like that of any other
// slot.
ENGResult Refuse(const char *why) {
  return Guarded([&] { Fail(kEngNotApplicable, why); });
}

template <int S, class F = typename Slot<S>::Function>
struct Driver;
// Matching the signature splits off the frame, which the exported operations do not take.
template <int S, class... A>
struct Driver<S, ENGResult(const CordaLayerFrame *, A...)> {
  static ENGResult Call(const CordaLayerFrame *, A... a) {
    if (!gDriverEntry[S]) return Refuse("This slot has no operation.");
    // FARPROC has lost the type, so the slot's argument list must match the export's exactly; the
    // compiler cannot check this cast.
    return reinterpret_cast<ENGResult (*)(A...)>(gDriverEntry[S])(a...);
  }
};

template <int S, class F = typename Slot<S>::Function>
struct PassThrough;
template <int S, class... A>
struct PassThrough<S, ENGResult(const CordaLayerFrame *, A...)> {
  // The lower layer receives its own frame, not the caller's, so its entry can pass the call
  // further down in turn. A frame with a pass-through entry must therefore have a lower frame, and
  // so the bottom table holds none.
  static ENGResult Call(const CordaLayerFrame *frame, A... a) {
    const CordaLayerFrame *lower = frame->lower;
    return Slot<S>::Entry(*lower->functions)(lower, a...);
  }
};

// Counts a call in progress on the stack of a cursor, looked up again at
// the end because the call may close the cursor.
class Busy {
 public:
  Busy(ENGHandle cursor, CursorLayers &layers) : cursor_(cursor) { ++layers.busy; }
  ~Busy() {
    if (CursorLayers *l = LayersOf(cursor_, false)) --l->busy;
  }

 private:
  // Only the handle is kept; a reference to the layers could dangle once the call has closed the
  // cursor.
  ENGHandle cursor_;
};

template <int S, class F = typename Slot<S>::Function>
struct Dispatch;
// The handle is separated from the other arguments because it selects the stack; a routed slot
// must take it first.
template <int S, class... R>
struct Dispatch<S, ENGResult(const CordaLayerFrame *, ENGHandle, R...)> {
  static ENGResult Call(ENGHandle cursor, R... r) {
    CursorLayers *layers = LayersOf(cursor, false);
    // Without layers the driver is called directly, with no frame and no busy count.
    if (!layers || layers->Empty()) return Driver<S>::Call(nullptr, cursor, r...);
    Busy busy(cursor, *layers);
    const CordaLayerFrame *top = layers->Top();
    return Slot<S>::Entry(*top->functions)(top, cursor, r...);
  }
};

// Fetching the current record has two slots: with and without a lock.
ENGResult DispatchFetchCurrent(ENGHandle cursor, uint16_t lock, void *record, EngineRecordProperties *properties) {
  return lock ? Dispatch<53>::Call(cursor, lock, record, properties)
              : Dispatch<4>::Call(cursor, lock, record, properties);
}

// The layer-internal slots at the driver.
ENGResult SetToCursor(const CordaLayerFrame *, ENGHandle cursor, ENGHandle other) {
  return Guarded([&] {
    if (IsParadoxCursor(cursor)) return ParadoxSetToCursor(ParadoxCursorOf(cursor), ParadoxCursorOf(other));
    TableCursor &c = CursorOf(cursor);
    TableCursor &o = CursorOf(other);
    // Both checks come before the first assignment, so a refused call leaves the cursor where it
    // was. The order must match because the copied entry key belongs to it.
    if (c.table != o.table) Fail(kEngNotApplicable, "The cursors are not on the same table.");
    if (c.order != o.order) Fail(kEngNotApplicable, "The cursors are not in the same order.");
    c.crack = o.crack;
    c.record = o.record;
    c.entryKey = o.entryKey;
    c.position = o.position;
    c.positionVersion = o.positionVersion;
  });
}

ENGResult SlotDispatchReadBlock(const CordaLayerFrame *, ENGHandle cursor, uint16_t count, void *records, uint16_t *read) {
  EngineCursorProperties properties{};
  ENGResult result = Driver<0>::Call(nullptr, cursor, &properties);
  if (result != kEngOk) return result;
  // From here on the count tells how many records were delivered, even on failure. With count 10
  // and three records left, the fourth read fails: its result is returned and *read stays 3.
  if (read) *read = 0;
  auto *out = static_cast<uint8_t *>(records);
  for (uint16_t i = 0; i < count; ++i) {
    // Calls the driver directly, so the layers above do not see the single reads. The index is
    // widened before multiplying: with 100-byte records, i = 2 writes at offset 200. A null buffer
    // still performs the reads, without delivering data.
    result = Driver<2>::Call(nullptr, cursor, 0, out ? out + size_t(i) * properties.recordSize : nullptr, nullptr);
    if (result != kEngOk) return result;
    if (read) *read = uint16_t(i + 1);
  }
  return kEngOk;
}

ENGResult Resynchronise(const CordaLayerFrame *, ENGHandle cursor) {
  return Driver<4>::Call(nullptr, cursor, 0, nullptr, nullptr);
}

ENGResult RereadRecordCount(const CordaLayerFrame *, ENGHandle cursor, uint32_t *count) {
  return Driver<8>::Call(nullptr, cursor, count);
}

template <int S>
void SetDriver(CordaCursorFunctions &f) {
  Slot<S>::Entry(f) = &Driver<S>::Call;
}

template <size_t... S>
CordaCursorFunctions MakeDriverFunctions(std::index_sequence<S...>) {
  CordaCursorFunctions f{};
  (SetDriver<int(S)>(f), ...);
  // These must follow the loop over all slots, which would otherwise overwrite them with the plain
  // driver calls.
  f.setToCursor = &SetToCursor;
  f.readBlock = &SlotDispatchReadBlock;
  f.resynchronise = &Resynchronise;
  f.rereadRecordCount = &RereadRecordCount;
  return f;
}

template <int S>
void FillOne(CordaCursorFunctions &f) {
  // Only null entries are filled, so a layer keeps the operations it implements.
  if (!Slot<S>::Entry(f)) Slot<S>::Entry(f) = &PassThrough<S>::Call;
}

template <size_t... S>
void FillAll(CordaCursorFunctions &f, std::index_sequence<S...>) {
  (FillOne<int(S)>(f), ...);
}

// Routes one slot's operation: its export becomes the dispatcher.
template <int S>
void RouteOfSlot(ModuleOrdinalExport *exports) {
  constexpr uint16_t ordinal = Slot<S>::kOrdinal;
  // Slots without an export are discarded at compile time, so no dispatcher is instantiated for
  // them.
  if constexpr (ordinal != 0) {
    for (ModuleOrdinalExport *e = exports; e->ordinal; ++e) {
      // The search runs on after a match, so every entry with this ordinal is rerouted.
      if (e->ordinal != ordinal) continue;
      // Both fetch-current slots reach the driver's one operation.
      if (!gDriverEntry[S]) gDriverEntry[S] = S == 53 ? gDriverEntry[4] : e->address;
      // The old address must be saved before this line replaces it. The saving is skipped when an
      // entry is already held, so routing twice cannot record a dispatcher as the driver, which
      // would make the call loop.
      e->address = ordinal == 18 ? ExportAddress(&DispatchFetchCurrent) : ExportAddress(&Dispatch<S>::Call);
    }
  }
}

// The comma fold runs in ascending order, so slot 4 has its driver entry before slot 53 copies it.
template <size_t... S>
void RouteAll(ModuleOrdinalExport *exports, std::index_sequence<S...>) {
  (RouteOfSlot<int(S)>(exports), ...);
}

// Arguments read from a variable list in the slot's types (small integers
// arrive promoted to int).
template <class T>
T NextArgument(va_list *arguments) {
  if constexpr (std::is_integral_v<T> && sizeof(T) < sizeof(int))
    return T(va_arg(*arguments, int));
  else
    return va_arg(*arguments, T);
}

template <int S, class F = typename Slot<S>::Function>
struct VariadicCall;
template <int S, class... R>
struct VariadicCall<S, ENGResult(const CordaLayerFrame *, ENGHandle, R...)> {
  // The list is passed by pointer so that each read advances the same list. For a block read the
  // values are count, taken as an int and narrowed, then the buffer and the counter pointer.
  static ENGResult Call(const CordaLayerFrame *top, ENGHandle cursor, va_list *arguments) {
    (void)arguments;  // slots with the cursor alone read nothing
    std::tuple<R...> values{NextArgument<R>(arguments)...};  // braces: read in order
    return std::apply([&](R... r) { return Slot<S>::Entry(*top->functions)(top, cursor, r...); }, values);
  }
};

using VariadicEntry = ENGResult (*)(const CordaLayerFrame *, ENGHandle, va_list *);
// Turns a slot number known only at run time into a template instance: element n calls slot n.
template <size_t... S>
constexpr std::array<VariadicEntry, sizeof...(S)> MakeVariadicEntries(std::index_sequence<S...>) {
  return {&VariadicCall<int(S)>::Call...};
}
constexpr auto kVariadicEntries = MakeVariadicEntries(std::make_index_sequence<kCordaCursorSlotCount>());

}  // namespace

// Built once, on first use. Its entries look up the driver's address at each call, so it may be
// built before the exports are routed.
const CordaCursorFunctions &DriverFunctions() {
  static const CordaCursorFunctions functions = MakeDriverFunctions(std::make_index_sequence<kCordaCursorSlotCount>());
  return functions;
}

void FillPassThrough(CordaCursorFunctions &functions) {
  FillAll(functions, std::make_index_sequence<kCordaCursorSlotCount>());
}

void RouteCursorOperationsThroughSlots(ModuleOrdinalExport *exports) {
  RouteAll(exports, std::make_index_sequence<kCordaCursorSlotCount>());
}

ENGINE_API ENGResult EngineCallCursorSlot(ENGHandle cursor, int slot, ...) {
  // The slot number indexes kVariadicEntries below, so it must be checked first.
  if (slot < 0 || slot >= kCordaCursorSlotCount) return Refuse("No such cursor slot.");
  CursorLayers *layers = LayersOf(cursor, false);
  // Stands in as a one-frame stack for a cursor without layers, so both cases take the same path.
  // It lives on this call's stack and must not be kept.
  CordaLayerFrame driver{nullptr, 0, cursor, &DriverFunctions(), nullptr};
  const CordaLayerFrame *top = layers ? layers->Top() : &driver;
  // Optional because there is a count to raise only when layers exist; it is lowered on return,
  // after the slot has finished.
  std::optional<Busy> busy;
  if (layers) busy.emplace(cursor, *layers);
  va_list arguments;
  va_start(arguments, slot);
  // The arguments are read by the slot's signature alone, so the caller must pass exactly those
  // types, in order; nothing here can detect a mismatch.
  ENGResult result = kVariadicEntries[slot](top, cursor, &arguments);
  va_end(arguments);
  return result;
}
