// The script face of an object: `IBDispatch` (interface 2) through which
// scripts find, read and write members, and `IBDispatchBag` (interface 21)
// through which the designer, the source writer and the enumerators reach a
// property bag's raw slots. Members are addressed by 32-bit handles that
// `FindMember` and `FindElement` hand out.
#pragma once

#include <cstdint>

struct CVar;
class ISupports;

// Handle ranges: class properties 1 to 0x7FFF, methods and events 0x8000 OR
// index, bag slots 0x20000 OR slot, VBX members 0x30000, elements of indexed
// objects 0x40000.
constexpr uint32_t kHandleMethodBit = 0x8000;
constexpr uint32_t kHandleIndexMask = 0x7FFF;
constexpr uint32_t kHandleBagSlot = 0x20000;
// A numbered element's member key: 0x10000 OR the low 16 bits of its index.
constexpr int32_t kElementKey = 0x10000;

// The flags argument of `FindMember` and `FindElement`: create the member
// when it does not exist (never stored in a slot).
constexpr uint32_t kFindCreate = 0x8;

// The elements of an object that keeps them as one run of cells, numbered
// from 0 (a plain array): `count` of them from `cells`.
struct ElementRun {
  CVar *cells = nullptr;
  int32_t count = 0;
};

// Slot flags of a property bag that a store asks about: the member is read
// only, deleted, or protected (reading or writing it asks whether the
// object is in its privileged state); and, in the second flags word, read
// only while the program runs.
constexpr uint32_t kSlotReadOnly = 0x1;
constexpr uint32_t kSlotDeleted = 0x10;
constexpr uint32_t kSlotProtected = 0x800;
constexpr uint32_t kSlot2ReadOnlyAtRunTime = 0x2;

// The value cells of an object's own members (a property bag's slots): the
// member with handle kHandleBagSlot OR s, for s below `count`, keeps its
// value in `values[s]` with its slot flags in `flags[s]` and `flags2[s]`.
struct MemberCells {
  CVar *values = nullptr;
  const uint32_t *flags = nullptr;
  const uint32_t *flags2 = nullptr;
  int32_t count = 0;
  // While set, `PutValue` of a member whose flags have none of
  // kSlotReadOnly, kSlotDeleted and kSlotProtected, nor kSlot2ReadOnlyAtRunTime,
  // stores into its cell as CVar::Assign does and nothing more (nobody is
  // told), so a writer may store there itself.
  bool storesInPlace = false;
};

// The functions a class declares for its methods, as an object shows them:
// method i (handle kHandleMethodBit OR i), for i below `count`, is the
// function whose name id is `ids[i]` (0: none), bound to `object`.
struct ClassFunctions {
  const int32_t *ids = nullptr;
  int32_t count = 0;
  ISupports *object = nullptr;
};

// A number never given before, for a member table's state (see
// IBDispatch::MemberTableVersion). Script objects live on the interpreter's
// one thread.
inline uint64_t memberVersionsGiven = 0;
inline uint64_t NewMemberVersion() { return ++memberVersionsGiven; }

// Member handles below this are a class's own members (see
// IBDispatch::ClassMembersVersion).
constexpr uint32_t kHandleClassMemberEnd = 0x10000;

