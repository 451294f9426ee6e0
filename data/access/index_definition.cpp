// The Index, DbfIndex and IndexField classes and their constructors. The
// definitions are plain holders; a table reads them when it makes an index.
#include "data/access/index_definition.h"

#include "data/access/data_property_ids.h"
#include "data/access/object_array.h"
#include "foundation/compiler_messages.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"

namespace {

constexpr int kIndexDefinitionWrongTypeError = 163;
constexpr int kNotACodeBlockMessage = 139;

// With `set` the text replaces the field, and a null text is stored as "". A read leaves the field
// alone and ignores `text`. The returned pointer belongs to the field's string, so it holds only
// until the next set or until the definition goes; a caller that keeps the text must copy it.
const char *IndexDefinitionStore(std::string &field, const char *text, int set) {
  if (set) field = text ? text : "";
  return field.c_str();
}

// Flags are kept as 0 or 1 whatever a caller passes: a set with 5 or -1 stores and answers 1. Code
// that reads a flag can therefore compare it with 1.
int32_t StoreFlag(int32_t &field, int32_t value, int set) {
  if (set) field = value != 0;
  return field;
}

// Copies in one of two directions: with `set` from the cell to the field, otherwise from the field
// to the cell. `CVar::Assign` takes the source first, so the two calls differ only in their
// argument order.
void StoreCodeBlock(CVar &field, CVar &cell, int set) {
  if (set) {
    // The tag is tested before anything is assigned, so a refused value leaves the earlier block
    // in place. An empty cell is refused too, which means a stored block can be replaced but not
    // cleared this way.
    if (cell.tag != TAG_CODEBLOCK) RaiseErrorText(kIndexDefinitionWrongTypeError, CompilerMessage(kNotACodeBlockMessage));
    CVar::Assign(cell, field);
    return;
  }
  CVar::Assign(field, cell);
}

// For `parent`, which is fixed by the constructor: scripts cannot assign it, and the source writer
// leaves it out.
constexpr uint32_t kIdentity = kPropReadOnly | kPropNeverStreamed;
constexpr uint32_t kStreamed = kPropStreamedWhenChanged;

// The accessor is a template argument, so each row gets an `Accessor` of its own at compile time.
// The row names the interface it works on, and `CDbIndex::GetInterface` has to answer that id for
// the property to work.
template <auto Op>
constexpr PropertyDescriptor IndexRow(uint32_t id, const char *name, int32_t type, uint32_t flags) {
  return PlainPropertyRow(id, name, type, flags, IID_IDbIndex, Accessor<Op>);
}
PropertyDescriptor indexDefinitionParentRow = IndexRow<&IDbIndex::Parent>(kPropIdIndexParent, "parent", kPropTypeObject, kIdentity);
PropertyDescriptor indexNameRow =
    IndexRow<&IDbIndex::IndexName>(kPropIdIndexName, "indexName", kPropTypeText, kStreamed);
// The script property `fields` is the text with the names, kept in `m_fieldsText`. It is separate
// from the object list in `m_fields`, although `CreateFieldsList` gives that list the same name;
// setting one does not change the other here.
PropertyDescriptor fieldsTextRow =
    IndexRow<&IDbIndex::FieldsText>(kPropIdIndexFields, "fields", kPropTypeText, kPropNeverStreamed);
PropertyDescriptor expressionRow =
    IndexRow<&IDbIndex::Expression>(kPropIdIndexExpression, "expression", kPropTypeText, kStreamed);
PropertyDescriptor forExpressionRow =
    IndexRow<&IDbIndex::ForExpression>(kPropIdIndexForExpression, "forExpression", kPropTypeText, kStreamed);
PropertyDescriptor descendingRow =
    IndexRow<&IDbIndex::Descending>(kPropIdIndexDescending, "descending", kPropTypeLogical, kStreamed);
// The declared default is false although a new Index starts true, so the
// source writer always writes it.
PropertyDescriptor caseSensitiveRow =
    IndexRow<&IDbIndex::CaseSensitive>(kPropIdIndexCaseSensitive, "caseSensitive", kPropTypeLogical, kStreamed);
PropertyDescriptor uniqueRow = IndexRow<&IDbIndex::Unique>(kPropIdIndexUnique, "unique", kPropTypeLogical, kStreamed);

// The properties of an index over fields; a null ends the list. `Distinct`, `Primary`, `Type` and
// the two code blocks have no row in either index table, so they are reached through `IDbIndex`
// and not as properties.
PropertyDescriptor *const indexProperties[] = {&ClassNameRow,  &indexDefinitionParentRow,        &indexNameRow, &fieldsTextRow,
                                               &caseSensitiveRow, &descendingRow, &uniqueRow,    nullptr};
// A tag is defined by expressions, so `expression` and `forExpression` stand here in place of
// `fields` and `caseSensitive`. The other rows are shared with the list above, and a change to one
// of them shows in both classes.
PropertyDescriptor *const dbfIndexProperties[] = {&ClassNameRow,     &indexDefinitionParentRow,     &indexNameRow, &expressionRow,
                                                  &forExpressionRow, &descendingRow, &uniqueRow,    nullptr};

template <auto Op>
constexpr PropertyDescriptor IndexDefinitionFieldRow(uint32_t id, const char *name, int32_t type, uint32_t flags) {
  return PlainPropertyRow(id, name, type, flags, IID_IDbIndexField, Accessor<Op>);
}
PropertyDescriptor fieldParentRow =
    IndexDefinitionFieldRow<&IDbIndexField::Parent>(kPropIdIndexFieldParent, "parent", kPropTypeObject, kIdentity);
PropertyDescriptor indexDefinitionFieldNameRow =
    IndexDefinitionFieldRow<&IDbIndexField::FieldName>(kPropIdIndexFieldName, "fieldName", kPropTypeText, kStreamed);
PropertyDescriptor fieldDescendingRow =
    IndexDefinitionFieldRow<&IDbIndexField::Descending>(kPropIdIndexFieldDescending, "descending", kPropTypeLogical, kStreamed);
PropertyDescriptor *const indexFieldProperties[] = {&ClassNameRow, &fieldParentRow, &indexDefinitionFieldNameRow,
                                                    &fieldDescendingRow, nullptr};

// One closing row and no methods; the three classes share it, as they share the empty event list.
MethodDescriptor indexDefinitionNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t indexDefinitionNoEvents[] = {kEndOfEvents};
const ClassDescriptor indexClass = {"Index", indexProperties, indexDefinitionNoMethods, indexDefinitionNoEvents};
const ClassDescriptor dbfIndexClass = {"DbfIndex", dbfIndexProperties, indexDefinitionNoMethods, indexDefinitionNoEvents};
const ClassDescriptor indexFieldClass = {"IndexField", indexFieldProperties, indexDefinitionNoMethods, indexDefinitionNoEvents};
CDispatchMap *indexClassMap = nullptr;
CDispatchMap *dbfIndexClassMap = nullptr;
CDispatchMap *indexFieldClassMap = nullptr;

// A constructor's optional first argument, the parent; none for anything
// that is not an object.
ISupports *ParentArgument(int32_t count, va_list list) {
  // The argument list is read here, once, between the constructor's `va_start` and `va_end`. The
  // count is tested before the first argument is looked at, so `new Index()` gives a null parent
  // instead of reading an argument that was not passed.
  CMethodArguments arguments(count, list);
  if (arguments.Count() == 0 || arguments[0].tag != TAG_OBJECT) return nullptr;
  return CVar::GetObject(arguments[0]);
}

// The part the two index constructors share; only the kind differs, and it later decides the
// script class.
ISupports *NewIndexFrom(IndexKind kind, int32_t count, va_list list) {
  ISupports *parent = ParentArgument(count, list);
  ISupports *face = NewIndexDefinition(parent, kind);
  return face;
}

ISupports *ConstructIndex(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  ISupports *face = NewIndexFrom(IndexKind::kFieldList, count, list);
  va_end(list);
  return face;
}

ISupports *ConstructDbfIndex(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  ISupports *face = NewIndexFrom(IndexKind::kDbf, count, list);
  va_end(list);
  return face;
}

// The parent is taken out before `va_end`, as the list cannot be read after it. The new field
// starts with an empty name and ascending; a script sets both through the properties.
ISupports *ConstructIndexField(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  ISupports *parent = ParentArgument(count, list);
  va_end(list);
  return NewIndexField(parent, "", false);
}

// One declared argument, an object. The variable-argument flag in the descriptors below lets
// scripts leave it out, which `ParentArgument` answers with null.
constexpr int32_t indexDefinitionConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor indexConstructor = {"Index::Index", NativeEntryOf(&ConstructIndex), 1 | kBuiltinVarArgs,
                                            indexDefinitionConstructorTypes};
const BuiltinDescriptor dbfIndexConstructor = {"DbfIndex::DbfIndex", NativeEntryOf(&ConstructDbfIndex),
                                               1 | kBuiltinVarArgs, indexDefinitionConstructorTypes};
const BuiltinDescriptor indexFieldConstructor = {"IndexField::IndexField", NativeEntryOf(&ConstructIndexField),
                                                 1 | kBuiltinVarArgs, indexDefinitionConstructorTypes};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool indexClassesRegistered = RegisterBuiltinDescriptor(indexConstructor) &&
                                           RegisterBuiltinDescriptor(dbfIndexConstructor) &&
                                           RegisterBuiltinDescriptor(indexFieldConstructor);

// `m_fields` stays null here, because the list needs the script object as its owner and that does
// not exist yet; `CreateFieldsList` fills it in afterwards.
CDbIndex::CDbIndex(ISupports *parent, IndexKind kind) : m_parent(parent), m_kind(kind) {
  CVar::Init(m_expressionBlock);
  CVar::Init(m_forBlock);
}

CDbIndex::~CDbIndex() {
  // Set before anything is released: an object that counts this one up and down during the cleanup
  // then cannot bring the count to zero and delete it a second time.
  m_refCount = kCountDuringCleanup;
  // Null when the definition goes before `CreateFieldsList` ran.
  if (m_fields) m_fields->Release();
  CVar::Release(m_expressionBlock);
  CVar::Release(m_forBlock);
}

// Answers one interface and null for every other id. The pointer is handed out without raising the
// count.
void *CDbIndex::GetInterface(int id) { return id == IID_IDbIndex ? static_cast<IDbIndex *>(this) : nullptr; }

void CDbIndex::ExpressionBlock(CVar &cell, int set) { StoreCodeBlock(m_expressionBlock, cell, set); }
void CDbIndex::ForBlock(CVar &cell, int set) { StoreCodeBlock(m_forBlock, cell, set); }
const char *CDbIndex::Expression(const char *text, int set) { return IndexDefinitionStore(m_expression, text, set); }
const char *CDbIndex::ForExpression(const char *text, int set) { return IndexDefinitionStore(m_forExpression, text, set); }
const char *CDbIndex::FieldsText(const char *text, int set) { return IndexDefinitionStore(m_fieldsText, text, set); }
const char *CDbIndex::IndexName(const char *text, int set) { return IndexDefinitionStore(m_indexName, text, set); }
int32_t CDbIndex::Descending(int32_t value, int set) { return StoreFlag(m_descending, value, set); }
int32_t CDbIndex::CaseSensitive(int32_t value, int set) { return StoreFlag(m_caseSensitive, value, set); }
int32_t CDbIndex::Unique(int32_t value, int set) { return StoreFlag(m_unique, value, set); }
int32_t CDbIndex::Distinct(int32_t value, int set) { return StoreFlag(m_distinct, value, set); }
int32_t CDbIndex::Primary(int32_t value, int set) { return StoreFlag(m_primary, value, set); }
// The type is a number and not a flag, so it is stored as given and does not go through
// `StoreFlag`, which would turn 2 into 1.
int32_t CDbIndex::Type(int32_t value, int set) {
  if (set) m_type = value;
  return m_type;
}

// The kind given at construction picks the class and so the set of properties a script sees. The
// class and its map must be changed together, as each map belongs to one class.
ISupports *CDbIndex::ScriptObject() {
  return m_kind == IndexKind::kDbf ? WrapperOf(this, m_wrapper, dbfIndexClass, dbfIndexClassMap)
                                   : WrapperOf(this, m_wrapper, indexClass, indexClassMap);
}

// To be called once for each definition: the pointer is overwritten without releasing an earlier
// list. The reference received here is the one the destructor gives back.
void CDbIndex::CreateFieldsList(ISupports *face) { m_fields = NewObjectArray(face, InternCString("fields")); }

void *CDbIndexField::GetInterface(int id) {
  return id == IID_IDbIndexField ? static_cast<IDbIndexField *>(this) : nullptr;
}

const char *CDbIndexField::FieldName(const char *text, int set) { return IndexDefinitionStore(m_fieldName, text, set); }
int32_t CDbIndexField::Descending(int32_t value, int set) { return StoreFlag(m_descending, value, set); }

ISupports *CDbIndexField::ScriptObject() {
  return WrapperOf(this, m_wrapper, indexFieldClass, indexFieldClassMap);
}

// The order matters. The script object is made first and takes over the definition, and only then
// can the list be created with it as owner. `index` is still usable after the hand-over because
// the script object holds it.
ISupports *NewIndexDefinition(ISupports *parent, IndexKind kind) {
  auto *index = new CDbIndex(parent, kind);
  ISupports *face = HandOverToFace(*index, index->ScriptObject());
  index->CreateFieldsList(face);
  return face;
}

// Fills the field through its own setters, so the name and the flag are stored just as when a
// script assigns them: `true` becomes 1.
ISupports *NewIndexField(ISupports *parent, const std::string &name, bool descending) {
  auto *field = new CDbIndexField(parent);
  field->FieldName(name.c_str(), 1);
  field->Descending(descending, 1);
  return HandOverToFace(*field, field->ScriptObject());
}
