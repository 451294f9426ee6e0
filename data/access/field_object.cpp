// Field objects: a rowset field's value read and written through its rowset
// with the field events, calculated fields holding their own value, a table
// structure's fields editing their entry, and the copies of BLOB fields to
// and from files.
#include "data/access/field_object.h"

#include <strings.h>

#include <cstdarg>

#include "data/access/data_property_ids.h"
#include "data/access/rowset.h"
#include "data/access/table_structure.h"
#include "data/engine/work_area_context.h"
#include "data/engine/blob_files.h"
#include "data/engine/field_values.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/text_helpers.h"
#include "foundation/value_text.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/class_map.h"
#include "objects/dispatch_bag.h"
#include "objects/event_firing.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kTooFewArgumentsError = 58;
// BLOB field types as the rowset's field descriptions give them: the
// engine's logical BLOB type with its subtypes, and Koral's own types.
constexpr uint16_t kBlobLogicalType = 3;
constexpr uint16_t kOleSubtype = 25;
constexpr uint16_t kBinarySubtype = 26;
constexpr uint16_t kKoralOleType = 520;
constexpr uint16_t kKoralBinaryType = 521;
constexpr int kTooManyArgumentsError = 59;
constexpr int kNotTextError = 177;
constexpr int kNotBlobError = 195;
constexpr int kClosedError = 220;
constexpr int kFieldObjectTypeMismatchError = 163;
constexpr uint8_t kFieldObjectBlobMemo = 1;
constexpr uint8_t kFieldObjectBlobBinary = 2;
constexpr uint8_t kFieldObjectBlobOle = 4;
constexpr int kImageFileType = 20;
constexpr int kTextFileType = 38;
constexpr UINT kImportPrompt = 20589;
constexpr DWORD kResolveImport = kResolveSearch | kResolveNoReserved;

enum FieldClass {
  kDbfField,
  kPdxField,
  kSqlField,
  kCalcField,
  // A structure's fields, by what their type can be given.
  kFieldProp,
  kFieldPropVar,
  kFieldPropReq,
  kFieldPropReqDef,
  kFieldPropReqDefVar,
  kFieldPropReqMinVar,
  kFieldClassCount
};

// The property set of a structure's field. Every set carries the name, type
// and sizes; "Req" adds required, "Def" the default, "Min" the minimum,
// maximum and default, "Var" the picture and the lookups. By the data
// driver's editing kind of the type: an automatic number (2) takes nothing, a
// logical (4) no bounds, a BLOB (kind 1 of a BLOB type) only required, every
// other type of kinds 1, 5 and 6 (characters, dates, numbers, bytes; on a
// server every type but BLOBs) everything; the kinds no driver of ours
// answers (3, 7) take the picture and lookups, or required and the default.
// A driver that keeps no validity settings gives the bare set.
int StructureFieldClass(CDataDriver &driver, int16_t typeIndex, bool validity) {
  constexpr int32_t kBlobType = 3;
  if (!validity) return kFieldProp;
  const EngineFieldType *type = driver.FieldType(typeIndex);
  switch (driver.EditingKind(typeIndex)) {
    case 1: return type && type->logicalType == kBlobType ? kFieldPropReq : kFieldPropReqMinVar;
    case 2: return kFieldProp;
    case 3: return kFieldPropVar;
    case 4: return kFieldPropReqDefVar;
    case 5: case 6: return kFieldPropReqMinVar;
    default: return kFieldPropReqDef;
  }
}

bool IsLogicalClass(const CVar &value) { return CVar::Flags(value) & TF_LOGICAL; }

}  // namespace

// A check a field does not have reads as null.
CFieldStructure::CFieldStructure() {
  for (CVar *cell : {&minimum, &maximum, &defaultValue}) {
    CVar::Init(*cell);
    CVar::SetTag(*cell, TAG_NULL);
  }
}

CFieldStructure::~CFieldStructure() {
  for (CVar *cell : {&minimum, &maximum, &defaultValue}) CVar::Release(*cell);
}

