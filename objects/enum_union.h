// Enumeration unions: the one member list that the property inspector shows
// for several selected objects. The union walks each object's member
// enumerator, groups the plain properties by name and presents the groups
// through `IEnumProps` as if they belonged to one object: reading shows the
// common value (empty text when the objects disagree), writing writes every
// object, and a builder run on the first object is copied to the others.
#pragma once

#include "foundation/dispatch.h"
#include "objects/enum_props.h"
#include "platform/mfc/supports.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CNotify;

// Interface 55.
class IEnumUnion {
 public:
  // Adds the object's plain properties; when anything fails on the way the
  // union is emptied and the failure passed on.
  virtual void AddObject(ISupports *object) = 0;
  // The object added at `index`, or null past the end.
  virtual ISupports *GetObject(int index) = 0;
  // 1 when `other` is a union of exactly the same objects in the same order.
  virtual int SameObjects(ISupports *other) = 0;

 protected:
  ~IEnumUnion() = default;
};

class CEnumUnion : public CSupports, public IEnumProps, public IEnumUnion, public IBDispatch {
 public:
  CEnumUnion() = default;
  ~CEnumUnion() override;

  // 1 itself; 2 the inert IBDispatch; 6, 15, 16 IEnumProps; 55 IEnumUnion;
  // 19 the notifier; 60 the first object's answer for the current element.
  void *GetInterface(int id) override;

  // ---- IEnumUnion ----
  void AddObject(ISupports *object) override;
  ISupports *GetObject(int index) override;
  int SameObjects(ISupports *other) override;

  // ---- ITable2: a position is the element index ----
  int GoFirst() override;
  int Skip(int n) override;
  int PositionSize() override { return sizeof m_current; }
  void GetPosition(void *buffer) override;
  void SetPosition(const void *buffer) override;
  int AtEnd() override { return m_current == -1; }
  int IsAtEnd() override { return AtEnd(); }
  void Bookmark(CVar &cell, int set) override;
  int GoLast() override { return 0; }
  int AtStart() override { return 0; }
  int IsAtStart() override { return 0; }

  // ---- IEnumProps ----
  void GetValue(CVar &cell) override;
  void PutValue(const CVar &cell) override;
  void GetName(char *buffer, size_t size) override;
  int32_t GetType() override;
  const char *GetEnumList() override;
  int32_t GetGroup() override;
  uint32_t GetFlags() override { return 0; }
  uint32_t GetFlags2() override { return 0; }
  // For both faces: the text of name id 0, never null, which a caller of
  // the dispatch face would read.
  const char *GetClassName() override;
  int16_t GetClassId() override { return 0; }
  int MustStream() override { return 0; }
  int IsInlineChild() override { return 0; }
  int ShowHelp() override { return 0; }
  int RunBuilder(int mode) override;
  int RunAction() override { return 0; }
  void GetParameterText(char *buffer, size_t size) override;
  int32_t GetNameId() override { return 0; }
  void ValueOp(CVar &cell, int set) override;
  const char *NameText() override;
  int32_t TypeCode() override { return GetType(); }
  int32_t GroupCode() override { return GetGroup(); }
  int32_t FlagsCode() override { return 0; }
  const char *ClassNameText() override { return ""; }
  int32_t StreamFlag() override { return 0; }
  int32_t ChildFlag() override { return 0; }
  const char *ParametersText() override { return ""; }
  const char *EnumStringText() override { return GetEnumList(); }

  // ---- IBDispatch: inert, so scripts cannot reach members through it ----
  int FindMember(int32_t, uint32_t *, uint32_t) override { return 0; }
  int FindElement(int, const CVar *, uint32_t *, uint32_t) override { return 0; }
  void GetValue(uint32_t, CVar &) override {}
  void PutValue(uint32_t, const CVar &) override {}
  ISupports *NewEnumerator() override;
  void Close() override {}
  ISupports *GetFormObject() override { return nullptr; }
  void SetClassId(int16_t) override {}
  void ObjectOperation(int) override {}
  void SetClassFile(const char *) override {}
  int EnterPrivileged() override { return 0; }
  void SetPrivileged(int) override {}
  void ProtectMember(int32_t) override {}
  const char *GetClassFile() override { return nullptr; }
  int ActivateContext() override { return 0; }
  void NotifyChanged() override {}
  void ResetChanges(int) override {}
  int HasEventHandler(int) override { return 0; }
  int IsReleased() override { return 0; }

 private:
  struct ObjectInfo {
    ISupports *enumerator;  // counted
    ISupports *object;      // kept alive by its enumerator
    IEnumProps *props;
    int positionSize;
  };
  struct Node {
    ObjectInfo *object;
    int16_t nameId;
    int32_t type;
    std::vector<uint8_t> position;
  };
  struct Element {
    int16_t nameId;
    std::vector<Node> nodes;
  };

  // The node's enumerator, moved onto the node's member.
  static IEnumProps &Enter(const Node &node);
  static void ReadNode(const Node &node, CVar &cell) { Enter(node).GetValue(cell); }
  // Reads the current element's common value; its type, or -1 when the
  // nodes differ.
  int32_t CommonValue(CVar &cell);
  void Empty();
  void NotifyChange();

  std::vector<ObjectInfo *> m_objects;
  std::vector<Element> m_elements;
  int32_t m_current = -1;
  CNotify *m_notifier = nullptr;
};
