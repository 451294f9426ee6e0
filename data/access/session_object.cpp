// The Session class: creation takes a slot of the session table and starts
// the engine session there; activation and deactivation follow the engine
// session; the logon fills the engine session's user, group and password
// only after the security system accepted them.
#include "data/access/session_object.h"

#include <cctype>
#include <cstring>

#include "data/access/data_property_ids.h"
#include "data/access/query_object.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_object.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "script/vm/conversions.h"

namespace {

constexpr int32_t kMaxRetryValue = 32767;
constexpr int kSessionObjectTooManyArgumentsError = 59;

// The logon record's fields: user and group of 8 characters, password of 16.
constexpr size_t kLogonNameLength = 8;
constexpr size_t kLogonPasswordLength = 16;

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

CDbSession::CDbSession(int32_t number, uint16_t flags) : m_number(number) {
  m_position.SetIconBitmap(kSessionIconBitmap);
  CreateSessionContext(m_number, flags);
}

CDbSession::CDbSession(DefaultSession) : m_number(0), m_default(true) { m_position.SetIconBitmap(kSessionIconBitmap); }

CDbSession::~CDbSession() {
  // The default session is the layer's: it ends with the layer.
  if (m_default) return;
  // The face that owned this object is gone; nothing here takes references.
  try {
    Deactivate();
  } catch (...) {
    // An engine failure while closing was already reported; the tear-down goes on.
  }
  CloseSession(m_number);
}

void *CDbSession::GetInterface(int id) {
  switch (id) {
    case IID_ISession: return static_cast<ISession *>(this);
    case IID_IName: return static_cast<IName *>(this);
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_CCompanionPositionObject: return static_cast<ICompanionPositionObject *>(&m_position);
    default: return nullptr;
  }
}

CWorkAreaContext *CDbSession::WorkAreaContext() {
  if (m_default) return IsEngineInitialised() ? &GetSessionContext(0) : nullptr;
  return SessionExists(m_number) ? &GetSessionContext(m_number) : nullptr;
}

int32_t CDbSession::Handle() {
  CWorkAreaContext *context = WorkAreaContext();
  return context ? static_cast<int32_t>(context->engineSession) : 0;
}

void CDbSession::Activate() {
  CWorkAreaContext *context = WorkAreaContext();
  if (!context || context->engineSession) return;
  if (IDatabaseEngine *engine = GetEngineInterface()) engine->StartSession(*context, false);
  SwitchSession(m_number);
  // A new engine session waits no time for a lock: a script's session waits
  // its own interval, the default one's until a script sets another.
  if (!m_default) LockRetryInterval(m_lockRetryInterval, 1);
}

void CDbSession::Deactivate() {
  CWorkAreaContext *context = WorkAreaContext();
  if (!context || !context->engineSession) return;
  // The queries on its databases close first: none is left open over a
  // cursor that goes with the engine session.
  for (const auto &database : context->databases)
    if (database)
      for (ISupports *query : std::vector<ISupports *>(database->openQueries)) QueryOf(query)->Active(0, 1);
  CloseSessionContents(*context);
  if (IDatabaseEngine *engine = GetEngineInterface()) engine->EndSession(*context, false);
  if (m_number != 0 && (CurrentSession() == m_number || ActiveSession() == m_number)) SetActiveSession(0);
}

int32_t CDbSession::Active(int32_t value, int set) {
  // The default session runs as long as the layer: it is never ended here.
  if (set && !m_default && (value != 0) != (Handle() != 0)) {
    if (value)
      Activate();
    else
      Deactivate();
  }
  return Handle() != 0;
}

int32_t CDbSession::LockRetryCount(int32_t value, int set) {
  if (set && value >= 0 && value <= kMaxRetryValue) m_lockRetryCount = value;
  return m_lockRetryCount;
}

int32_t CDbSession::LockRetryInterval(int32_t value, int set) {
  IDatabaseEngine *engine = GetEngineInterface();
  if (!engine || !Handle()) return m_lockRetryInterval;
  // The engine's wait belongs to its current session: this one, for the call.
  const int32_t previous = SwitchSession(m_number);
  try {
    const bool passOn = set && value >= 0 && value <= kMaxRetryValue;
    m_lockRetryInterval = engine->SessionLockRetry(static_cast<uint16_t>(passOn ? value : 0), passOn);
  } catch (...) {
    SwitchSession(previous);
    throw;
  }
  SwitchSession(previous);
  return m_lockRetryInterval;
}

int32_t CDbSession::Login(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(3, 3)) return 0;
  // Names are case-blind; a password keeps its case, as the security
  // database verifies it.
  std::string password(ArgumentText(arguments[0]));
  const std::string user = Upper(ArgumentText(arguments[1]));
  const std::string group = Upper(ArgumentText(arguments[2]));
  if (password.empty() || user.empty() || group.empty()) return 0;
  // Texts longer than their record fields are refused, never cut: a cut
  // password could log on as another one.
  if (user.size() > kLogonNameLength || group.size() > kLogonNameLength || password.size() > kLogonPasswordLength)
    return 0;
  DbSystemUser record = {};
  std::memcpy(record.user, user.data(), user.size());
  std::memcpy(record.group, group.data(), group.size());
  std::memcpy(record.password, password.data(), password.size());
  explicit_bzero(password.data(), password.size());
  // The logon is checked against this session's security database and
  // becomes this session's alone.
  const int32_t previous = SwitchSession(m_number);
  CDbSystem *system = NewDbSystem();
  int32_t applied = 0;
  if (system->IsAvailable() && system->CheckUserLogon(record)) {
    system->SetSessionLogon(record);
    applied = 1;
  }
  explicit_bzero(record.password, sizeof record.password);
  system->Release();
  SwitchSession(previous);
  return applied;
}