void CFieldStructure::ClearChecks() {
  for (CVar *cell : {&minimum, &maximum, &defaultValue}) {
    CVar::Clear(*cell);
    CVar::SetTag(*cell, TAG_NULL);
  }
  for (std::string *text : {&minimumText, &maximumText, &defaultText, &picture, &lookupTable}) text->clear();
  required = 0;
  lookupType = 0;
  typeIndex = -1;
}

CFieldProps::CFieldProps(CXenoRowSet *rowset, uint16_t number, const EngineFieldDescriptor &descriptor)
    : m_rowset(rowset),
      m_number(number),
      m_name(descriptor.name),
      m_type(descriptor.type),
      m_subtype(descriptor.subtype),
      m_length(descriptor.units1),
      m_decimals(descriptor.units2) {
  if (!rowset->IsLocal())
    m_class = kSqlField;
  else
    m_class = strcasecmp(rowset->DriverType().c_str(), "PARADOX") == 0 ? kPdxField : kDbfField;
}

CFieldProps::CFieldProps(const std::string &name) : m_name(name), m_class(kCalcField), m_calculated(true) {
  CVar::Init(m_value);
  CVar::SetCString(m_value, "");
}

CFieldProps::CFieldProps(CTableStructure &owner, CStructureField &field, bool override)
    : m_name(field.name),
      m_class(StructureFieldClass(owner.GetDataDriver(), static_cast<int16_t>(field.typeIndex), owner.SupportsValidity())),
      m_owner(&owner),
      m_field(&field),
      m_override(override) {}

CFieldProps::~CFieldProps() {
  if (m_calculated) CVar::Release(m_value);
  if (m_parent && m_parentCounted) m_parent->Release();
}

void *CFieldProps::GetInterface(int id) {
  switch (id) {
    case IID_IFieldProps: return static_cast<IFieldProps *>(this);
    case IID_IBlobField: return static_cast<IBlobField *>(this);
    case IID_IName: return static_cast<IName *>(this);
    // A control bound to the field hears the rowset's notices.
    case IID_IRowSetNotify: return m_rowset ? m_rowset->GetInterface(id) : nullptr;
    default: return nullptr;
  }
}

const CVar &CFieldProps::Reference() {
  if (!m_rowset) RaiseError(kClosedError);
  return m_rowset->FieldReference(m_number);
}

const CVar *CFieldProps::TableFieldReference() {
  if (m_calculated || m_owner || !m_rowset) return nullptr;
  return &m_rowset->FieldReference(m_number);
}

// A rowset's field belongs to its rowset's fields; a calculated field and a
// structure's field take the parent they are given.
ISupports *CFieldProps::Parent(ISupports *parent, int set) {
  if (!m_calculated && !m_owner) return m_rowset ? m_rowset->Fields() : nullptr;
  if (set) {
    if (parent) parent->AddRef();
    if (m_parent && m_parentCounted) m_parent->Release();
    m_parent = parent;
    m_parentCounted = parent != nullptr;
  }
  return m_parent;
}

void CFieldProps::TakeArrayParent(ISupports *array) {
  if (!m_calculated || m_parent) return;
  m_parent = array;
  m_parentCounted = false;
}

void CFieldProps::LeaveArrayParent(ISupports *array) {
  if (m_parent == array && !m_parentCounted) m_parent = nullptr;
}

CFieldProps *FieldObjectOf(ISupports *face) {
  return face ? static_cast<CFieldProps *>(GetInterfaceAs<IFieldProps>(face, IID_IFieldProps)) : nullptr;
}

// The letters of a BLOB field's type, from the rowset's description of it.
std::string CFieldProps::BlobTypeLetters() const {
  switch (m_type) {
    case kBlobLogicalType: return m_subtype == kOleSubtype ? "G" : m_subtype == kBinarySubtype ? "B" : "M";
    case kKoralOleType: return "G";
    case kKoralBinaryType: return "B";
    default: return "M";
  }
}

const char *CFieldProps::FieldName() { return m_field ? m_field->name.c_str() : m_name.c_str(); }

