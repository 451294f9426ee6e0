// The slot mechanics behind the kernel's handles and the window manager's
// window handles. A handle is (generation << (SlotShift + 16)) |
// ((slot + 1) << SlotShift): never 0, a multiple of 1 << SlotShift, and below
// 2^(SlotShift + 16 + GenerationBits). A slot's generation changes when its
// record leaves, and freed slots are reused oldest first, so a stale handle is
// taken for a live one only after its slot has gone round every generation.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/kernel/last_error.h"

template <class T, int SlotShift, int GenerationBits>
class SlotTable {
 public:
  // Enters a record and returns its handle; 0 with ERROR_NOT_ENOUGH_MEMORY
  // when all 65535 slots are in use.
  uintptr_t Insert(std::shared_ptr<T> record) {
    std::lock_guard<std::mutex> lock(mutex_);
    uintptr_t index;
    if (!freeSlots_.empty()) {
      index = freeSlots_.front();
      freeSlots_.pop_front();
    } else if (slots_.size() < kMaxSlots) {
      index = slots_.size();
      slots_.emplace_back();
    } else {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    Slot &slot = slots_[index];
    slot.record = std::move(record);
    return HandleOf(index, slot.generation);
  }

  // The record a live handle names; null, setting no error, otherwise.
  std::shared_ptr<T> Find(uintptr_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot *slot = LiveSlot(handle);
    return slot ? slot->record : nullptr;
  }

  bool IsLive(uintptr_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return LiveSlot(handle) != nullptr;
  }

  // Takes the record of a live handle out when `accept(record)` agrees, all
  // under the lock; the handle is stale from then on. The record is handed
  // back, so that whatever its going sets off happens outside the table's
  // lock. Null, setting no error, when the handle is not live or refused.
  template <class Accept>
  std::shared_ptr<T> Remove(uintptr_t handle, Accept accept) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot *slot = LiveSlot(handle);
    if (!slot || !accept(*slot->record)) return nullptr;
    std::shared_ptr<T> record = std::move(slot->record);
    slot->record.reset();
    slot->generation = (slot->generation + 1) & kGenerationMask;
    freeSlots_.push_back(static_cast<uintptr_t>(slot - slots_.data()));
    return record;
  }

  // The handles of all live records, in slot order.
  std::vector<uintptr_t> LiveHandles() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uintptr_t> handles;
    for (size_t index = 0; index < slots_.size(); ++index)
      if (slots_[index].record) handles.push_back(HandleOf(index, slots_[index].generation));
    return handles;
  }

 private:
  static constexpr int kGenerationShift = SlotShift + 16;
  static constexpr uintptr_t kMaxSlots = 0xFFFF;
  static constexpr uintptr_t kGenerationMask = (uintptr_t{1} << GenerationBits) - 1;
  static constexpr uintptr_t kLimit = uintptr_t{1} << (kGenerationShift + GenerationBits);

  struct Slot {
    std::shared_ptr<T> record;
    uintptr_t generation = 0;
  };

  static uintptr_t HandleOf(uintptr_t index, uintptr_t generation) {
    return (generation << kGenerationShift) | ((index + 1) << SlotShift);
  }

  // The slot a handle names while its record is live; null otherwise.
  // Called with the table locked.
  Slot *LiveSlot(uintptr_t handle) {
    if ((handle & ((uintptr_t{1} << SlotShift) - 1)) != 0 || handle >= kLimit) return nullptr;
    uintptr_t index = (handle >> SlotShift) & kMaxSlots;
    if (index == 0 || index > slots_.size()) return nullptr;
    Slot &slot = slots_[index - 1];
    if (!slot.record || slot.generation != (handle >> kGenerationShift)) return nullptr;
    return &slot;
  }

  std::mutex mutex_;
  std::vector<Slot> slots_;
  std::deque<uintptr_t> freeSlots_;
};
