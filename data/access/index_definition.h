// Index definitions: `CDbIndex` (script classes "Index", an index over a
// list of fields, and "DbfIndex", a Koral tag over an expression) and
// `CDbIndexField` ("IndexField", one key field of an Index). Scripts fill
// one to have an index made; the data layer fills them to describe the
// indexes a table already has. They only hold values: nothing is checked
// until an index is made from one.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/var.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;

// Interface 159, in slot order; accessors take (value, set) and answer the
// current value.
class IDbIndex {
 public:
  virtual ISupports *Parent() = 0;
  // The list of IndexField objects (its script object, not counted).
  virtual ISupports *FieldsList() = 0;
  virtual void ExpressionBlock(CVar &cell, int set) = 0;
  virtual void ForBlock(CVar &cell, int set) = 0;
  virtual const char *Expression(const char *text, int set) = 0;
  virtual const char *ForExpression(const char *text, int set) = 0;
  // Field names separated by ";".
  virtual const char *FieldsText(const char *text, int set) = 0;
  virtual const char *IndexName(const char *text, int set) = 0;
  virtual int32_t Descending(int32_t value, int set) = 0;
  virtual int32_t CaseSensitive(int32_t value, int set) = 0;
  virtual int32_t Unique(int32_t value, int set) = 0;
  virtual int32_t Distinct(int32_t value, int set) = 0;
  virtual int32_t Type(int32_t value, int set) = 0;
  virtual int32_t Primary(int32_t value, int set) = 0;

 protected:
  ~IDbIndex() = default;
};

// Interface 167.
class IDbIndexField {
 public:
  virtual ISupports *Parent() = 0;
  virtual const char *FieldName(const char *text, int set) = 0;
  virtual int32_t Descending(int32_t value, int set) = 0;

 protected:
  ~IDbIndexField() = default;
};

enum class IndexKind : int32_t { kFieldList = 0, kDbf = 1 };

class CDbIndex : public CSupports, public IDbIndex {
 public:
  // The parent is not counted: it owns the definition or outlives it.
  CDbIndex(ISupports *parent, IndexKind kind);
  ~CDbIndex() override;
  void *GetInterface(int id) override;

  ISupports *Parent() override { return m_parent; }
  ISupports *FieldsList() override { return m_fields; }
  void ExpressionBlock(CVar &cell, int set) override;
  void ForBlock(CVar &cell, int set) override;
  const char *Expression(const char *text, int set) override;
  const char *ForExpression(const char *text, int set) override;
  const char *FieldsText(const char *text, int set) override;
  const char *IndexName(const char *text, int set) override;
  int32_t Descending(int32_t value, int set) override;
  int32_t CaseSensitive(int32_t value, int set) override;
  int32_t Unique(int32_t value, int set) override;
  int32_t Distinct(int32_t value, int set) override;
  int32_t Type(int32_t value, int set) override;
  int32_t Primary(int32_t value, int set) override;


  ISupports *ScriptObject();
  // Makes the fields list, owned by the definition's script object.
  void CreateFieldsList(ISupports *face);

 private:
  CAutoDispatch *m_wrapper = nullptr;
  ISupports *m_parent;
  ISupports *m_fields = nullptr;  // counted: the list's script object
  IndexKind m_kind;
  int32_t m_descending = 0;
  int32_t m_caseSensitive = 1;
  int32_t m_unique = 0;
  int32_t m_distinct = 0;
  int32_t m_primary = 0;
  int32_t m_type = 0;
  CVar m_expressionBlock{};
  CVar m_forBlock{};
  std::string m_expression, m_forExpression, m_indexName, m_fieldsText;
};

class CDbIndexField : public CSupports, public IDbIndexField {
 public:
  explicit CDbIndexField(ISupports *parent) : m_parent(parent) {}
  void *GetInterface(int id) override;

  ISupports *Parent() override { return m_parent; }
  const char *FieldName(const char *text, int set) override;
  int32_t Descending(int32_t value, int set) override;


  ISupports *ScriptObject();

 private:
  CAutoDispatch *m_wrapper = nullptr;
  ISupports *m_parent;
  std::string m_fieldName;
  int32_t m_descending = 0;
};

// Each returns the new object's script object with one reference for the
// caller.
ISupports *NewIndexDefinition(ISupports *parent, IndexKind kind);
ISupports *NewIndexField(ISupports *parent, const std::string &name, bool descending);