// A structure's field names its type as the data driver does; the type can
// change while the structure is edited, so the name is not kept.
const char *CFieldProps::Type() {
  if (m_owner)
    m_typeName = m_owner->GetFieldTypeName(EditedNumber());
  else if (m_calculated)
    m_typeName = GetValueTypeName(m_value, true);
  else if (CVar::Flags(Reference()) & TF_MEMO)
    m_typeName = GetTypeLettersName(BlobTypeLetters());  // a rowset's slot has no work-area driver to ask
  else
    m_typeName = GetValueTypeName(Reference(), false);
  return m_typeName.c_str();
}

int32_t CFieldProps::Length() {
  if (m_owner) return m_owner->GetFieldLength(EditedNumber());
  if (m_calculated) return static_cast<int32_t>(StoreTextOf(m_value, 0x7FFF).size());
  return m_length;
}

int32_t CFieldProps::Decimals() {
  if (m_owner) return EditedField().decimals;
  return m_calculated ? 0 : m_decimals;
}

int32_t CFieldProps::ReadOnly() {
  return m_calculated || !m_rowset || (ReadFieldRef(m_rowset->FieldReference(m_number)).flags & kFieldReadOnly);
}

const CFieldStructure &CFieldProps::Structure() {
  if (m_calculated) {
    m_structure.name = m_name;
    return m_structure;
  }
  Reference();
  m_rowset->DescribeField(m_number, m_structure);
  return m_structure;
}

// A field deleted from its structure answers as a closed one too.
int CFieldProps::EditedNumber() {
  const int number = m_owner && m_field ? m_owner->NumberOf(*m_field) : -1;
  if (number < 0) RaiseError(kClosedError);
  return number;
}

CStructureField &CFieldProps::EditedField() {
  EditedNumber();
  return *m_field;
}

int32_t CFieldProps::Precision(int32_t value, int set) {
  if (!m_owner) return Structure().width;
  if (set) m_owner->SetFieldLength(EditedNumber(), static_cast<int16_t>(value));
  return m_owner->GetFieldLength(EditedNumber());
}

int32_t CFieldProps::Scale(int32_t value, int set) {
  if (!m_owner) return Structure().scale;
  if (set) m_owner->SetFieldDecimals(EditedNumber(), static_cast<int16_t>(value));
  return EditedField().decimals;
}

int32_t CFieldProps::Required(int32_t value, int set) {
  if (!m_owner) return Structure().required;
  FieldChecks &checks = EditedField().checks;
  if (set) checks.required = value != 0;
  return checks.required;
}

int32_t CFieldProps::LookupType() { return m_owner ? EditedField().checks.lookupType : Structure().lookupType; }

const char *CFieldProps::Picture(const char *text, int set) {
  if (!m_owner) return Structure().picture.c_str();
  std::string &picture = EditedField().checks.picture;
  if (set) picture = text ? text : "";
  return picture.c_str();
}

const char *CFieldProps::LookupTable(const char *text, int set) {
  if (!m_owner) return Structure().lookupTable.c_str();
  std::string &table = EditedField().checks.lookupTable;
  if (set) table = text ? text : "";
  return table.c_str();
}

void CFieldProps::SetCheckText(std::string &text, const CVar &cell) {
  const std::string given = cell.tag == TAG_NULL     ? std::string()
                            : cell.tag == TAG_STRING ? StoreTextOf(cell, 0x7FFF)
                                                     : TrimBlanks(FormatValueToText(cell, false).c_str());
  const int16_t type = static_cast<int16_t>(EditedField().typeIndex);
  if (!given.empty() && !m_owner->GetDataDriver().CheckDefaultText(type, given)) {
    ShowErrorBox(FormatErrorText(kFieldObjectTypeMismatchError, given.c_str()), nullptr);
    return;
  }
  text = given;
}

namespace {
// A structure's check text as a script reads it: null when there is none.
void CheckTextToCell(const std::string &text, CVar &cell) {
  CVar::Clear(cell);
  if (text.empty())
    CVar::SetTag(cell, TAG_NULL);
  else
    CVar::SetCString(cell, text.c_str());
}
}  // namespace

