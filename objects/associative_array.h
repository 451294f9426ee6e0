// `CAssociativeArray`, the native object behind the script class
// "AssocArray": text keys mapped to value cells. Scripts index it with a key
// (reading a missing key fails, assigning to one creates it) and walk its
// keys with firstKey and nextKey in the order of the class library's string
// map (17 buckets in ascending order, the newest key of a bucket first). Each
// key has a cell of its own, handed out in order and never given to another
// key; the keys also appear as the object's properties to the member
// enumeration (`IEnumProps`), which tools that list properties read.
#pragma once

#include "objects/list_enum_props.h"
#include "platform/mfc/supports.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/maps.h"

#include <cstdint>
#include <string>
#include <vector>

class CAutoDispatch;
struct CVar;

// Interface 91.
class IAssociativeArray {
 public:
  // The "firstKey" property: the first key as a string, or false when there
  // is none.
  virtual void FirstKey(CVar &cell, int set) = 0;
  // The key after `key` as a string; false after the last key or for a key
  // that is not there.
  virtual void NextKey(CVar *result, char *key) = 0;
  virtual int32_t IsKey(char *key) = 0;
  // Whether the key was there; its cell is emptied and not used again.
  virtual int32_t RemoveKey(char *key) = 0;
  virtual int32_t RemoveAll() = 0;
  virtual int32_t Count() = 0;

 protected:
  ~IAssociativeArray() = default;
};

// The key map: the class library's string map, which also finds the key
// that follows a key in the map's order.
class CKeyMap : public CMapStringToPtr {
 public:
  // The key after `key`, or null for the last key and for a key not in the
  // map.
  const CString *KeyAfter(const char *key) const;
  // The first key, or null.
  const CString *FirstKey() const;
};

class CAssociativeArray : public CSupports, public IIndex, public IAssociativeArray, public CListEnumProps {
 public:
  CAssociativeArray();
  ~CAssociativeArray() override;

  // 1 the object, 6 IEnumProps, 57 IIndex, 91 IAssociativeArray.
  void *GetInterface(int id) override;

  // ---- IIndex: one subscript, the key as text ----
  int LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t flags) override;
  // Positions are slot numbers plus 1.
  void PutElement(uint32_t position, const CVar &value) override;
  void GetElement(uint32_t position, CVar &out) override;

  // ---- IAssociativeArray ----
  void FirstKey(CVar &cell, int set) override;
  void NextKey(CVar *result, char *key) override;
  int32_t IsKey(char *key) override;
  int32_t RemoveKey(char *key) override;
  int32_t RemoveAll() override;
  int32_t Count() override { return m_keys.GetCount(); }

  // ---- IEnumProps: the keys in slot order; a position is a slot number ----
  int GoFirst() override;
  int Skip(int n) override;
  int PositionSize() override { return 4; }
  void GetPosition(void *buffer) override;
  void SetPosition(const void *buffer) override;
  int AtEnd() override { return m_position >= m_used; }
  int GoLast() override;
  int AtStart() override;
  void GetValue(CVar &cell) override;
  void PutValue(const CVar &cell) override;
  void GetName(char *buffer, size_t size) override;
  int32_t GetType() override { return 6; }
  int32_t GetGroup() override { return 12; }
  uint32_t GetFlags() override { return 0; }
  int RunAction() override { return -1; }

  // The object's script face ("AssocArray"), made on first use, with a
  // reference for the caller.
  ISupports *ScriptObject();

 private:
  // The slot of a key, handed out when `create` is set and the key is new;
  // -1 when it is not there.
  int32_t SlotOf(const char *key, bool create);
  // Whether slot s belongs to a key that is still there.
  bool IsLive(int32_t slot) const { return slot >= 0 && slot < m_used && m_slotKeys[slot].live; }
  // The first live slot at or after s (m_used when none), and the last at or
  // before s (-1 when none).
  int32_t LiveFrom(int32_t slot) const;
  int32_t LiveUpTo(int32_t slot) const;

  struct SlotKey {
    std::string key;
    bool live;
  };

  CVar *m_cells = nullptr;  // m_capacity cells from the cell-block allocator
  int32_t m_used = 0;       // slots handed out
  int32_t m_capacity = 0;
  CKeyMap m_keys;           // key to slot number
  std::vector<SlotKey> m_slotKeys;  // by slot: its key, and whether it is still there
  int32_t m_position = 0;   // the enumeration's slot
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the object
};

// A new empty associative array's script face, with a reference for the
// caller; also the constructor "AssocArray::AssocArray".
ISupports *CreateAssocArrayObject();
