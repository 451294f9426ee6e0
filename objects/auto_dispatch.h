// `CAutoDispatch`: the script face of a native object. It is a property bag
// that also knows the native object's class map: a member name the class
// declares is served by the native object's interface operations, any other
// name becomes an ordinary bag member. It holds the native object alive,
// remembers which members a script or the designer changed, which are
// protected and which events have a handler, and forwards the interface
// queries it cannot answer to the native object. This is the road from a
// script's obj.prop to native code.
#pragma once

#include "objects/class_map.h"
#include "objects/dispatch_bag.h"
#include "objects/wrapper_parts.h"

#include <bitset>
#include <cstdint>
#include <vector>

// Handle kinds: (handle >> 16) & 7.
constexpr uint32_t kHandleKindClassMember = 0;
constexpr uint32_t kHandleKindBagSlot = 2;
constexpr uint32_t kHandleKindElement = 4;
inline uint32_t HandleKind(uint32_t handle) { return (handle >> 16) & 7; }

// Element p served by the native object's `IIndex`.
constexpr uint32_t kHandleElement = 0x40000;
inline uint32_t ElementHandle(uint32_t position) {
  return kHandleElement | (position & 0xFFFF) | ((position >> 16) << 19);
}
inline uint32_t ElementPosition(uint32_t handle) { return (handle & 0xFFFF) | ((handle >> 19) << 16); }

// Set whenever a wrapper reads a protected member (privileged or not); the
// object-path builder clears and tests it.
int32_t &ProtectedReadFlag();

class CAutoDispatch : public CBDispatchBag, public IProperties {
 public:
  // Adds a reference to `native`. `nativeLink` is the native object's record
  // of its wrapper (or null), cleared when the wrapper lets go of the object.
  CAutoDispatch(ISupports *native, CDispatchMap &map, CAutoDispatch **nativeLink = nullptr);
  ~CAutoDispatch() override;

  // 64 IProperties; then the bag's numbers; then, while the wrapper is not
  // released, the native object's.
  void *GetInterface(int id) override;

  // ---- IBDispatch ----
  int FindMember(int32_t key, uint32_t *handle, uint32_t flags) override;
  // Elements of a native object with `IIndex` are its own; any other's are
  // bag elements.
  int FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) override;
  void GetValue(uint32_t handle, CVar &cell) override;
  void PutValue(uint32_t handle, const CVar &cell) override;
  ISupports *NewEnumerator() override;
  // Releases the native object, then closes the bag part.
  void Close() override;
  ISupports *GetFormObject() override;
  void ProtectMember(int32_t key) override;
  int ActivateContext() override;
  void ResetChanges(int flag) override;
  int HasEventHandler(int event) override;

  // ---- IBDispatchBag ----
  uint32_t GetSlotFlags(uint32_t handle) override;
  void SetSlotFlags(uint32_t handle, uint32_t flags) override;
  uint32_t GetSlotFlags2(uint32_t handle) override;
  void SetSlotFlags2(uint32_t handle, uint32_t flags) override;

  // ---- IProperties ----
  int SetChanged(uint32_t identifier, int flag) override;
  int IsChanged(uint32_t identifier) override;

  // ---- For the member enumerator ----
  CDispatchMap &ClassMap() const { return m_map; }
  ISupports *NativeObject() const { return m_native; }
  // The interface part that serves a property (null when unanswered).
  void *PartOfProperty(uint32_t handle) const;
  // Whether change tracking is on for properties, and for methods and events.
  bool TracksPropertyChanges() const { return !m_changedProperties.empty(); }
  bool TracksCodeChanges() const { return !m_changedCode.empty(); }
  bool IsPropertyChanged(uint32_t handle) const;
  bool IsCodeChanged(uint32_t index) const;
  bool IsPropertyProtected(uint32_t handle) const;
  bool IsCodeProtected(uint32_t index) const;

  // Whether `holders` references alone hold the wrapper and it shows its
  // class and native object as a new wrapper of them would: nothing of its
  // own (member, code, protection, flag, change mark, event handler), open.
  bool IsUntouchedWrapperHeldBy(int32_t holders) const;

 private:
  void GetPropertyValue(uint32_t handle, CVar &cell);
  void PutPropertyValue(uint32_t handle, const CVar &cell);
  void GetCodeMember(uint32_t index, CVar &cell);
  void AssignCodeMember(uint32_t handle, const CVar &cell);
  // Raises 281 when released.
  void CheckOpen() const;
  // Raises 167 for a class-member handle the class does not have.
  void CheckClassHandle(uint32_t handle) const;
  void LetGoOfNative();
  // Keeps the part the class's methods take (classes whose native answers
  // parts by class).
  void KeepMethodsPart();
  // The part that serves the class's interface list entry (null when the
  // native object does not answer it or is released).
  void *PartAt(int16_t interfaceIndex) const;
  // A code member's reference: the class's declared function until a script
  // assigns one.
  uint32_t CodeRef(uint32_t index) const;
  void SetCodeRef(uint32_t index, uint32_t codeRef);
  uint32_t Flags2(uint32_t handle) const;

  CDispatchMap &m_map;
  // Per method, then per event: a function name id, or a code block's handle
  // (above 0xFFFF, counted in the memory-block registry); 0 for none. Empty
  // while every code member is the class's own.
  std::vector<uint32_t> m_codeRefs;
  // The class's functions as this object shows them to readers while every
  // code member is the class's own, unprotected, and the object is open.
  ClassFunctions m_classFunctions;
  // The change sets stay empty until ResetChanges first runs; tracking is on
  // while a set has bits.
  std::vector<bool> m_changedProperties;  // by property handle
  std::vector<bool> m_changedCode;        // by method or event index
  // Empty until the first member is protected or flagged.
  std::vector<bool> m_protectedProperties;
  std::vector<bool> m_protectedCode;
  std::vector<uint32_t> m_flags2;  // by property handle
  std::bitset<88> m_eventHandlers;
  ISupports *m_native;
  // The part the class's methods take, kept while the object is open when
  // its class answers parts by class (0: none kept; no interface has
  // number 0).
  int m_keptPartId = 0;
  void *m_keptPart = nullptr;
  CAutoDispatch **m_nativeLink;
  IContext *m_context = nullptr;
  IIndex *m_index = nullptr;
  IGetFormObj *m_getFormObj = nullptr;
};

// The wrapper that `wrapper` records for `native`, made with the class's map
// when there is none, with a reference for the caller.
ISupports *WrapperOf(ISupports *native, CAutoDispatch *&wrapper, const ClassDescriptor &descriptor,
                     CDispatchMap *&classSlot);
