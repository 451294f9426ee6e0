// The handle table: slots reused in order, generations that expire handles.
#include "platform/engine/src/handle_table.h"

#include "platform/engine/src/engine_error.h"

ENGHandle HandleTable::Add(std::unique_ptr<EngineObject> object) {
  // Slot 0 is set aside and never given out; the search for the lowest free slot starts at 1.
  if (slots_.empty()) slots_.resize(1);
  size_t slot = 1;
  while (slot < slots_.size() && slots_[slot].object) ++slot;
  if (slot > kSlotMask) Fail(kEngOutOfMemory);
  if (slot == slots_.size()) slots_.emplace_back();
  slots_[slot].kind = object->Kind();
  slots_[slot].object = std::move(object);
  return (slots_[slot].generation << kSlotBits) | uint32_t(slot);
}

void HandleTable::RefuseHandle() { Fail(kEngNotApplicable, "Invalid or closed handle."); }

void HandleTable::Remove(ENGHandle handle) {
  if (!Find(handle)) return;
  Slot &s = slots_[handle & kSlotMask];
  s.object.reset();
  // The new generation makes copies of the old handle stale when the slot is reused. It wraps to
  // 1, skipping 0.
  s.generation = s.generation == kGenerationMask ? 1 : s.generation + 1;
}

std::vector<ENGHandle> HandleTable::OwnedBy(ENGHandle session) const {
  std::vector<ENGHandle> owned;
  for (size_t i = 1; i < slots_.size(); ++i)
    if (slots_[i].object && slots_[i].object->owner == session)
      owned.push_back((slots_[i].generation << kSlotBits) | uint32_t(i));
  return owned;
}

void HandleTable::Clear() {
  // Goes through Remove instead of emptying slots_, so the generations live on and handles from
  // before the clear do not match objects added right after it.
  for (size_t i = 1; i < slots_.size(); ++i) Remove((slots_[i].generation << kSlotBits) | uint32_t(i));
}
