// The field object behind one script field: a field of a rowset's `fields`
// array ("DbfField", "PdxField" or "SqlField" by the rowset's table), or a
// calculated field a script makes with `new CalcField(name)`. It gives the
// field's value to scripts and takes new values through the rowset with the
// events canChange, onChange, beforeGetValue and onGotValue, and copies BLOB
// fields to and from files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/var.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
class CMethodArguments;
class CXenoRowSet;
struct EngineFieldDescriptor;

class IFieldProps {
 public:
  virtual ISupports *Parent(ISupports *parent, int set) = 0;
  virtual const char *FieldName() = 0;
  virtual const char *Type() = 0;
  virtual void Value(CVar &cell, int set) = 0;
  virtual int32_t Length() = 0;
  virtual int32_t Decimals() = 0;
  virtual int32_t ReadOnly() = 0;

 protected:
  ~IFieldProps() = default;
};

class IBlobField {
 public:
  // (file name, optional argument): true.
  virtual int32_t CopyToFile(const CMethodArguments &arguments) = 0;
  virtual int32_t ReplaceFromFile(const CMethodArguments &arguments) = 0;

 protected:
  ~IBlobField() = default;
};

class CFieldProps : public CSupports, public IFieldProps, public IBlobField, public IName {
 public:
  // A field of the rowset's table; the script class follows the table.
  CFieldProps(CXenoRowSet *rowset, uint16_t number, const EngineFieldDescriptor &descriptor);
  // A calculated field of that name.
  explicit CFieldProps(const std::string &name);
  ~CFieldProps() override;
  void *GetInterface(int id) override;

  ISupports *Parent(ISupports *parent, int set) override;
  const char *FieldName() override;
  const char *Type() override;
  void Value(CVar &cell, int set) override;
  int32_t Length() override;
  int32_t Decimals() override;
  int32_t ReadOnly() override;
  int32_t CopyToFile(const CMethodArguments &arguments) override;
  int32_t ReplaceFromFile(const CMethodArguments &arguments) override;

  // The rowset went: the field object answers as a closed one.
  void Detach() { m_rowset = nullptr; }
  bool SameAs(const EngineFieldDescriptor &descriptor) const;
  bool IsCalculated() const { return m_calculated; }

  const char *GetObjectName() override { return m_name.c_str(); }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }
  ISupports *ScriptObject();

 private:
  // The field's reference in the rowset; raises 220 once the rowset went.
  const CVar &Reference();
  // The script object without a reference (it holds the field object).
  ISupports *Face();

  CAutoDispatch *m_wrapper = nullptr;
  CXenoRowSet *m_rowset = nullptr;  // not counted: the rowset detaches its fields when it goes
  ISupports *m_parent = nullptr;    // a calculated field's, counted
  uint16_t m_number = 0;
  std::string m_name;
  uint16_t m_type = 0;
  int32_t m_length = 0;
  int32_t m_decimals = 0;
  int m_class = 0;
  bool m_calculated = false;
  bool m_insideCanChange = false;
  CVar m_value{};  // a calculated field's value
  std::string m_typeName;
};
