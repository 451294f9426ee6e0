// The field object behind one script field: a field of a rowset's `fields`
// array ("DbfField", "PdxField" or "SqlField" by the rowset's table), a
// calculated field a script makes with `new CalcField(name)`, or a field of a
// table structure being edited. It gives the field's value to scripts and
// takes new values through the rowset with the events canChange, onChange,
// beforeGetValue and onGotValue, and copies BLOB fields to and from files.
// Its structure (width, scale and the validity checks a table keeps for the
// field) is read from the rowset; a structure's field edits them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/access/table_definition.h"
#include "foundation/var.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
class CDataDriver;
class CMethodArguments;
class CTableStructure;
class CXenoRowSet;
struct CStructureField;
struct EngineFieldDescriptor;

// One field's structure: its place, type and sizes, and the checks a table
// keeps for it. A local table's checks come as values (and their texts); a
// server's only as texts.
struct CFieldStructure {
  CFieldStructure();
  ~CFieldStructure();
  CFieldStructure(const CFieldStructure &) = delete;
  CFieldStructure &operator=(const CFieldStructure &) = delete;
  // Back to a field without checks (the value cells empty).
  void ClearChecks();

  std::string name;
  uint16_t fieldIndex = 0;  // 0-based
  int16_t typeIndex = -1;   // in the data driver's field-type list (fields with checks)
  uint16_t width = 0;
  uint16_t scale = 0;
  uint8_t logicalType = 0;
  int32_t required = 0;
  CVar minimum, maximum, defaultValue;
  std::string minimumText, maximumText, defaultText;
  std::string picture, lookupTable;
  int32_t lookupType = 0;
};

class IFieldProps {
 public:
  virtual ISupports *Parent(ISupports *parent, int set) = 0;
  virtual const char *FieldName() = 0;
  virtual const char *Type() = 0;
  virtual void Value(CVar &cell, int set) = 0;
  virtual int32_t Length() = 0;
  virtual int32_t Decimals() = 0;
  virtual int32_t ReadOnly() = 0;
  // The setters below change only a table structure's fields: a rowset's
  // fields show them read-only.
  virtual int32_t Precision(int32_t value, int set) = 0;
  virtual int32_t Scale(int32_t value, int set) = 0;
  // The checks as values (texts on a database that is not local, and on a
  // structure's field); empty when the field has none.
  virtual void Minimum(CVar &cell, int set) = 0;
  virtual void Maximum(CVar &cell, int set) = 0;
  virtual void Default(CVar &cell, int set) = 0;
  virtual int32_t Required(int32_t value, int set) = 0;
  virtual const char *Picture(const char *text, int set) = 0;
  virtual int32_t LookupType() = 0;
  virtual const char *LookupTable(const char *text, int set) = 0;
  // The reference of the table field behind the object, for lists that
  // hold fields; null for a calculated field, a structure's field and a
  // field whose rowset went.
  virtual const CVar *TableFieldReference() = 0;

 protected:
  ~IFieldProps() = default;
};

// What a field that shows a lock field tells about the lock: the date and
// time of the lock that refused this rowset last, and the date and time and
// holder of the current record's lock as the table holds it now.
class ILockField {
 public:
  virtual std::string RefusedLockTime() = 0;
  virtual std::string CurrentLockTime() = 0;
  virtual std::string CurrentLockHolder() = 0;

 protected:
  ~ILockField() = default;
};

class IBlobField {
 public:
  // (file name, optional argument): true.
  virtual int32_t CopyToFile(const CMethodArguments &arguments) = 0;
  virtual int32_t ReplaceFromFile(const CMethodArguments &arguments) = 0;

 protected:
  ~IBlobField() = default;
};

class CFieldProps : public CSupports, public IFieldProps, public IBlobField, public IName, public ILockField {
 public:
  // A field of the rowset's table; the script class follows the table.
  CFieldProps(CXenoRowSet *rowset, uint16_t number, const EngineFieldDescriptor &descriptor);
  // A calculated field of that name.
  explicit CFieldProps(const std::string &name);
  // A field of a table structure; the script class follows the editing
  // kind of its type. `override` keeps required and default writable on
  // every driver (see ProtectValidityMembers).
  CFieldProps(CTableStructure &owner, CStructureField &field, bool override);
  ~CFieldProps() override;
  void *GetInterface(int id) override;

