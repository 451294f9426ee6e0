// The two member enumerators: `CBDispatchBagEnum` walks a property bag's
// members in its member map; `CAutoDispatchEnum` walks a wrapper's class
// members (events, properties, methods) and then its bag members. Both keep
// the object they walk alive, and scripts see either through a face of class
// "ENUM", which is what `NewEnumerator` hands out: the enumerator keeps an
// uncounted link to its face, so the two never hold each other.
#pragma once

#include "objects/class_descriptor.h"
#include "objects/enum_props.h"
#include "platform/mfc/supports.h"
#include "objects/table_cursors.h"

#include <cstddef>
#include <cstdint>

class CAutoDispatch;
class CBDispatchBag;
struct CDispatchMap;
struct ClassDescriptor;

class CBDispatchBagEnum : public CSupports, public IEnumProps {
 public:
  // Adds a reference to the bag and stands on its first member.
  explicit CBDispatchBagEnum(CBDispatchBag *bag);
  ~CBDispatchBagEnum() override;

  // 1 itself; 6, 15, 16 the IEnumProps part; 2 its face's IBDispatch; 19 the
  // bag's notifier.
  void *GetInterface(int id) override;

  // ---- ITable2: the table in use ----
  int GoFirst() override { return m_table->GoFirst(); }
  int Skip(int n) override { return m_table->Skip(n); }
  int PositionSize() override { return m_table->PositionSize(); }
  void GetPosition(void *buffer) override { m_table->GetPosition(buffer); }
  void SetPosition(const void *buffer) override { m_table->SetPosition(buffer); }
  int AtEnd() override { return m_table->AtEnd(); }
  int IsAtEnd() override { return AtEnd(); }
  void Bookmark(CVar &cell, int set) override { TableBookmark(*this, cell, set); }
  int GoLast() override { return m_table->GoLast(); }
  int AtStart() override { return m_table->AtStart(); }
  int IsAtStart() override { return AtStart(); }

  // ---- Members: the bag's rules ----
  void GetValue(CVar &cell) override;
  void PutValue(const CVar &cell) override;
  void GetName(char *buffer, size_t size) override;
  int32_t GetType() override;
  const char *GetEnumList() override { return nullptr; }
  int32_t GetGroup() override;
  uint32_t GetFlags() override;
  uint32_t GetFlags2() override;
  const char *GetClassName() override;
  int16_t GetClassId() override;
  int MustStream() override;
  int IsInlineChild() override;
  int ShowHelp() override { return 0; }
  int RunBuilder(int) override { return 0; }
  int RunAction() override { return 0; }
  void GetParameterText(char *buffer, size_t size) override;
  int32_t GetNameId() override;

  // ---- The "ENUM" class's properties ----
  void ValueOp(CVar &cell, int set) override;
  const char *NameText() override;
  int32_t TypeCode() override { return GetType(); }
  int32_t GroupCode() override { return GetGroup(); }
  int32_t FlagsCode() override { return static_cast<int32_t>(GetFlags()); }
  const char *ClassNameText() override { return GetClassName(); }
  int32_t StreamFlag() override { return MustStream(); }
  int32_t ChildFlag() override { return IsInlineChild(); }
  const char *ParametersText() override;
  const char *EnumStringText() override { return GetEnumList(); }

  // Makes the enumerator's face (with a reference for the caller) and lets
  // go of the creator's reference to the enumerator, which the face holds.
  ISupports *HandOutFace();

 protected:
  // The current entry's key and handle; false at the end.
  bool Current(int32_t *key, uint32_t *handle);
  // The bag's rules for a slot handle.
  int32_t BagGroup(uint32_t handle);
  int BagMustStream(uint32_t handle);
  static int BagInlineChild(uint32_t flags);
  // The current member's value, read in privileged mode.
  void ReadValue(CVar &cell);

  IEnumInternal *m_table;  // the table in use
  TableFromMap m_mapTable;
  CBDispatchBag *m_bag;  // counted

 private:
  CAutoDispatch *m_face = nullptr;  // not counted: the face holds this enumerator
};

class CAutoDispatchEnum : public CBDispatchBagEnum {
 public:
  // Adds a reference to the wrapper and stands on its first member.
  explicit CAutoDispatchEnum(CAutoDispatch *wrapper);

  void GetName(char *buffer, size_t size) override;
  int32_t GetType() override;
  const char *GetEnumList() override;
  int32_t GetGroup() override;
  uint32_t GetFlags() override;
  uint32_t GetFlags2() override;
  int MustStream() override;
  int IsInlineChild() override;
  int RunBuilder(int mode) override;
  int RunAction() override;
  void GetParameterText(char *buffer, size_t size) override;

 private:
  // What the current entry is.
  enum class Kind { End, Property, Method, Event, BagSlot, Element };
  Kind CurrentKind(uint32_t *handle);
  const PropertyDescriptor &PropertyOf(uint32_t handle) const;
  // The event number of an event member's handle.
  int32_t EventOf(uint32_t handle) const;
  int StreamByDefault(uint32_t handle, int32_t type);
  // Whether the current member's value is an object.
  bool HoldsObject();

  CAutoDispatch *m_wrapper;  // the bag part's reference keeps it
  TableFromAutoMap m_autoTable;
  TableFrom2Tables m_join;
};

// The "ENUM" class: the script face of every member enumerator.
const ClassDescriptor &EnumClass();