class IBDispatch {
 public:
  // Finds the member with `key` (a name id, sign-extended), creating it with
  // kFindCreate; 1 and the handle on success, 0 when not found.
  virtual int FindMember(int32_t key, uint32_t *handle, uint32_t flags) = 0;
  // The same for the element that `indexCount` index values address
  // (obj[i] or obj[i, j]), innermost first. A bag keys its elements by the
  // first value alone; objects with elements of their own (arrays) read them
  // all.
  virtual int FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) = 0;
  // Copies the member's value into `cell`.
  virtual void GetValue(uint32_t handle, CVar &cell) = 0;
  // Stores a value into the member with every check.
  virtual void PutValue(uint32_t handle, const CVar &cell) = 0;
  // A new cursor over the object's members: an object answering IEnumProps
  // (interface 6) with a reference for the caller; error 281 when released.
  virtual ISupports *NewEnumerator() = 0;
  // Releases the object's contents and marks it released.
  virtual void Close() = 0;
  // The owning form's script object; null for a bag.
  virtual ISupports *GetFormObject() = 0;
  virtual void SetClassId(int16_t nameId) = 0;
  virtual int16_t GetClassId() = 0;
  // A notice from the call opcodes: 2 after a `new` expression's constructor
  // ran, 0 when a procedure returns an object.
  virtual void ObjectOperation(int code) = 0;
  virtual void SetClassFile(const char *text) = 0;
  // Sets the privileged flag; returns its previous value.
  virtual int EnterPrivileged() = 0;
  virtual void SetPrivileged(int flag) = 0;
  virtual void ProtectMember(int32_t key) = 0;
  // The class file, or null when it is empty.
  virtual const char *GetClassFile() = 0;
  virtual int ActivateContext() = 0;
  virtual void NotifyChanged() = 0;
  virtual const char *GetClassName() = 0;
  virtual void ResetChanges(int flag) = 0;
  virtual int HasEventHandler(int event) = 0;
  virtual int IsReleased() = 0;

  // While not 0, what `FindMember` answers for a key depends on nothing but
  // this number (and the name table the keys come from), so a user may keep
  // the handle it was given. Each state of a member table gets a number never
  // given before, also to another object later made at the same address; 0
  // is an object whose answers may change without notice.
  uint64_t MemberTableVersion() const { return m_memberTableVersion; }
  // While not 0, a handle below kHandleClassMemberEnd that `FindMember` gives
  // for a key is the class's answer: every object with this number gives it,
  // whatever its own members (a class's declared members come first).
  uint64_t ClassMembersVersion() const { return m_classMembersVersion; }
  // The object's elements when it keeps them as one run and `obj[i]` with
  // one whole number i from 0 to the count less 1 reads cell i: the reader
  // may read them there. Null otherwise (the elements are looked up).
  const ElementRun *Elements() const { return m_elements; }
  // The cells of the object's own members when `GetValue` of one that is
  // not protected copies its cell as CVar::Assign does; null when members
  // are read through GetValue alone.
  const MemberCells *OwnMemberCells() const { return m_memberCells; }
  // While not null, `GetValue` of a method whose function `ids` names makes
  // that function bound to the object, as CVar::SetFunctionRef does, and a
  // reader may make it so itself; null when methods are read through
  // GetValue alone.
  const ClassFunctions *OwnClassFunctions() const { return m_classFunctions; }
  // While not null, the object is a method's `this` as a plain object is:
  // `GetFormObject` gives null, `ActivateContext` -1 (no work-area context
  // of its own), and `EnterPrivileged` and `SetPrivileged` read and write
  // this flag and nothing else, so a binder may do so itself. Null when
  // those are asked of the object.
  int *PlainPrivilegeFlag() const { return m_plainPrivilegeFlag; }

 protected:
  ~IBDispatch() = default;
  // For implementers whose answers follow their own member table: a new
  // number after each change to it (none while the answers are not kept).
  void NewMemberTableVersion() {
    if (m_memberTableVersion) m_memberTableVersion = NewMemberVersion();
  }
  void KeepMemberAnswers() { m_memberTableVersion = NewMemberVersion(); }
  void SetClassMembersVersion(uint64_t version) { m_classMembersVersion = version; }
  void StopKeepingMemberAnswers() { m_memberTableVersion = 0; }
  void ShowElements(const ElementRun *elements) { m_elements = elements; }
  void ShowMemberCells(const MemberCells *cells) { m_memberCells = cells; }
  void ShowClassFunctions(const ClassFunctions *functions) { m_classFunctions = functions; }
  void ShowPlainPrivilegeFlag(int *flag) { m_plainPrivilegeFlag = flag; }

 private:
  uint64_t m_memberTableVersion = 0;
  uint64_t m_classMembersVersion = 0;
  const ElementRun *m_elements = nullptr;
  const MemberCells *m_memberCells = nullptr;
  const ClassFunctions *m_classFunctions = nullptr;
  int *m_plainPrivilegeFlag = nullptr;
};

class IBDispatchBag {
 public:
  // Stores without the read-only and protection checks.
  virtual void PutValueRaw(uint32_t handle, const CVar &cell) = 0;
  // Releases the slot's value and marks it deleted; the key stays mapped.
  virtual void DeleteMember(uint32_t handle) = 0;
  virtual uint32_t GetSlotFlags(uint32_t handle) = 0;
  virtual void SetSlotFlags(uint32_t handle, uint32_t flags) = 0;
  virtual uint32_t GetSlotFlags2(uint32_t handle) = 0;
  virtual void SetSlotFlags2(uint32_t handle, uint32_t flags) = 0;

 protected:
  ~IBDispatchBag() = default;
};