void CFieldProps::CheckProperty(CVar CFieldStructure::*value, std::string FieldChecks::*text, CVar &cell, int set) {
  if (!m_owner) {
    if (!set) CVar::Assign(Structure().*value, cell);
    return;
  }
  std::string &stored = EditedField().checks.*text;
  if (set)
    SetCheckText(stored, cell);
  else
    CheckTextToCell(stored, cell);
}

void CFieldProps::Minimum(CVar &cell, int set) {
  CheckProperty(&CFieldStructure::minimum, &FieldChecks::minimum, cell, set);
}
void CFieldProps::Maximum(CVar &cell, int set) {
  CheckProperty(&CFieldStructure::maximum, &FieldChecks::maximum, cell, set);
}
void CFieldProps::Default(CVar &cell, int set) {
  CheckProperty(&CFieldStructure::defaultValue, &FieldChecks::defaultValue, cell, set);
}

void CFieldProps::ProtectValidityMembers(bool all) {
  ISupports *face = ScriptObject();
  const SessionDatabase *database = m_owner ? m_owner->GetDatabase() : nullptr;
  const bool keepWritable = m_override || (m_owner && m_owner->GetDataDriver().IsParadox()) ||
                            (database && !database->standard && database->serverType == 4);
  const struct {
    const char *name;
    bool readOnly;
  } members[] = {{"required", all || !keepWritable},
                 {"minimum", all},
                 {"maximum", all},
                 {"default", all || !keepWritable}};
  for (const auto &member : members) {
    uint32_t handle = 0;
    // A property set without the member has nothing to protect.
    if (!m_wrapper->FindMember(InternNameCopy(member.name), &handle, 0)) continue;
    const uint32_t flags = m_wrapper->GetSlotFlags2(handle) & ~kSlot2ReadOnlyAtRunTime;
    m_wrapper->SetSlotFlags2(handle, member.readOnly ? flags | kSlot2ReadOnlyAtRunTime : flags);
  }
  face->Release();
}

// Items 1 and 0 (date, time) of the lock that refused this rowset, 4 and 3
// of the lock held on the current record now, and 5 its holder.
namespace {
std::string Joined(const std::string &date, const std::string &time) {
  return date.empty() || time.empty() ? date + time : date + " " + time;
}
}  // namespace

std::string CFieldProps::RefusedLockTime() {
  return m_rowset ? Joined(m_rowset->LockInfo(1), m_rowset->LockInfo(0)) : std::string();
}
std::string CFieldProps::CurrentLockTime() {
  return m_rowset ? Joined(m_rowset->LockInfo(4), m_rowset->LockInfo(3)) : std::string();
}
std::string CFieldProps::CurrentLockHolder() { return m_rowset ? m_rowset->LockInfo(5) : std::string(); }

void CFieldProps::Value(CVar &cell, int set) {
  if (set) {
    if (m_calculated) {
      CVar::Assign(cell, m_value);
      return;
    }
    Reference();
    // A canChange handler answering false keeps the field as it is.
    m_insideCanChange = true;
    const TaskResult allowed = FireCanChange(Face(), &cell);
    m_insideCanChange = false;
    if (allowed && IsLogicalClass(**allowed) && !(*allowed)->w0.n) return;
    m_rowset->StoreField(m_number, cell);
    FireOnChange76(Face());
    return;
  }
  // A beforeGetValue handler's answer is what the script sees.
  if (TaskResult replaced = FireBeforeGetValue(Face()); replaced && (*replaced)->tag != TAG_NULL) {
    CVar::Assign(**replaced, cell);
  } else if (m_calculated) {
    CVar::Assign(m_value, cell);
  } else {
    Reference();
    m_rowset->FieldValue(m_number, cell);
  }
  FireOnGotValue(Face());
}

bool CFieldProps::SameAs(const EngineFieldDescriptor &descriptor) const {
  return strcasecmp(m_name.c_str(), descriptor.name) == 0 && m_type == descriptor.type;
}

