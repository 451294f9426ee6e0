// The engine's handles: 32-bit values that index a table of live objects.
// A handle is (generation << 20 | slot); a slot's generation changes each
// time it is freed, so a stale handle, a made-up one or one of the wrong
// kind is refused (kEngNotApplicable) instead of reaching a freed object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/include/corda/engine.h"

enum class HandleKind { Session, Database, ListCursor, TableCursor, ParadoxCursor, Statement, RowCursor, TextCursor, SecuritySystem };

class CursorLayers;
struct CursorLayersDeleter {
  void operator()(CursorLayers *layers) const;
};

class EngineObject {
 public:
  virtual ~EngineObject() = default;
  virtual HandleKind Kind() const = 0;
  ENGHandle owner = 0;  // the session that owns it (0 for sessions)
  // A cursor's layers, made when the first is installed.
  std::unique_ptr<CursorLayers, CursorLayersDeleter> layers;
};

class HandleTable {
 public:
  ENGHandle Add(std::unique_ptr<EngineObject> object);
  // Lookups are inline: every engine call makes several (its session, its
  // error state, its cursor).
  // The object of that kind, or null.
  EngineObject *Find(ENGHandle handle, HandleKind kind) const {
    EngineObject *object = Find(handle);
    return object && slots_[handle & kSlotMask].kind == kind ? object : nullptr;
  }
  // The object of that kind, or throws kEngNotApplicable.
  EngineObject &Get(ENGHandle handle, HandleKind kind) const {
    if (EngineObject *object = Find(handle, kind)) return *object;
    RefuseHandle();
  }
  template <class T>
  T &As(ENGHandle handle) const {
    return static_cast<T &>(Get(handle, T::kKind));
  }
  bool Holds(ENGHandle handle, HandleKind kind) const { return Find(handle, kind) != nullptr; }
  void Remove(ENGHandle handle);
  // Every live handle owned by the session.
  std::vector<ENGHandle> OwnedBy(ENGHandle session) const;
  void Clear();

 private:
  struct Slot {
    uint32_t generation = 1;
    std::unique_ptr<EngineObject> object;
    HandleKind kind = HandleKind::Session;  // the object's, kept so that a lookup makes no virtual call
  };
  static constexpr uint32_t kSlotBits = 20;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
  static constexpr uint32_t kGenerationMask = (1u << (32 - kSlotBits)) - 1;

  EngineObject *Find(ENGHandle handle) const {
    uint32_t slot = handle & kSlotMask;
    if (slot == 0 || slot >= slots_.size()) return nullptr;
    const Slot &s = slots_[slot];
    return s.object && s.generation == handle >> kSlotBits ? s.object.get() : nullptr;
  }
  [[noreturn]] static void RefuseHandle();
  std::vector<Slot> slots_;  // slot 0 is never used: handle 0 is invalid
};
