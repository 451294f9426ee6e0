// The engine's handles: 32-bit values that index a table of live objects.
// A handle is (generation << 20 | slot); a slot's generation changes each
// time it is freed, so a stale handle, a made-up one or one of the wrong
// kind is refused (kEngNotApplicable) instead of reaching a freed object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/include/corda/engine.h"

enum class HandleKind { Session, Database, ListCursor, TableCursor, ParadoxCursor, Statement, RowCursor, TextCursor };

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
  // The object of that kind, or throws kEngNotApplicable.
  EngineObject &Get(ENGHandle handle, HandleKind kind) const;
  template <class T>
  T &As(ENGHandle handle) const {
    return static_cast<T &>(Get(handle, T::kKind));
  }
  bool Holds(ENGHandle handle, HandleKind kind) const;
  void Remove(ENGHandle handle);
  // Every live handle owned by the session.
  std::vector<ENGHandle> OwnedBy(ENGHandle session) const;
  void Clear();

 private:
  struct Slot {
    uint32_t generation = 1;
    std::unique_ptr<EngineObject> object;
  };
  EngineObject *Find(ENGHandle handle) const;
  std::vector<Slot> slots_;  // slot 0 is never used: handle 0 is invalid
};