int32_t CFieldProps::CopyToFile(const CMethodArguments &arguments) {
  if (arguments.Count() < 1) RaiseErrorText(kTooFewArgumentsError, "1");
  if (arguments.Count() > 2) RaiseErrorText(kTooManyArgumentsError, "2");
  const CVar &reference = m_calculated ? m_value : Reference();
  const FieldRefParts parts = ReadFieldRef(reference);
  uint32_t flags = 0;
  if (IsBlobFieldTag(parts.tag) && BlobKindOf(parts) == kFieldObjectBlobBinary) flags |= kExportBinary;
  // A second argument of the logical class appends, whatever its value.
  if (arguments.Count() > 1 && IsLogicalClass(arguments[1])) flags |= kExportAppend;
  if (m_calculated) RaiseError(kNotBlobError);
  ExportBlobFieldToFile(*m_rowset, flags, reference, StoreTextOf(arguments[0], 0x7FFF));
  return 1;
}

int32_t CFieldProps::ReplaceFromFile(const CMethodArguments &arguments) {
  if (arguments.Count() < 1) RaiseErrorText(kTooFewArgumentsError, "1");
  if (m_calculated) RaiseError(kNotBlobError);
  const CVar &reference = Reference();
  const FieldRefParts parts = ReadFieldRef(reference);
  if (!IsBlobFieldTag(parts.tag)) RaiseError(kNotBlobError);
  uint32_t flags = 0;
  int type = kTextFileType;
  switch (BlobKindOf(parts)) {
    case kFieldObjectBlobOle: flags = kImportOle, type = kNoFileType; break;
    case kFieldObjectBlobBinary: flags = kImportBinary, type = kImageFileType; break;
    case kFieldObjectBlobMemo:
      flags = kImportMemo;
      if (arguments.Count() > 2) RaiseErrorText(kTooManyArgumentsError, "2");
      if (arguments.Count() > 1) RaiseErrorText(kTooManyArgumentsError, "1");
      break;
    default: break;
  }
  // Any second argument that is not of the logical class appends.
  if (arguments.Count() > 1 && !IsLogicalClass(arguments[1])) flags |= kImportAppend;
  const std::string name = StoreTextOf(arguments[0], 0x7FFF);
  const char *resolved = nullptr;
  if (!ResolveFileNameArgument(name.empty() ? nullptr : name.c_str(), type, &resolved, kResolveImport, kImportPrompt,
                               false))
    return 1;
  ImportFileToBlobField(*m_rowset, reference, resolved, flags, 0, false);
  return 1;
}

