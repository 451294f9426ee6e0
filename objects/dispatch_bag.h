// Property bags: the script face of an object as a dynamic table of named
// members and numbered elements, each slot one value cell and two flag words.
// Every script object made by new Object() or from a script class is a bag,
// every native object seen by scripts is wrapped in a bag subclass, and
// windows carry one as their script object. Slots are never removed: deleting
// a member marks its slot, and creating it again revives the same slot.
#pragma once

#include "foundation/dispatch.h"
#include "platform/mfc/supports.h"

#include <map>
#include <string>
#include <vector>

class CNotify;

// Slot flags (first word; read-only, deleted and protected are the dispatch
// interface's).
constexpr uint32_t kSlotReportedProtected = 0x2;  // set together with kSlotProtected
constexpr uint32_t kSlotPresent = 0x4;
constexpr uint32_t kSlotWritten = 0x40;
constexpr uint32_t kSlotUnchanged = 0x80;
constexpr uint32_t kSlotContainedObject = 0x10000;
constexpr uint32_t kSlotStringMember = 0x80000;
// Slot flags 2 (second word; read-only at run time is the dispatch
// interface's).
constexpr uint32_t kSlot2ContainedChanged = 0x1;
constexpr uint32_t kSlot2NeverWritten = 0x4;

// The slot number in a handle.
constexpr uint32_t kHandleSlotMask = 0x7FFF;

class CBDispatchBag : public CSupports, public IBDispatch, public IBDispatchBag {
 public:
  CBDispatchBag();
  ~CBDispatchBag() override;

  // 2 IBDispatch, 21 IBDispatchBag, 76 the bag, 19 the notifier's INotify
  // (made on the first request).
  void *GetInterface(int id) override;

  // ---- IBDispatch ----
  int FindMember(int32_t key, uint32_t *handle, uint32_t flags) override;
  int FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) override;
  void GetValue(uint32_t handle, CVar &cell) override;
  void PutValue(uint32_t handle, const CVar &cell) override;
  ISupports *NewEnumerator() override;
  void Close() override;
  ISupports *GetFormObject() override { return nullptr; }
  void SetClassId(int16_t nameId) override { m_classId = nameId; }
  int16_t GetClassId() override { return m_classId; }
  void ObjectOperation(int) override {}
  void SetClassFile(const char *text) override { m_classFile = text ? text : ""; }
  int EnterPrivileged() override;
  void SetPrivileged(int flag) override { m_privileged = flag; }
  void ProtectMember(int32_t key) override;
  const char *GetClassFile() override { return m_classFile.empty() ? nullptr : m_classFile.c_str(); }
  int ActivateContext() override { return -1; }
  void NotifyChanged() override;
  const char *GetClassName() override;
  void ResetChanges(int) override {}
  int HasEventHandler(int) override { return 0; }
  int IsReleased() override { return m_released; }

  // ---- IBDispatchBag ----
  void PutValueRaw(uint32_t handle, const CVar &cell) override;
  void DeleteMember(uint32_t handle) override;
  uint32_t GetSlotFlags(uint32_t handle) override;
  void SetSlotFlags(uint32_t handle, uint32_t flags) override;
  uint32_t GetSlotFlags2(uint32_t handle) override;
  void SetSlotFlags2(uint32_t handle, uint32_t flags) override;

  // Set when slot flags were changed through IBDispatchBag.
  int IsDirty() const { return m_dirty; }
  int32_t SlotCount() const { return m_cells.count; }
  int32_t ValueCapacity() const { return m_capacity; }
  // The member map, from member keys to handles, deleted members included.
  const std::map<int32_t, uint32_t> &Members() const { return m_members; }
  bool IsDeleted(uint32_t handle) const { return m_slotFlags[handle & kHandleSlotMask] & kSlotDeleted; }

 protected:
  int IsPrivileged() const { return m_privileged; }
  // Whether the bag is as a new one of class `classId` is: no member or
  // element (not even a deleted one), notifier, class file, changed slot
  // flags or privilege, and not released.
  bool IsUntouchedBag(int16_t classId) const;
  void MarkDirty() { m_dirty = 1; }
  // For a class whose GetValue of a slot's handle is the bag's: readers may
  // read the slots' cells themselves (see IBDispatch::OwnMemberCells).
  void ShowOwnMemberCells() { ShowMemberCells(&m_cells); }
  // For a class that keeps the bag's form, work-area context and privileged
  // state: binders may enter and leave the state themselves (see
  // IBDispatch::PlainPrivilegeFlag).
  void ShowPlainPrivilegeFlag() { IBDispatch::ShowPlainPrivilegeFlag(&m_privileged); }
  // Sends the owner-gone notice to the notifier's subscribers and hands the
  // notifier to the deferred release queue.
  void DetachNotifier();

 private:
  int FindKey(int32_t key, uint32_t *handle, uint32_t flags);
  uint32_t AddSlot(uint32_t flags);
  // The slot of a handle; error 167 when the bag has no such slot.
  uint32_t SlotOf(uint32_t handle) const;
  void CheckNotReleased() const;
  void CheckAccess(uint32_t slot) const;
  void NotifyIfAdvised(int code);
  void FreeValues();
  void RememberMember(int32_t key, uint32_t handle);

  std::map<int32_t, uint32_t> m_members;  // member key to handle
  // The member key last found and its handle: a key keeps the handle it was
  // given for the bag's life, and a script reads one member many times.
  bool m_hasLastMember = false;
  int32_t m_lastMemberKey = 0;
  uint32_t m_lastMemberHandle = 0;
  CNotify *m_notifier = nullptr;
  int m_released = 0;
  std::vector<uint32_t> m_slotFlags;
  std::vector<uint32_t> m_slotFlags2;
  int32_t m_capacity = 0;
  // The slots' values (m_capacity cells from the cell allocator), flags
  // (m_slotFlags' own) and count.
  MemberCells m_cells;
  int16_t m_classId;
  std::string m_classFile;
  int m_dirty = 0;
  int m_privileged = 0;
};

// The class of plain script objects (new Object() and the script's Object
// class); it behaves as a bag in every operation.
class CBDispatchBagDebug : public CBDispatchBag {
 public:
  CBDispatchBagDebug() {
    ShowOwnMemberCells();
    ShowPlainPrivilegeFlag();
  }
};

// "Object::Object", the constructor of the Object class (built-in, variable
// arguments): a new plain object with a reference for the caller; more than
// one argument raises error 59.
ISupports *ObjectConstructor(int32_t extra, ...);
