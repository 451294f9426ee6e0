// `CObjectArray`: the one collection behind the lists of objects scripts
// reach through a property (a database exception's errors, a session's
// databases, a rowset's fields and indexes). Scripts index it by number from
// 0 or by name, read its length and, for most kinds, call add and delete;
// native code fills it through `IInternalIndex` without script values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/object_key.h"
#include "objects/list_enum_props.h"
#include "objects/object_path.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
struct CVar;

// Kinds, each its own script class.
enum ObjectArrayKind : int32_t {
  kObjectArray = 0,    // "ObjectArray"
  kDatabaseArray = 1,  // "DatabaseArray", with its current database
  kFieldArray = 2,     // "FieldArray"
  kIndexArray = 3,     // "IndexArray"
  kErrorArray = 4,     // "ErrorArray": no add or delete
};

// Interface 147: native code's access.
class IInternalIndex {
 public:
  virtual int32_t FindByName(const char *name, int32_t *number, ISupports **element) = 0;
  virtual void ItemAt(int32_t number, ISupports **element) = 0;
  // Files the element (not counted) under the next number.
  virtual void AddNamed(const char *name, ISupports *element, int32_t caseSensitive) = 0;
  virtual void SetSize(int32_t size) = 0;

 protected:
  ~IInternalIndex() = default;
};

// Interface 149: the script properties and methods.
class IObjectArray {
 public:
  virtual void Length(CVar &cell, int set) = 0;
  virtual ISupports *Parent(ISupports *value, int set) = 0;
  virtual ISupports *CurrentDatabase(ISupports *database, int set) = 0;
  virtual int32_t Add(CVar *value) = 0;
  virtual int32_t Delete(CVar *key) = 0;
  virtual void Clear() = 0;
  virtual void SetOption(int32_t word) = 0;
  virtual void AddElementClass(const char *name) = 0;

 protected:
  ~IObjectArray() = default;
};

class CObjectArray : public CSupports,
                     public IIndex,
                     public IInternalIndex,
                     public IObjectArray,
                     public IName,
                     public CListEnumProps,
                     public CIntKey {
 public:
  int32_t IntegerKey() override { return -200; }
  CObjectArray(ISupports *owner, int16_t nameId, ObjectArrayKind kind);
  ~CObjectArray() override;

  void *GetInterface(int id) override;

  // IIndex. `flags` with 2 answers 0 where a bad subscript would raise 193.
  int LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t flags) override;
  void PutElement(uint32_t position, const CVar &value) override;
  void GetElement(uint32_t position, CVar &out) override;

  int32_t FindByName(const char *name, int32_t *number, ISupports **element) override;
  void ItemAt(int32_t number, ISupports **element) override;
  void AddNamed(const char *name, ISupports *element, int32_t caseSensitive) override;
  void SetSize(int32_t size) override;

  void Length(CVar &cell, int set) override;
  ISupports *Parent(ISupports *value, int set) override;
  ISupports *CurrentDatabase(ISupports *database, int set) override;
  int32_t Add(CVar *value) override;
  int32_t Delete(CVar *key) override;
  void Clear() override;
  void SetOption(int32_t word) override { m_option = word; }
  void AddElementClass(const char *name) override { m_classes.emplace_back(name); }

  // IEnumProps: the elements by number; a position is an element number.
  int GoFirst() override;
  int Skip(int n) override;
  int PositionSize() override { return 4; }
  void GetPosition(void *buffer) override;
  void SetPosition(const void *buffer) override;
  int AtEnd() override { return m_position >= Count(); }
  int GoLast() override;
  int AtStart() override { return m_position == 0; }
  void GetValue(CVar &cell) override;
  void PutValue(const CVar &cell) override;
  // The element's own name, else the name it was filed under, else "".
  void GetName(char *buffer, size_t size) override;
  int32_t GetType() override { return 6; }
  int32_t GetGroup() override { return 12; }
  uint32_t GetFlags() override { return 1; }
  int RunAction() override { return 0; }

  const char *GetObjectName() override;
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  // Forgets every element without releasing any (owners that filed elements
  // they do not count).
  void RemoveAll();
  // A database list lets go of the element when it holds it.
  void RemoveDatabase(ISupports *element);
  ISupports *ScriptObject();

 private:
  std::string Key(const char *name) const;
  int32_t Count() const { return static_cast<int32_t>(m_elements.size()); }
  // The element number a subscript names, or -1 (193 unless quiet).
  int32_t Lookup(int count, const CVar *subscripts, bool quiet);
  // A field leaving a field array stops naming the array as its parent.
  void LetFieldGo(ISupports *element);
  // A database list lets go of the element at that number: the later ones
  // move down one, names included, and the current database follows.
  void RemoveDatabaseAt(int32_t number);

  CAutoDispatch *m_wrapper = nullptr;
  ISupports *m_owner;
  ISupports *m_currentDatabase = nullptr;
  std::vector<ISupports *> m_elements;
  int32_t m_used = 0;
  bool m_caseSensitive = false;
  int32_t m_option = 0;
  std::vector<std::string> m_classes;
  int16_t m_nameId;
  std::map<std::string, int32_t> m_names;
  ObjectArrayKind m_kind;
  int32_t m_position = 0;
};

// Each returns the array's script object with one reference for the caller.
ISupports *NewObjectArray(ISupports *owner, int16_t nameId);
ISupports *NewTypedObjectArray(ISupports *owner, int16_t nameId, ObjectArrayKind kind);
ISupports *NewDatabaseList(ISupports *owner);
// Takes the element out of the database list (its script object) when the
// list holds it; nothing for another list or no list.
void RemoveFromDatabaseList(ISupports *list, ISupports *element);