// ---- The script classes ----
namespace {

constexpr uint32_t kReadOnlyRow = kPropReadOnly | kPropNeverStreamed;
template <auto Op>
constexpr PropertyDescriptor FieldRow(uint32_t id, const char *name, int32_t type, uint32_t flags = kReadOnlyRow) {
  return PlainPropertyRow(id, name, type, flags, IID_IFieldProps, Accessor<Op>);
}
PropertyDescriptor fieldObjectParentRow = FieldRow<&IFieldProps::Parent>(kPropIdFieldParent, "parent", kPropTypeObject, kPropNeverStreamed);
// Assigning the name does nothing.
PropertyDescriptor fieldNameRow =
    FieldRow<&IFieldProps::FieldName>(kPropIdFieldName, "fieldName", kPropTypeTextReadOnly, kPropNeverStreamed);
PropertyDescriptor typeRow = FieldRow<&IFieldProps::Type>(kPropIdFieldType, "type", kPropTypeText);
PropertyDescriptor lengthRow = FieldRow<&IFieldProps::Length>(kPropIdFieldLength, "length", kPropTypeInteger);
PropertyDescriptor decimalsRow = FieldRow<&IFieldProps::Decimals>(kPropIdFieldDecimals, "decimalLength", kPropTypeInteger);
PropertyDescriptor readOnlyRow = FieldRow<&IFieldProps::ReadOnly>(kPropIdFieldReadOnly, "readOnly", kPropTypeLogical);
PropertyDescriptor valueRow = FieldRow<&IFieldProps::Value>(kPropIdFieldValue, "value", kPropTypeValue, kPropNeverStreamed);
// The structure and checks: a table changes them by a restructure, never
// through a field of its rows.
PropertyDescriptor precisionRow = FieldRow<&IFieldProps::Precision>(kPropIdFieldPrecision, "precision", kPropTypeInteger);
PropertyDescriptor scaleRow = FieldRow<&IFieldProps::Scale>(kPropIdFieldScale, "scale", kPropTypeInteger);
PropertyDescriptor minimumRow = FieldRow<&IFieldProps::Minimum>(kPropIdFieldMinimum, "minimum", kPropTypeValue);
PropertyDescriptor maximumRow = FieldRow<&IFieldProps::Maximum>(kPropIdFieldMaximum, "maximum", kPropTypeValue);
PropertyDescriptor defaultRow = FieldRow<&IFieldProps::Default>(kPropIdFieldDefault, "default", kPropTypeValue);
PropertyDescriptor requiredRow = FieldRow<&IFieldProps::Required>(kPropIdFieldRequired, "required", kPropTypeLogical);
PropertyDescriptor pictureRow = FieldRow<&IFieldProps::Picture>(kPropIdFieldPicture, "picture", kPropTypeText);
PropertyDescriptor lookupTypeRow =
    FieldRow<&IFieldProps::LookupType>(kPropIdFieldLookupType, "lookupType", kPropTypeInteger);
PropertyDescriptor lookupTableRow =
    FieldRow<&IFieldProps::LookupTable>(kPropIdFieldLookupTable, "lookupTable", kPropTypeText);
PropertyDescriptor *const fieldProperties[] = {
    &ClassNameRow, &fieldObjectParentRow,  &fieldNameRow, &typeRow,     &lengthRow,   &decimalsRow,   &readOnlyRow,    &valueRow,
    &precisionRow, &scaleRow,   &minimumRow,   &maximumRow,  &defaultRow,  &requiredRow,   &pictureRow,     &lookupTypeRow,
    &lookupTableRow, nullptr};

// A structure's field: its sizes and the checks its property set offers can
// be set (ProtectValidityMembers may make the checks read-only again).
constexpr uint32_t kEditedRow = kPropNeverStreamed;
PropertyDescriptor editedPrecisionRow =
    FieldRow<&IFieldProps::Precision>(kPropIdFieldPrecision, "precision", kPropTypeInteger, kEditedRow);
PropertyDescriptor editedScaleRow = FieldRow<&IFieldProps::Scale>(kPropIdFieldScale, "scale", kPropTypeInteger, kEditedRow);
PropertyDescriptor editedMinimumRow =
    FieldRow<&IFieldProps::Minimum>(kPropIdFieldMinimum, "minimum", kPropTypeValue, kEditedRow);
PropertyDescriptor editedMaximumRow =
    FieldRow<&IFieldProps::Maximum>(kPropIdFieldMaximum, "maximum", kPropTypeValue, kEditedRow);
PropertyDescriptor editedDefaultRow =
    FieldRow<&IFieldProps::Default>(kPropIdFieldDefault, "default", kPropTypeValue, kEditedRow);
PropertyDescriptor editedRequiredRow =
    FieldRow<&IFieldProps::Required>(kPropIdFieldRequired, "required", kPropTypeLogical, kEditedRow);
PropertyDescriptor editedPictureRow =
    FieldRow<&IFieldProps::Picture>(kPropIdFieldPicture, "picture", kPropTypeText, kEditedRow);
PropertyDescriptor editedLookupTableRow =
    FieldRow<&IFieldProps::LookupTable>(kPropIdFieldLookupTable, "lookupTable", kPropTypeText, kEditedRow);
#define STRUCTURE_FIELD_ROWS \
  &ClassNameRow, &fieldNameRow, &typeRow, &lengthRow, &decimalsRow, &editedPrecisionRow, &editedScaleRow
#define VAR_ROWS &editedPictureRow, &lookupTypeRow, &editedLookupTableRow
PropertyDescriptor *const fieldPropProperties[] = {STRUCTURE_FIELD_ROWS, nullptr};
PropertyDescriptor *const fieldPropVarProperties[] = {STRUCTURE_FIELD_ROWS, VAR_ROWS, nullptr};
PropertyDescriptor *const fieldPropReqProperties[] = {STRUCTURE_FIELD_ROWS, &editedRequiredRow, nullptr};
PropertyDescriptor *const fieldPropReqDefProperties[] = {STRUCTURE_FIELD_ROWS, &editedRequiredRow, &editedDefaultRow,
                                                         nullptr};
PropertyDescriptor *const fieldPropReqDefVarProperties[] = {STRUCTURE_FIELD_ROWS, &editedRequiredRow,
                                                            &editedDefaultRow, VAR_ROWS, nullptr};
PropertyDescriptor *const fieldPropReqMinVarProperties[] = {
    STRUCTURE_FIELD_ROWS, &editedRequiredRow, &editedMinimumRow, &editedMaximumRow, &editedDefaultRow, VAR_ROWS,
    nullptr};
#undef VAR_ROWS
#undef STRUCTURE_FIELD_ROWS

template <int32_t (IBlobField::*Op)(const CMethodArguments &)>
int32_t CallBlob(IBlobField &field, const CMethodArguments &arguments) {
  return (field.*Op)(arguments);
}
constexpr int32_t fieldObjectLogicalResult[] = {kTypeLogical};
constexpr NativeSignature fieldObjectLogicalVarArgs = {1 | kSignatureVarArgs, fieldObjectLogicalResult};
MethodDescriptor fieldMethods[] = {
    {-1, "copyToFile", IID_IBlobField, VarArgsMethod<IBlobField, int32_t, CallBlob<&IBlobField::CopyToFile>>(),
     &fieldObjectLogicalVarArgs},
    {-1, "replaceFromFile", IID_IBlobField,
     VarArgsMethod<IBlobField, int32_t, CallBlob<&IBlobField::ReplaceFromFile>>(), &fieldObjectLogicalVarArgs},
    {0, nullptr, 0, nullptr, nullptr},
};
// canChange, onChange, beforeGetValue, onGotValue.
constexpr int32_t fieldEvents[] = {75, 76, 77, 78, kEndOfEvents};
MethodDescriptor fieldObjectNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t fieldObjectNoEvents[] = {kEndOfEvents};
const ClassDescriptor fieldClasses[kFieldClassCount] = {
    {"DbfField", fieldProperties, fieldMethods, fieldEvents},
    {"PdxField", fieldProperties, fieldMethods, fieldEvents},
    {"SqlField", fieldProperties, fieldMethods, fieldEvents},
    {"CalcField", fieldProperties, fieldMethods, fieldEvents},
    {"FieldProp", fieldPropProperties, fieldObjectNoMethods, fieldObjectNoEvents},
    {"FieldPropVar", fieldPropVarProperties, fieldObjectNoMethods, fieldObjectNoEvents},
    {"FieldPropReq", fieldPropReqProperties, fieldObjectNoMethods, fieldObjectNoEvents},
    {"FieldPropReqDef", fieldPropReqDefProperties, fieldObjectNoMethods, fieldObjectNoEvents},
    {"FieldPropReqDefVar", fieldPropReqDefVarProperties, fieldObjectNoMethods, fieldObjectNoEvents},
    {"FieldPropReqMinVar", fieldPropReqMinVarProperties, fieldObjectNoMethods, fieldObjectNoEvents},
};
CDispatchMap *fieldClassMaps[kFieldClassCount] = {};

// "CalcField::CalcField" (name): a calculated field of that name.
ISupports *NewCalcField(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  if (arguments.Count() < 1) RaiseErrorText(kTooFewArgumentsError, "1");
  if (arguments[0].tag != TAG_STRING) RaiseError(kNotTextError);
  auto *field = new CFieldProps(StoreTextOf(arguments[0], 0x7FFF));
  return HandOverToFace(*field, field->ScriptObject());
}

constexpr int32_t fieldObjectConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor fieldObjectConstructorRecord = {"CalcField::CalcField", NativeEntryOf(&NewCalcField),
                                             1 | kBuiltinVarArgs, fieldObjectConstructorTypes};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool calcFieldClassRegistered = RegisterBuiltinDescriptor(fieldObjectConstructorRecord);

ISupports *CFieldProps::Face() { return m_wrapper; }

ISupports *CFieldProps::ScriptObject() {
  return WrapperOf(this, m_wrapper, fieldClasses[m_class], fieldClassMaps[m_class]);
}
