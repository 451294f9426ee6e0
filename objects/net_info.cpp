// The NetInfo class's properties, descriptor and constructor.
#include "objects/net_info.h"

#include "foundation/html_writer.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"

// The properties part is a second base class, so its address differs from the object's; the cast
// must adjust the pointer before it becomes void *.
void *CNetInfo::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case IID_INetInfoProps: return static_cast<INetInfoProps *>(this);
    default: return nullptr;
  }
}

int32_t CNetInfo::IPAddress() { return GetHtmlWriter().GetClientAddress(); }

int32_t CNetInfo::SessionID() { return GetHtmlWriter().GetSessionId(); }

// The assignment keeps the text in the object, so the returned pointer outlives this call. All
// three text properties share m_text: reading the referrer overwrites a user agent read before it.
const char *CNetInfo::UserAgent() { return (m_text = GetHtmlWriter().GetUserAgent()).c_str(); }

const char *CNetInfo::Referrer() { return (m_text = GetHtmlWriter().GetReferrer()).c_str(); }

const char *CNetInfo::RemoteHost() { return (m_text = GetHtmlWriter().GetRemoteHost()).c_str(); }

namespace {
// Op must be an operation of INetInfoProps, because each row names that interface as the one its
// accessor is called on.
template <auto Op>
constexpr PropertyDescriptor ReadOnlyRow(uint32_t id, const char *name, int32_t type) {
  return PlainPropertyRow(id, name, type, kPropReadOnly, IID_INetInfoProps, Accessor<Op>);
}

PropertyDescriptor addressRow =
    ReadOnlyRow<&INetInfoProps::IPAddress>(kPropIdNetIPAddress, "IPAddress", kPropTypeInteger);
PropertyDescriptor netInfoSessionRow =
    ReadOnlyRow<&INetInfoProps::SessionID>(kPropIdNetSessionID, "sessionID", kPropTypeInteger);
PropertyDescriptor agentRow = ReadOnlyRow<&INetInfoProps::UserAgent>(kPropIdNetUserAgent, "userAgent", kPropTypeText);
PropertyDescriptor referrerRow = ReadOnlyRow<&INetInfoProps::Referrer>(kPropIdNetReferrer, "referrer", kPropTypeText);
PropertyDescriptor hostRow = ReadOnlyRow<&INetInfoProps::RemoteHost>(kPropIdNetRemoteHost, "remoteHost", kPropTypeText);
// The list ends with the null pointer, so a new row goes before it.
PropertyDescriptor *const netInfoProperties[] = {&ClassNameRow, &addressRow, &netInfoSessionRow, &agentRow,
                                                 &referrerRow,  &hostRow,    nullptr};
// A class without methods still has one row here, with a null name.
MethodDescriptor netInfoNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t netInfoNoEvents[] = {kEndOfEvents};
const ClassDescriptor netInfoClass = {"NetInfo", netInfoProperties, netInfoNoMethods, netInfoNoEvents};

// The constructor takes no arguments, so the single type describes its result, the new object.
constexpr int32_t netInfoConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor netInfoConstructorRecord = {"NetInfo::NetInfo", NativeEntryOf(&NewNetInfo), 1, netInfoConstructorTypes};
}  // namespace

// A const at namespace scope has internal linkage by default; this declaration makes the name
// visible to other files. Initializing it registers the constructor during static initialization.
extern const bool netInfoClassRegistered;
const bool netInfoClassRegistered = RegisterBuiltinDescriptor(netInfoConstructorRecord);

const ClassDescriptor &NetInfoClass() { return netInfoClass; }

ISupports *CNetInfo::GetScriptObject() {
  // One map pointer serves all objects of the class, while m_wrapper belongs to a single object.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, netInfoClass, classMap);
}

// The face is obtained first, as an argument of HandOverToFace; the caller receives a face and not
// the CNetInfo pointer.
ISupports *NewNetInfo() {
  auto *info = new CNetInfo;
  return HandOverToFace(*info, info->GetScriptObject());
}