  ISupports *Parent(ISupports *parent, int set) override;
  const char *FieldName() override;
  const char *Type() override;
  void Value(CVar &cell, int set) override;
  int32_t Length() override;
  int32_t Decimals() override;
  int32_t ReadOnly() override;
  int32_t Precision(int32_t value, int set) override;
  int32_t Scale(int32_t value, int set) override;
  void Minimum(CVar &cell, int set) override;
  void Maximum(CVar &cell, int set) override;
  void Default(CVar &cell, int set) override;
  int32_t Required(int32_t value, int set) override;
  const char *Picture(const char *text, int set) override;
  int32_t LookupType() override;
  const char *LookupTable(const char *text, int set) override;
  const CVar *TableFieldReference() override;
  std::string RefusedLockTime() override;
  std::string CurrentLockTime() override;
  std::string CurrentLockHolder() override;
  int32_t CopyToFile(const CMethodArguments &arguments) override;
  int32_t ReplaceFromFile(const CMethodArguments &arguments) override;

  // The rowset went: the field object answers as a closed one.
  void Detach() { m_rowset = nullptr; }
  // The structure's field went (or the structure): the same.
  void DetachStructure() { m_owner = nullptr, m_field = nullptr; }
  // A structure's field: with `all` required, minimum, maximum and default
  // become read-only; without it minimum and maximum become writable, and
  // required and default stay read-only unless the field was made with the
  // override, the driver is the Paradox one or the database is of server
  // type 4.
  void ProtectValidityMembers(bool all);
  bool SameAs(const EngineFieldDescriptor &descriptor) const;
  bool IsCalculated() const { return m_calculated; }
  // A field array that takes in a calculated field without a parent becomes
  // its parent without a count: the array counts the field, so a count back
  // would keep both alive for good. The array takes itself back when the
  // field leaves it or the array goes, so `parent` never outlives it.
  void TakeArrayParent(ISupports *array);
  void LeaveArrayParent(ISupports *array);

  const char *GetObjectName() override { return FieldName(); }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }
  ISupports *ScriptObject();

 private:
  // The field's reference in the rowset; raises 220 once the rowset went.
  const CVar &Reference();
  std::string BlobTypeLetters() const;
  // The script object without a reference (it holds the field object).
  ISupports *Face();
  // The structure as the rowset's table describes the field now; a
  // calculated field's has its name only.
  const CFieldStructure &Structure();
  // A structure's field, still in its structure; raises 220 when it went.
  CStructureField &EditedField();
  // The edited field's number in its structure.
  int EditedNumber();
  // Stores a minimum, maximum or default given to a structure's field as
  // text: a text the data driver refuses for the type is shown in an error
  // box and not stored.
  void SetCheckText(std::string &text, const CVar &cell);
  // A minimum, maximum or default: a rowset's field reads its value, a
  // structure's field reads and sets its text.
  void CheckProperty(CVar CFieldStructure::*value, std::string FieldChecks::*text, CVar &cell, int set);

  CAutoDispatch *m_wrapper = nullptr;
  CXenoRowSet *m_rowset = nullptr;  // not counted: the rowset detaches its fields when it goes
  ISupports *m_parent = nullptr;    // a calculated field's
  bool m_parentCounted = false;     // false while the parent is the array holding the field
  uint16_t m_number = 0;
  std::string m_name;
  uint16_t m_type = 0;
  uint16_t m_subtype = 0;
  int32_t m_length = 0;
  int32_t m_decimals = 0;
  int m_class = 0;
  bool m_calculated = false;
  bool m_insideCanChange = false;
  CVar m_value{};  // a calculated field's value
  CTableStructure *m_owner = nullptr;  // a structure's field: its structure and entry (not counted)
  CStructureField *m_field = nullptr;
  bool m_override = false;
  std::string m_typeName;
  CFieldStructure m_structure;
};

// The field object behind a field's script object; null for any other object.
CFieldProps *FieldObjectOf(ISupports *face);
