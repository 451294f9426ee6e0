// The DbError and DbException classes, and the factory through which the
// engine layer's error reporting builds them.
#include "data/access/db_exception.h"

#include "data/access/data_property_ids.h"
#include "data/access/database_constraints.h"
#include "data/access/database_layer_maker.h"
#include "data/access/object_array.h"
#include "data/access/procedure_databases.h"
#include "data/access/query_files.h"
#include "data/access/rowset.h"
#include "data/access/structure_tables.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"

namespace {

// Getter and setter in one, the shape the property rows' accessors need. With `set` nonzero the
// text is copied into the field, null becoming an empty string; with `set` zero `text` is ignored.
// The pointer returned is the field's own buffer, so it holds only until the field is set again or
// its object goes.
const char *Store(std::string &field, const char *text, int set) {
  if (set) field = text ? text : "";
  return field.c_str();
}

// Numbers work the same way: the answer is the field's value after any change, so setting 5
// returns 5, and a call with `set` zero returns what was there.
int32_t Store(int32_t &field, int32_t value, int set) {
  if (set) field = value;
  return field;
}

// "nativeMessage" has a row that the class does not list: the object keeps
// it, scripts do not see it.
PropertyDescriptor messageRow = PlainPropertyRow(kPropIdDbErrorMessage, "message", kPropTypeText, 0, IID_IDbError,
                                                 Accessor<&IDbError::Message>);
PropertyDescriptor codeRow =
    PlainPropertyRow(kPropIdDbErrorCode, "code", kPropTypeInteger, 0, IID_IDbError, Accessor<&IDbError::Code>);
PropertyDescriptor nativeCodeRow = PlainPropertyRow(kPropIdDbErrorNativeCode, "nativeCode", kPropTypeInteger, 0,
                                                    IID_IDbError, Accessor<&IDbError::NativeCode>);
PropertyDescriptor contextRow = PlainPropertyRow(kPropIdDbErrorContext, "context", kPropTypeText, 0, IID_IDbError,
                                                 Accessor<&IDbError::Context>);
// The class lists end with a null pointer, so a row added here must go before it.
PropertyDescriptor *const dbErrorProperties[] = {&ClassNameRow, &messageRow, &codeRow, &nativeCodeRow, &contextRow,
                                                 nullptr};

// These two rows name the plain exception's interface, which CDatabaseException::GetInterface
// answers by passing the id on to its base class.
PropertyDescriptor exceptionCodeRow = PlainPropertyRow(kPropIdExceptionCode, "code", kPropTypeInteger, 0,
                                                       IID_IOrvikException, Accessor<&IOrvikException::Code>);
PropertyDescriptor exceptionMessageRow = PlainPropertyRow(kPropIdExceptionMessage, "message", kPropTypeText, 0,
                                                          IID_IOrvikException, Accessor<&IOrvikException::Message>);
// Read-only because Errors() takes no value to set: a script may change an error in the list but
// cannot put another list in its place.
PropertyDescriptor errorsRow = PlainPropertyRow(kPropIdDbExceptionErrors, "errors", kPropTypeObject, kPropReadOnly,
                                                IID_IDatabaseException, Accessor<&IDatabaseException::Errors>);
PropertyDescriptor *const dbExceptionProperties[] = {&ClassNameRow, &exceptionMessageRow, &exceptionCodeRow,
                                                     &errorsRow, nullptr};

MethodDescriptor noMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t dbExceptionNoEvents[] = {kEndOfEvents};
const ClassDescriptor dbErrorClass = {"DbError", dbErrorProperties, noMethods, dbExceptionNoEvents};
const ClassDescriptor dbExceptionClass = {"DbException", dbExceptionProperties, noMethods, dbExceptionNoEvents};
CDispatchMap *dbErrorClassMap = nullptr;
CDispatchMap *dbExceptionClassMap = nullptr;

// The record below gives the number of these types as its own figure, 1, so the two must change
// together.
constexpr int32_t dbExceptionConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor dbExceptionConstructorRecord = {"DbException::DbException", NativeEntryOf(&NewDbException), 1,
                                             dbExceptionConstructorTypes};

class CDbExceptionFactory : public IDbExceptionFactory {
 public:
  // Inside the class this name hides the free NewDbException, which takes no entries; the work
  // goes to the function with a name of its own.
  ISupports *NewDbException(const std::vector<EngineErrorEntry> &entries) override {
    return NewDbExceptionWithErrors(entries);
  }
};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool dbExceptionClassRegistered = RegisterBuiltinDescriptor(dbExceptionConstructorRecord);

CDbError::~CDbError() { m_refCount = kCountDuringCleanup; }

// Each cast moves the pointer to the base that carries the interface. The result travels as void
// *, so returning plain `this` would make the caller use the wrong virtual table.
void *CDbError::GetInterface(int id) {
  switch (id) {
    case IID_IDbError: return static_cast<IDbError *>(this);
    case IID_IName: return static_cast<IName *>(this);
    default: return nullptr;
  }
}

const char *CDbError::Message(const char *text, int set) { return Store(m_message, text, set); }
int32_t CDbError::Code(int32_t value, int set) { return Store(m_code, value, set); }
const char *CDbError::NativeMessage(const char *text, int set) { return Store(m_nativeMessage, text, set); }
int32_t CDbError::NativeCode(int32_t value, int set) { return Store(m_nativeCode, value, set); }
const char *CDbError::Context(const char *text, int set) { return Store(m_context, text, set); }

ISupports *CDbError::ScriptObject() { return WrapperOf(this, m_wrapper, dbErrorClass, dbErrorClassMap); }

CDatabaseException::CDatabaseException() = default;

// The count is set before the list is released, because that release may run code that still
// refers to this exception: the list was made with the exception's script object as its parent.
// The list is null when ScriptObject() never ran.
CDatabaseException::~CDatabaseException() {
  m_refCount = kCountDuringCleanup;
  if (m_errors) m_errors->Release();
}

// The base class knows nothing of the database interface, so that id is answered first. The
// fall-through must stay: the "code" and "message" rows depend on it.
void *CDatabaseException::GetInterface(int id) {
  if (id == IID_IDatabaseException) return static_cast<IDatabaseException *>(this);
  return COrvikException::GetInterface(id);
}

// The errors list is made here and not in the constructor, because it needs the script object as
// its parent. Until the first call Errors() answers null; later calls keep the list that exists,
// with its entries.
ISupports *CDatabaseException::ScriptObject() {
  ISupports *face = WrapperOf(this, WrapperLink(), dbExceptionClass, dbExceptionClassMap);
  if (!m_errors) m_errors = NewTypedObjectArray(face, InternCString("errors"), kErrorArray);
  return face;
}

// The caller gets the script object and releases that, not the CDbError behind it.
ISupports *NewDbError() {
  auto *error = new CDbError;
  return HandOverToFace(*error, error->ScriptObject());
}

ISupports *NewDbException() {
  auto *exception = new CDatabaseException;
  return HandOverToFace(*exception, exception->ScriptObject());
}

// Starts from an exception with an empty list and adds one DbError per entry, in the order of the
// vector. No entries give the same result as NewDbException().
ISupports *NewDbExceptionWithErrors(const std::vector<EngineErrorEntry> &entries) {
  ISupports *face = NewDbException();
  auto *exception = GetInterfaceAs<IDatabaseException>(face, IID_IDatabaseException);
  // Filled through the internal index interface, since the list offers scripts no "add" method.
  auto *errors = GetInterfaceAs<IInternalIndex>(exception->Errors(), IID_IInternalIndex);
  for (size_t n = 0; n < entries.size(); ++n) {
    ISupports *errorFace = NewDbError();
    auto *error = GetInterfaceAs<IDbError>(errorFace, IID_IDbError);
    const EngineErrorEntry &entry = entries[n];
    // The last argument 1 makes each call a store; with 0 it would only read the field. The native
    // message is not filled from the entry and stays empty.
    error->Message(entry.message.c_str(), 1);
    error->Code(entry.code, 1);
    error->NativeCode(entry.nativeCode, 1);
    error->Context(entry.context.c_str(), 1);
    // The name is the position in decimal, so the first entry is "0" and a script reaches it by
    // the number 0 or by that text.
    const std::string name = std::to_string(n);
    error->SetName(name.c_str());
    errors->AddNamed(name.c_str(), errorFace, 0);  // the list keeps the reference
  }
  return face;
}

// Defined in the modules of the other classes. A const at namespace scope is local to its file
// unless declared extern, so the definitions need extern as well.
extern const bool sessionClassRegistered;
extern const bool databaseClassRegistered;
extern const bool queryClassRegistered;
extern const bool indexClassesRegistered;
extern const bool calcFieldClassRegistered;
extern const bool updateSetClassRegistered;
extern const bool tableDefClassRegistered;

void InstallDatabaseAccessServices() {
  // Static because its address is handed on and must stay valid after this function returns.
  static CDbExceptionFactory factory;
  InstallStructureCommands();
  InstallServerConstraintList();
  InstallRowsetCursorLookup();
  InstallProcedureDatabases();
  InstallQueryDesigner();
  InstallDatabaseLayerMaker();
  // Reading the flags is what refers to the other modules, so that a linker taking modules from a
  // library keeps them and their registrations run. The factory is installed only when every flag
  // is true. A new script class of this layer needs its flag here too.
  if (dbExceptionClassRegistered && sessionClassRegistered && databaseClassRegistered && queryClassRegistered &&
      indexClassesRegistered && calcFieldClassRegistered && updateSetClassRegistered && tableDefClassRegistered)
    SetDbExceptionFactory(&factory);
}