void CDbSession::User(CVar &result, const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return;
  CWorkAreaContext *context = WorkAreaContext();
  m_user = context ? GetSessionLogonText(*context, kPropSessionLogonUser) : std::string();
  CVar::SetString(result, m_user.c_str(), static_cast<int32_t>(m_user.size()));
}

int32_t CDbSession::Access(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(0, 0)) return 0;
  CWorkAreaContext *context = WorkAreaContext();
  return context ? GetSessionAccessLevel(*context) : 0;
}

int32_t CDbSession::AddPassword(const CMethodArguments &arguments) {
  if (!arguments.CheckCount(1, 1)) return 0;
  IDatabaseEngine *engine = GetEngineInterface();
  if (!engine || !Handle()) return 0;
  const std::string password(ArgumentText(arguments[0]));
  return engine->AddSessionPassword(static_cast<ENGHandle>(Handle()), password.c_str());
}

// ---- The script class ----
namespace {

template <auto Op>
constexpr PropertyDescriptor SessionRow(uint32_t id, const char *name, int32_t type, uint32_t flags) {
  return PlainPropertyRow(id, name, type, flags, IID_ISession, Accessor<Op>);
}
PropertyDescriptor sessionObjectHandleRow =
    SessionRow<&ISession::Handle>(kPropIdSessionHandle, "handle", kPropTypeInteger, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor sessionObjectParentRow =
    SessionRow<&ISession::Parent>(kPropIdSessionParent, "parent", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor lockRetryCountRow = SessionRow<&ISession::LockRetryCount>(
    kPropIdSessionLockRetryCount, "lockRetryCount", kPropTypeInteger, kPropStreamedWhenChanged);
PropertyDescriptor lockRetryIntervalRow = SessionRow<&ISession::LockRetryInterval>(
    kPropIdSessionLockRetryInterval, "lockRetryInterval", kPropTypeInteger, kPropStreamedWhenChanged);
PropertyDescriptor *const sessionProperties[] = {&ClassNameRow, &sessionObjectHandleRow, &sessionObjectParentRow, &lockRetryCountRow,
                                                 &lockRetryIntervalRow, &CompanionLeftRow, &CompanionTopRow, nullptr};

template <int32_t (ISession::*Op)(const CMethodArguments &)>
int32_t Call(ISession &session, const CMethodArguments &arguments) {
  return (session.*Op)(arguments);
}

constexpr int32_t sessionObjectLogicalResult[] = {kTypeLogical};
constexpr int32_t sessionObjectIntegerResult[] = {kTypeInt32};
constexpr int32_t sessionObjectValueResult[] = {kTypeValue};
constexpr NativeSignature sessionObjectLogicalVarArgs = {1 | kSignatureVarArgs, sessionObjectLogicalResult};
constexpr NativeSignature sessionObjectIntegerVarArgs = {1 | kSignatureVarArgs, sessionObjectIntegerResult};
constexpr NativeSignature sessionObjectValueVarArgs = {1 | kSignatureVarArgs, sessionObjectValueResult};

MethodDescriptor sessionMethods[] = {
    {-1, "login", IID_ISession, VarArgsMethod<ISession, int32_t, Call<&ISession::Login>>(), &sessionObjectLogicalVarArgs},
    {-1, "addPassword", IID_ISession, VarArgsMethod<ISession, int32_t, Call<&ISession::AddPassword>>(),
     &sessionObjectLogicalVarArgs},
    {-1, "access", IID_ISession, VarArgsMethod<ISession, int32_t, Call<&ISession::Access>>(), &sessionObjectIntegerVarArgs},
    {-1, "user", IID_ISession, VarArgsValueOperation<&ISession::User>(), &sessionObjectValueVarArgs},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t sessionObjectNoEvents[] = {kEndOfEvents};
const ClassDescriptor sessionClass = {"Session", sessionProperties, sessionMethods, sessionObjectNoEvents};
CDispatchMap *sessionClassMap = nullptr;

// "Session::Session": no arguments.
ISupports *NewSession(int32_t count, ...) {
  if (count > 0) {
    RaiseErrorText(kSessionObjectTooManyArgumentsError, "0");
    return nullptr;
  }
  return NewSessionObject();
}

constexpr int32_t sessionObjectConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor sessionObjectConstructorRecord = {"Session::Session", NativeEntryOf(&NewSession), 1 | kBuiltinVarArgs,
                                             sessionObjectConstructorTypes};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool sessionClassRegistered = RegisterBuiltinDescriptor(sessionObjectConstructorRecord);

ISupports *CDbSession::ScriptObject() { return WrapperOf(this, m_wrapper, sessionClass, sessionClassMap); }

// Flags 4: a script's session keeps the program's SET state (bit 3 clear)
// and stays open while the system switches away (keep value 2).
ISupports *NewSessionObject() { return NewSessionObject(GetFreeSessionNumber(), 4); }

ISupports *NewSessionObject(int32_t number, uint16_t flags) {
  auto *session = new CDbSession(number, flags);
  ISupports *face = HandOverToFace(*session, session->ScriptObject());
  try {
    session->Active(1, 1);
  } catch (...) {
    face->Release();
    throw;
  }
  return face;
}

ISupports *NewDefaultSessionObject() {
  auto *session = new CDbSession(CDbSession::DefaultSession{});
  return HandOverToFace(*session, session->ScriptObject());
}

ISession *SessionOf(ISupports *object) { return GetInterfaceAs<ISession>(object, IID_ISession); }

int32_t SessionNumberOf(ISupports *object) {
  ISession *session = SessionOf(object);
  return session ? session->SessionNumber() : 0;
}
