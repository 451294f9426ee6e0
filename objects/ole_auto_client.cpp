// The automation client's wrapper: the member table built from the server's
// type information (functions, variables, and the events of the default
// source interface), member lookup through GetIDsOfNames for names the type
// information does not list, IDispatch calls for reads, writes and method
// calls, the VARIANT conversions, the error mapping with the server's help
// topic, and the constructor "OleAutoClient::OleAutoClient".
#include "objects/ole_auto_client.h"

#include "foundation/locale.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/dispatch_bag_enum.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/mfc/file.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/registry.h"
#include "platform/win32/nls/compare_string.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/name_lookup.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Lets scripts use an automation server's object like a native one. CreateAutomationObject starts
// the server and wraps its IDispatch; the first lookup or enumeration reads the type information
// into m_members, with m_names leading from a name id to an index there. A lookup turns a name
// into a handle carrying that index, and reads, writes and method calls turn the handle back into
// the DISPID for IDispatch::Invoke. Once the table is built, entries are only appended, so handles
// given out keep their meaning. Failed calls become script errors in Check, except for the
// enumerator's reads, which fail silently.
constexpr int16_t kKindMethod = 12;
constexpr int16_t kKindProperty = 6;
constexpr int16_t kKindEvent = 13;
constexpr uint32_t kFlagMethod = 0x8000;
// Set for a property of which only the getter has been seen so far; RegisterFunction takes it off
// when the matching put turns up.
constexpr uint32_t kFlagReadOnly = 1;
constexpr WORD kCallAsMethodCode = 5007;  // the server's "call it as a method"
constexpr size_t kMaxPath = 260;

// The server's objects, kept by the wrapper as its native object: the
// IDispatch, the collection's enumerator and the type information, released
// together when the wrapper lets go.
class COleServerLink : public CSupports {
 public:
  // The link takes its own reference, so a caller that got the IDispatch from a query or a VARIANT
  // still releases its own.
  explicit COleServerLink(IDispatch *dispatch) : dispatch(dispatch) { dispatch->AddRef(); }
  ~COleServerLink() override {
    if (enumerator) enumerator->Release();
    if (typeInfo) typeInfo->Release();
    dispatch->Release();
  }
  // The link is storage for the wrapper only and answers no interface; the wrapper reaches it by a
  // static_cast of NativeObject().
  void *GetInterface(int) override { return nullptr; }

  IDispatch *dispatch;
  // Stays null unless the type information lists a _NewEnum member that answers with an
  // enumerator. A non-null value is what makes FindElement and GetValue treat the object as a
  // collection.
  IEnumVARIANT *enumerator = nullptr;
  ITypeInfo *typeInfo = nullptr;
};

// className is the one property the wrapper brings itself; the server's members are found at run
// time and kept per object, since two servers share nothing but this class.
PropertyDescriptor *const oleProperties[] = {&ClassNameRow, nullptr};
MethodDescriptor oleAutoClientNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t oleAutoClientNoEvents[] = {kEndOfEvents};
const ClassDescriptor oleAutoClientClass = {"OleAutoClient", oleProperties, oleAutoClientNoMethods, oleAutoClientNoEvents};
// Passed by reference to ClassMapOf by each wrapper's constructor, so the map is shared by the
// wrappers and not owned by one of them.
CDispatchMap *oleClassMap = nullptr;

// Texts from the server in the table character set, and back.
std::string FromServer(const OLECHAR *text) {
  // The conversion to the table character set works in place on the string's buffer, so the length
  // stays that of the ANSI text.
  std::string out = OleTextToAnsi(text);
  LocaleAnsiToNative(out.data());
  return out;
}
// The caller owns the BSTR: FindMember frees it with SysFreeString, and a text argument goes with
// its VARIANT in VariantClear.
BSTR ToServer(const char *text) {
  std::string ansi = text;
  LocaleNativeToAnsi(ansi.data());
  return AnsiToOleText(ansi);
}

// A script value as an argument: numbers as doubles, texts, logicals; every
// other value crosses as nothing.
void ToVariant(const CVar &value, VARIANT &v) {
  VariantInit(&v);
  switch (value.tag) {
    case TAG_INT:
      v.vt = VT_R8;
      v.dblVal = value.w0.n;
      break;
    case TAG_FLOAT:
      v.vt = VT_R8;
      v.dblVal = static_cast<double>(CVar::GetFloat(value));
      break;
    case TAG_STRING:
      v.vt = VT_BSTR;
      v.bstrVal = ToServer(CVar::GetText(value));
      break;
    case TAG_LOGICAL:
      v.vt = VT_BOOL;
      // VARIANT_TRUE is -1, not 1, so the logical is mapped instead of copied.
      v.boolVal = value.w0.n ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    default: break;
  }
}

void ClearException(EXCEPINFO &exception) {
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  // Zeroing leaves null strings, which SysFreeString accepts, so clearing twice does no harm and
  // the structure can be handed to a second Invoke.
  std::memset(&exception, 0, sizeof exception);
}

// Maps the HRESULT of a failed call to the run time's error number. Codes without a number of
// their own, E_FAIL for one, give 368, for which Check shows the code itself when the server sent
// no description.
int DispatchErrorNumber(HRESULT result) {
  switch (result) {
    case DISP_E_UNKNOWNINTERFACE: return 352;
    case DISP_E_MEMBERNOTFOUND: return 353;
    case DISP_E_PARAMNOTFOUND: return 354;
    case DISP_E_TYPEMISMATCH: return 355;
    case DISP_E_UNKNOWNNAME: return 356;
    case DISP_E_NONAMEDARGS: return 357;
    case DISP_E_BADVARTYPE: return 358;
    case DISP_E_EXCEPTION: return 359;
    case DISP_E_OVERFLOW: return 360;
    case DISP_E_BADINDEX: return 361;
    case DISP_E_UNKNOWNLCID: return 362;
    case DISP_E_ARRAYISLOCKED: return 363;
    case DISP_E_BADPARAMCOUNT: return 364;
    case DISP_E_PARAMNOTOPTIONAL: return 365;
    case DISP_E_BADCALLEE: return 366;
    case DISP_E_NOTACOLLECTION: return 367;
    case E_OUTOFMEMORY:
    case STG_E_INSUFFICIENTMEMORY: return 107;
    default: return 368;
  }
}

// Whether the file opens for reading.
bool Opens(const std::string &name) {
  CFile file;
  if (!file.Open(name.c_str(), CFile::modeRead | CFile::shareDenyNone)) return false;
  file.Close();
  return true;
}

// The help file of a server's failure for the error dialog: as it is named,
// else in the server's directory.
void OfferServerHelp(const CLSID &clsid, const EXCEPINFO &exception) {
  if (!exception.bstrHelpFile || !*exception.bstrHelpFile) return;
  const std::string helpFile = FromServer(exception.bstrHelpFile);
  std::string directory;
  if (Opens(helpFile)) {
    // The directory already ends in its separator, so the two are simply joined. Their sum must
    // stay below 260, which leaves room for the terminating zero: 240 + 19 is tried, 240 + 20 is
    // not.
    SetErrorHelp(helpFile.c_str(), static_cast<int32_t>(exception.dwHelpContext));
  } else if (RegSearch().FindServerDirectory(clsid, directory) && directory.size() + helpFile.size() < kMaxPath &&
             Opens(directory + helpFile)) {
    SetErrorHelp((directory + helpFile).c_str(), static_cast<int32_t>(exception.dwHelpContext));
  }
}

// One call of a server method: the function value that a lookup for a call
// gives is bound to it, so the member travels on the value stack with its
// call instead of waiting in the wrapper for whichever call runs next.
class COleMethodCall : public CSupports, public IOle2AutoDispatch {
 public:
  // The reference taken here keeps the wrapper alive as long as the function value exists, even if
  // the script drops the object between the lookup and the call.
  COleMethodCall(COle2AutoDispatch &wrapper, DISPID dispid) : m_wrapper(wrapper), m_dispid(dispid) {
    m_wrapper.AddRef();
  }
  ~COleMethodCall() override { m_wrapper.Release(); }
  COleMethodCall(const COleMethodCall &) = delete;
  COleMethodCall &operator=(const COleMethodCall &) = delete;

  void *GetInterface(int id) override {
    return id == IID_IOle2AutoDispatch ? static_cast<IOle2AutoDispatch *>(this) : nullptr;
  }
  void InvokeMethod(CVar &result, const CMethodArguments &arguments) override {
    m_wrapper.InvokeMember(m_dispid, result, arguments);
  }

 private:
  COle2AutoDispatch &m_wrapper;
  DISPID m_dispid;
};

// "AUTOMATION::METHOD": declared on first need, bound to the first operation
// of interface 92.
int16_t AutomationMethodName() {
  static constexpr int32_t types[] = {kTypeValue};
  const int16_t name = LookupName("AUTOMATION::METHOD");
  if (name != -1 && FindNativeFunction(name)) return name;
  return DeclareNativeFunction("AUTOMATION::METHOD", kCallRightToLeft,
                               VarArgsValueOperation<&IOle2AutoDispatch::InvokeMethod>(), 1, types,
                               IID_IOle2AutoDispatch, 1);
}

}  // namespace

// ---- The wrapper ----

COle2AutoDispatch::COle2AutoDispatch(IDispatch *dispatch, const CLSID &clsid)
    : CAutoDispatch(new COleServerLink(dispatch), *ClassMapOf(oleAutoClientClass, oleClassMap)),
      m_clsid(clsid),
      m_locale(LOCALE_USER_DEFAULT) {
  NativeObject()->Release();  // the wrapper's reference is the link's only one
  StopKeepingMemberAnswers();  // the server's names are asked for at every lookup
  ShowMemberCells(nullptr);    // its values are the server's
  ShowClassFunctions(nullptr);  // and its methods
  SetClassMembersVersion(0);
}

// The pointer is borrowed from the link; callers must not release it.
IDispatch *COle2AutoDispatch::Dispatch() const { return static_cast<COleServerLink *>(NativeObject())->dispatch; }

void COle2AutoDispatch::CheckNotReleased() {
  if (IsReleased()) RaiseError(281);
}

// The first entry under a name wins and a repeated name gets the existing index, so an event named
// like a function already listed does not replace it.
int32_t COle2AutoDispatch::AddMember(int16_t nameId, DISPID dispid, int16_t kind, uint32_t flags) {
  const auto found = m_names.find(nameId);
  if (found != m_names.end()) return found->second;
  const int32_t index = static_cast<int32_t>(m_members.size());
  m_members.push_back(ServerMember{dispid, kind, flags});
  m_names[nameId] = index;
  return index;
}

void COle2AutoDispatch::LoadTypeInfo() {
  if (m_typeInfoLoaded || IsReleased()) return;
  // Set before the work, so a server without type information is asked once and not again at each
  // lookup. Such an object still works, through GetIDsOfNames.
  m_typeInfoLoaded = true;
  auto *link = static_cast<COleServerLink *>(NativeObject());
  UINT count = 0;
  if (FAILED(link->dispatch->GetTypeInfoCount(&count)) || count == 0) return;
  ITypeInfo *info = nullptr;
  if (FAILED(link->dispatch->GetTypeInfo(0, m_locale, &info)) || !info) return;
  TYPEATTR *attributes = nullptr;
  if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
    // A coclass lists interfaces rather than functions, so the walk moves to its first interface,
    // index 0. The attributes go back to the info that gave them before that info is released.
    if (attributes->typekind == TKIND_COCLASS) {
      HREFTYPE reference = 0;
      ITypeInfo *implemented = nullptr;
      if (SUCCEEDED(info->GetRefTypeOfImplType(0, &reference)) &&
          SUCCEEDED(info->GetRefTypeInfo(reference, &implemented))) {
        info->ReleaseTypeAttr(attributes);
        info->Release();
        info = implemented;
        if (FAILED(info->GetTypeAttr(&attributes))) attributes = nullptr;
      }
    }
  } else {
    attributes = nullptr;
  }
  // The link takes over this reference and releases it in its destructor; that is why the function
  // does not release info, also when the attributes could not be read.
  link->typeInfo = info;
  if (!attributes) return;
  m_members.clear();
  m_names.clear();
  for (UINT i = 0; i < attributes->cFuncs; ++i) {
    FUNCDESC *function = nullptr;
    if (FAILED(info->GetFuncDesc(i, &function))) continue;
    RegisterFunction(*info, *function);
    info->ReleaseFuncDesc(function);
  }
  for (UINT i = 0; i < attributes->cVars; ++i) {
    VARDESC *variable = nullptr;
    if (FAILED(info->GetVarDesc(i, &variable))) continue;
    RegisterVariable(*info, *variable);
    info->ReleaseVarDesc(variable);
  }
  info->ReleaseTypeAttr(attributes);
  // Comes last so that functions and variables keep their names where an event has the same one.
  RegisterEvents();
}

// Getter and setter of a property arrive as two descriptions with one name. A get enters it as
// read-only and a later put clears that flag; if the put comes first, the entry starts writable
// and the get changes nothing. Either order ends with one writable member.
void COle2AutoDispatch::RegisterFunction(ITypeInfo &info, const FUNCDESC &function) {
  int16_t kind;
  uint32_t flags;
  // With cParams 1 and cParamsOpt 0 the test 0 < 1 holds and the getter is listed as a method;
  // with no parameters 0 < 0 fails and it stays a property.
  INVOKEKIND invoke = function.invkind;
  // A property-get that needs arguments is a method.
  if (invoke == INVOKE_PROPERTYGET && function.cParamsOpt < function.cParams) invoke = INVOKE_FUNC;
  switch (invoke) {
    case INVOKE_FUNC: kind = kKindMethod, flags = kFlagMethod; break;
    case INVOKE_PROPERTYGET: kind = kKindProperty, flags = kFlagReadOnly; break;
    case INVOKE_PROPERTYPUT: kind = kKindProperty, flags = 0; break;
    default: return;  // put-by-reference
  }
  BSTR name = nullptr;
  const bool named = SUCCEEDED(info.GetDocumentation(function.memid, &name, nullptr, nullptr, nullptr));
  const std::string text = named ? FromServer(name) : "";
  // Freed whether or not the name was given, as SysFreeString accepts null; the text was copied
  // before.
  SysFreeString(name);
  if (function.memid == DISPID_NEWENUM || text == "_NewEnum") {
    // The collection's enumerator, asked for at once.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    auto *link = static_cast<COleServerLink *>(NativeObject());
    // The first enumerator found is kept, since a second would overwrite a pointer the link must
    // release. A failure is dropped silently here: the object is then just no collection.
    if (SUCCEEDED(link->dispatch->Invoke(function.memid, IID_NULL, m_locale, static_cast<WORD>(invoke == INVOKE_FUNC ? DISPATCH_METHOD : DISPATCH_PROPERTYGET),
                                         &none, &result, &exception, nullptr)) &&
        result.vt == VT_UNKNOWN && result.punkVal && !link->enumerator)
      result.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void **>(&link->enumerator));
    ClearException(exception);
    VariantClear(&result);
  }
  // The underscore test also keeps _NewEnum out of the member table, after its enumerator has been
  // taken above.
  if (function.wFuncFlags == FUNCFLAG_FRESTRICTED || text.empty() || text[0] == '_') return;
  const int16_t nameId = InternNameCopy(text.c_str());
  const auto found = m_names.find(nameId);
  if (found == m_names.end()) {
    AddMember(nameId, function.memid, kind, flags);
  } else if (invoke == INVOKE_PROPERTYPUT) {
    m_members[static_cast<size_t>(found->second)].flags &= ~kFlagReadOnly;
  }
}

void COle2AutoDispatch::RegisterVariable(ITypeInfo &info, const VARDESC &variable) {
  BSTR name = nullptr;
  if (FAILED(info.GetDocumentation(variable.memid, &name, nullptr, nullptr, nullptr))) return;
  std::string text = FromServer(name);
  SysFreeString(name);
  if (text.empty()) return;
  // The name is stored with only its first letter in upper case, so BACKCOLOR becomes Backcolor.
  // Functions keep the server's spelling.
  for (char &c : text) c = CharToLower(c);
  text[0] = CharToUpper(text[0]);
  const bool readOnly = variable.varkind == VAR_CONST || variable.wVarFlags == VARFLAG_FREADONLY;
  AddMember(InternNameCopy(text.c_str()), variable.memid, kKindProperty, readOnly ? kFlagReadOnly : 0);
}

void COle2AutoDispatch::RegisterEvents() {
  IProvideClassInfo *provider = nullptr;
  // Events are described by the object's class, not by its dispatch interface. A server that does
  // not offer IProvideClassInfo simply gets no events listed.
  if (FAILED(Dispatch()->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void **>(&provider)))) return;
  ITypeInfo *classInfo = nullptr;
  if (SUCCEEDED(provider->GetClassInfo(&classInfo)) && classInfo) {
    TYPEATTR *attributes = nullptr;
    if (SUCCEEDED(classInfo->GetTypeAttr(&attributes))) {
      for (UINT i = 0; i < attributes->cImplTypes; ++i) {
        INT flags = 0;
        HREFTYPE reference = 0;
        ITypeInfo *source = nullptr;
        // Both flags are required: the default interface alone is the one scripts call into, and a
        // source alone is not the default event set.
        if (FAILED(classInfo->GetImplTypeFlags(i, &flags)) ||
            (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) ||
            FAILED(classInfo->GetRefTypeOfImplType(i, &reference)) ||
            FAILED(classInfo->GetRefTypeInfo(reference, &source)))
          continue;
        TYPEATTR *sourceAttributes = nullptr;
        if (SUCCEEDED(source->GetTypeAttr(&sourceAttributes))) {
          for (UINT f = 0; f < sourceAttributes->cFuncs; ++f) {
            FUNCDESC *function = nullptr;
            if (FAILED(source->GetFuncDesc(f, &function))) continue;
            BSTR name = nullptr;
            if (SUCCEEDED(source->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr)) && name)
              AddMember(InternNameCopy(FromServer(name).c_str()), function->memid, kKindEvent, 0);
            SysFreeString(name);
            source->ReleaseFuncDesc(function);
          }
          source->ReleaseTypeAttr(sourceAttributes);
        }
        source->Release();
        // The first match ends the search; source has been released just before, and the class's
        // attributes are released after the loop.
        break;
      }
      classInfo->ReleaseTypeAttr(attributes);
    }
    classInfo->Release();
  }
  provider->Release();
}

// Looks in the server's table first, then among the wrapper's and the script's own members, and
// last asks the server by name. Returns 0 for a call to a name that none of them knows; a plain
// lookup of such a name makes a script member instead.
int COle2AutoDispatch::FindMember(int32_t key, uint32_t *handle, uint32_t flags) {
  CheckNotReleased();
  LoadTypeInfo();
  const bool forCall = flags & kFindForCall;
  auto found = m_names.find(static_cast<int16_t>(key));
  if (found == m_names.end()) {
    // The wrapper's own members and the script's members of the object.
    if (CAutoDispatch::FindMember(key, handle, flags & ~kFindCreate)) return 1;
    LPOLESTR name = ToServer(NameText(static_cast<int16_t>(key)));
    DISPID dispid = DISPID_UNKNOWN;
    const HRESULT known = Dispatch()->GetIDsOfNames(IID_NULL, &name, 1, m_locale, &dispid);
    SysFreeString(name);
    if (FAILED(known)) {
      if (forCall) return 0;
      // A name the server does not know is the script's own member.
      const int made = CAutoDispatch::FindMember(key, handle, kFindCreate);
      NotifyChanged();
      return made;
    }
    // The index is taken before the entry is appended: with 5 members the name gets 5, and the
    // push below fills m_members[5]. Later lookups then find the name without asking the server.
    found = m_names.emplace(static_cast<int16_t>(key), static_cast<int32_t>(m_members.size())).first;
    m_members.push_back(ServerMember{dispid, 0, 0xFFFFFFFFu});
  }
  *handle = (forCall ? kHandleServerMethod : kHandleServerMember) | static_cast<uint32_t>(found->second);
  return 1;
}

int COle2AutoDispatch::FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) {
  CheckNotReleased();
  LoadTypeInfo();
  if (!static_cast<COleServerLink *>(NativeObject())->enumerator || indexCount < 1)
    return CAutoDispatch::FindElement(indexCount, indexes, handle, flags);
  // A collection counts its elements from 0; only a number names one.
  const CVar &index = indexes[0];
  // Starts at -1 so that a text or any other non-number fails the range test below.
  long double n = -1;
  if (index.tag == TAG_INT)
    n = index.w0.n;
  else if (index.tag == TAG_FLOAT)
    n = CVar::GetFloat(index);
  // Written as a negated range so that a NaN, which fails both comparisons, is refused as well. A
  // fraction is cut: 2.7 passes and names element 2.
  if (!(n >= 0 && n <= INT16_MAX)) {
    RaiseError(193);
    return 0;
  }
  *handle = ElementHandle(static_cast<uint16_t>(n));
  return 1;
}

// Only member handles within the table are answered here; method handles and the wrapper's own
// slots go to the base.
uint32_t COle2AutoDispatch::GetSlotFlags(uint32_t handle) {
  if ((handle & 0xF0000) == kHandleServerMember && (handle & 0xFFFF) < m_members.size())
    return m_members[handle & 0xFFFF].flags;
  return CAutoDispatch::GetSlotFlags(handle);
}

// Calls a member and, when the server answers with its own code 5007, calls it again as a method
// without arguments, turning that answer into a double. The caller owns result and exception and
// clears both.
HRESULT COle2AutoDispatch::InvokeWithRetry(DISPID dispid, WORD flags, DISPPARAMS &params, VARIANT &result,
                                           EXCEPINFO &exception) {
  HRESULT hr = Dispatch()->Invoke(dispid, IID_NULL, m_locale, flags, &params, &result, &exception, nullptr);
  if (hr == DISP_E_EXCEPTION && exception.wCode == kCallAsMethodCode) {
    // What the first call left must be freed before the second writes to the same structures.
    ClearException(exception);
    VariantClear(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    hr = Dispatch()->Invoke(dispid, IID_NULL, m_locale, DISPATCH_METHOD, &none, &result, &exception, nullptr);
    if (SUCCEEDED(hr)) VariantChangeType(&result, &result, 0, VT_R8);
  }
  return hr;
}

// Turns a failed call into a script error and says whether the caller may use the answer. It
// empties the exception in the failing case, so callers need not clear it after a failure.
bool COle2AutoDispatch::Check(HRESULT result, EXCEPINFO &exception) {
  if (SUCCEEDED(result)) return true;
  // A server may put off filling in the texts until they are wanted, so this comes before the
  // description and the help file are read.
  if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
  const int number = DispatchErrorNumber(result);
  std::string text;
  if (exception.bstrDescription) {
    text = FromServer(exception.bstrDescription);
  } else if (number == 368) {
    char code[16];
    // The two halves of the code in hexadecimal: 0x80004005 shows as 8000:4005.
    std::snprintf(code, sizeof code, "%04X:%04X", static_cast<unsigned>(result) >> 16,
                  static_cast<unsigned>(result) & 0xFFFF);
    text = code;
  }
  OfferServerHelp(m_clsid, exception);
  // The texts have been copied by now, so they are freed before the report, which may not come
  // back here.
  ClearException(exception);
  RaiseErrorText(number, text.c_str());
  return false;  // the report resumed: the operation goes no further
}

// Converts the VARIANT in place, which is why it is not const; the caller still clears it. The
// cell starts as false, and that is what a script sees for an empty answer, a type not listed here
// or a failed conversion.
void COle2AutoDispatch::ToValue(VARIANT &v, CVar &cell) {
  CVar::SetLogical(cell, 0);
  switch (v.vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
      if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_R8))) CVar::SetFloat(cell, v.dblVal);
      break;
    // Dates cross as text, in the form that VariantChangeType gives them.
    case VT_DATE:
    case VT_BSTR:
      if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR))) CVar::SetCString(cell, FromServer(v.bstrVal).c_str());
      break;
    case VT_BOOL: CVar::SetLogical(cell, v.boolVal != 0); break;
    case VT_DISPATCH:
      if (v.pdispVal) {
        // An object in the answer gets a wrapper of its own with the same class id, so help files
        // for its errors are sought in the same server's directory. The new wrapper's first
        // reference is released once the cell holds it.
        ISupports *child = WrapDispatch(v.pdispVal, m_clsid);
        if (child) {
          CVar::SetObject(cell, child);
          child->Release();
        }
      }
      break;
    default: break;
  }
}

void COle2AutoDispatch::GetValue(uint32_t handle, CVar &cell) {
  CheckNotReleased();
  if (HandleKind(handle) == kHandleKindElement) {
    IEnumVARIANT *enumerator = static_cast<COleServerLink *>(NativeObject())->enumerator;
    if (!enumerator) return CAutoDispatch::GetValue(handle, cell);
    const uint32_t n = ElementPosition(handle);
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    // The enumerator is shared by all reads and keeps its position, so each read starts over: for
    // element 3 it resets, skips three and takes the next one.
    enumerator->Reset();
    // Skip and Next answer S_FALSE when the collection ends early, which SUCCEEDED would let
    // through; hence the comparison with S_OK.
    if ((n > 0 && enumerator->Skip(n) != S_OK) || enumerator->Next(1, &item, &fetched) != S_OK || fetched != 1) {
      VariantClear(&item);
      RaiseError(193);
      return;
    }
    ToValue(item, cell);
    VariantClear(&item);
    return;
  }
  if ((handle & 0xF0000) == kHandleServerMethod && (handle & 0xFFFF) < m_members.size()) {
    // Reading a method handle calls nothing yet. It gives a function value bound to this object
    // and DISPID, and the server is called when InvokeMethod runs.
    auto *call = new COleMethodCall(*this, m_members[handle & 0xFFFF].dispid);
    CVar::SetFunctionRef(cell, AutomationMethodName(), call);
    call->Release();
    return;
  }
  if ((handle & 0xF0000) != kHandleServerMember || (handle & 0xFFFF) >= m_members.size())
    return CAutoDispatch::GetValue(handle, cell);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  const HRESULT hr = InvokeWithRetry(m_members[handle & 0xFFFF].dispid, DISPATCH_PROPERTYGET, none, result, exception);
  if (Check(hr, exception)) ToValue(result, cell);
  VariantClear(&result);
}

void COle2AutoDispatch::PutValue(uint32_t handle, const CVar &cell) {
  CheckNotReleased();
  if (HandleKind(handle) == kHandleKindElement && static_cast<COleServerLink *>(NativeObject())->enumerator) {
    RaiseError(282);  // a collection's elements are read-only
    return;
  }
  if ((handle & 0xF0000) != kHandleServerMember || (handle & 0xFFFF) >= m_members.size())
    return CAutoDispatch::PutValue(handle, cell);
  VARIANT argument;
  ToVariant(cell, argument);
  // IDispatch wants the new value of a property put as a named argument with this reserved DISPID.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&argument, &named, 1, 1};
  EXCEPINFO exception{};
  const HRESULT hr = Dispatch()->Invoke(m_members[handle & 0xFFFF].dispid, IID_NULL, m_locale, DISPATCH_PROPERTYPUT,
                                        &params, nullptr, &exception, nullptr);
  VariantClear(&argument);
  if (Check(hr, exception)) NotifyChanged();
}

// The result is false until an answer has been converted, so a call that fails, or whose report
// resumes, still leaves a defined value.
void COle2AutoDispatch::InvokeMember(DISPID dispid, CVar &result, const CMethodArguments &arguments) {
  CVar::SetLogical(result, 0);
  CheckNotReleased();
  const size_t n = static_cast<size_t>(arguments.Count());
  std::vector<VARIANT> values(n);
  // IDispatch takes the last argument first.
  for (size_t i = 0; i < n; ++i) ToVariant(arguments[static_cast<int32_t>(i)], values[n - 1 - i]);
  DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(n), 0};
  VARIANT answer;
  VariantInit(&answer);
  EXCEPINFO exception{};
  const HRESULT hr =
      InvokeWithRetry(dispid, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, answer, exception);
  for (VARIANT &v : values) VariantClear(&v);
  if (Check(hr, exception)) ToValue(answer, result);
  VariantClear(&answer);
}

// A copy made for one enumerator, so names that later lookups add do not disturb a walk in
// progress. Methods and events are included, all with member handles.
std::map<int32_t, uint32_t> COle2AutoDispatch::ServerMemberHandles() const {
  std::map<int32_t, uint32_t> handles;
  for (const auto &[nameId, index] : m_names) handles[nameId] = kHandleServerMember | static_cast<uint32_t>(index);
  return handles;
}

// Reads a property for the enumerator without reporting a failure, so one unreadable property does
// not stop a listing. The handle must come from ServerMemberHandles, as its index is not checked.
bool COle2AutoDispatch::ReadServerProperty(uint32_t handle, CVar &cell) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  const HRESULT hr = InvokeWithRetry(m_members[handle & 0xFFFF].dispid, DISPATCH_PROPERTYGET, none, result, exception);
  ClearException(exception);
  if (SUCCEEDED(hr)) ToValue(result, cell);
  VariantClear(&result);
  return SUCCEEDED(hr);
}

namespace {

// The members of an automation object as tools list them: the wrapper's own
// and the script's members as any wrapper's enumerator lists them, then the
// server's. Every name shows lower-cased with its first letter upper-cased.
class COle2DispatchEnum : public CAutoDispatchEnum {
 public:
  // The members are built in the order they are declared: the handles, the table over them, then
  // the joined table. m_all has to be made while m_table is still the base's, and GoFirst restarts
  // the walk on the joined one.
  explicit COle2DispatchEnum(COle2AutoDispatch *wrapper)
      : CAutoDispatchEnum(wrapper),
        m_wrapper(wrapper),
        m_serverHandles(wrapper->ServerMemberHandles()),
        m_serverTable(m_serverHandles),
        m_all(*m_table, m_serverTable) {
    m_table = &m_all;
    GoFirst();
  }

  void GetName(char *buffer, size_t size) override {
    if (size == 0) return;
    int32_t key;
    uint32_t handle;
    // The base cannot name a server handle, so the name comes from the key. Both ways end in the
    // same spelling: backColor shows as Backcolor.
    if (Current(&key, &handle) && COle2AutoDispatch::IsServerHandle(handle))
      std::snprintf(buffer, size, "%s", ::NameText(static_cast<int16_t>(key)));
    else
      CAutoDispatchEnum::GetName(buffer, size);
    for (char *c = buffer; *c; ++c) *c = c == buffer ? CharToUpper(*c) : CharToLower(*c);
  }
  int32_t GetType() override {
    uint32_t handle;
    return ServerHandle(&handle) ? m_wrapper->ServerKind(handle) : CAutoDispatchEnum::GetType();
  }
  int32_t GetGroup() override {
    uint32_t handle;
    return ServerHandle(&handle) ? 0 : kNonServerGroup;
  }
  uint32_t GetFlags() override {
    uint32_t handle;
    return ServerHandle(&handle) ? m_wrapper->ServerFlags(handle) : CAutoDispatchEnum::GetFlags() + 4;
  }
  uint32_t GetFlags2() override {
    uint32_t handle;
    return ServerHandle(&handle) ? 0 : CAutoDispatchEnum::GetFlags2();
  }
  const char *GetEnumList() override {
    uint32_t handle;
    return ServerHandle(&handle) ? nullptr : CAutoDispatchEnum::GetEnumList();
  }
  int MustStream() override {
    uint32_t handle;
    return ServerHandle(&handle) ? 0 : CAutoDispatchEnum::MustStream();
  }
  int IsInlineChild() override {
    uint32_t handle;
    return ServerHandle(&handle) ? 0 : CAutoDispatchEnum::IsInlineChild();
  }
  int RunBuilder(int mode) override {
    uint32_t handle;
    return ServerHandle(&handle) ? 0 : CAutoDispatchEnum::RunBuilder(mode);
  }
  int RunAction() override {
    uint32_t handle;
    return ServerHandle(&handle) ? 0 : CAutoDispatchEnum::RunAction();
  }
  void GetParameterText(char *buffer, size_t size) override {
    uint32_t handle;
    if (!ServerHandle(&handle)) return CAutoDispatchEnum::GetParameterText(buffer, size);
    if (size > 0) buffer[0] = 0;
  }
  void GetValue(CVar &cell) override {
    uint32_t handle;
    if (!ServerHandle(&handle)) return CAutoDispatchEnum::GetValue(cell);
    CVar::Clear(cell);
    switch (m_wrapper->ServerKind(handle)) {
      // An event has no value to read, so the cell stays empty and the server is not called.
      case kKindEvent: return;
      case kKindMethod: {
        char name[kMaxMethodText + 1];
        GetName(name, sizeof name);
        // A method is shown as text rather than called: Open gives OLEAUTOCLIENT::OPEN, cut to 257
        // characters.
        std::string text = "OLEAUTOCLIENT::" + std::string(name);
        for (char &c : text) c = CharToUpper(c);
        CVar::SetCString(cell, text.substr(0, kMaxMethodText).c_str());
        return;
      }
      default:
        if (!m_wrapper->ReadServerProperty(handle, cell)) CVar::Clear(cell);
    }
  }

 private:
  static constexpr int32_t kNonServerGroup = 11;
  static constexpr size_t kMaxMethodText = 257;

  // False for the wrapper's and the script's members and also when the walk has no current entry,
  // so the base's methods deal with both.
  bool ServerHandle(uint32_t *handle) {
    int32_t key;
    return Current(&key, handle) && COle2AutoDispatch::IsServerHandle(*handle);
  }

  COle2AutoDispatch *m_wrapper;  // the bag part's reference keeps it
  std::map<int32_t, uint32_t> m_serverHandles;
  TableFromMap m_serverTable;
  TableFrom2Tables m_all;
};

}  // namespace

ISupports *COle2AutoDispatch::NewEnumerator() {
  CheckNotReleased();
  // Must come before the enumerator is made, as its constructor copies the member handles.
  LoadTypeInfo();
  return (new COle2DispatchEnum(this))->HandOutFace();
}

// ---- Creation ----

ISupports *WrapDispatch(IDispatch *dispatch, const CLSID &clsid) { return new COle2AutoDispatch(dispatch, clsid); }

// Returns a wrapper whose one reference belongs to the caller, or null after reporting 370 when
// the server cannot be created or run and 369 when it has no IDispatch.
ISupports *CreateAutomationObject(const CLSID &clsid) {
  IUnknown *unknown = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              reinterpret_cast<void **>(&unknown))) ||
      !unknown) {
    RaiseError(370);
    return nullptr;
  }
  // The object is asked for as IUnknown first and put into the running state here, before its
  // IDispatch is queried.
  if (FAILED(OleRun(unknown))) {
    unknown->Release();
    RaiseError(370);
    return nullptr;
  }
  IDispatch *dispatch = nullptr;
  if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch))) || !dispatch) {
    unknown->Release();
    RaiseError(369);
    return nullptr;
  }
  ISupports *wrapper = WrapDispatch(dispatch, clsid);
  // The wrapper's link holds its own reference, so both local ones are given back.
  dispatch->Release();
  unknown->Release();
  return wrapper;
}

namespace {

// "OleAutoClient::OleAutoClient": the object of the class registered under
// the programmatic identifier; error 371 when none is.
ISupports *NewOleAutoClient(const char *progId) {
  BSTR wide = AnsiToOleText(progId ? progId : "");
  CLSID clsid{};
  const HRESULT found = CLSIDFromProgID(wide, &clsid);
  SysFreeString(wide);
  // An all-zero class id counts as not registered even when the lookup itself succeeds.
  if (FAILED(found) || IsEqualGUID(clsid, CLSID_NULL)) {
    RaiseErrorText(371, progId);
    return nullptr;
  }
  return CreateAutomationObject(clsid);
}

// The result's type comes first, then the parameter's, matching NewOleAutoClient; the count of 2
// in the record covers both.
constexpr int32_t oleAutoClientConstructorTypes[] = {kTypeObject, kTypeText};
const BuiltinDescriptor oleAutoClientConstructorRecord = {"OleAutoClient::OleAutoClient", NativeEntryOf(&NewOleAutoClient), 2,
                                             oleAutoClientConstructorTypes};

}  // namespace

// A const at namespace scope is private to its source file; this declaration gives it external
// linkage, so it can be named from elsewhere. Its initialiser registers the constructor at
// start-up.
extern const bool oleAutoClientClassRegistered;
const bool oleAutoClientClassRegistered = RegisterBuiltinDescriptor(oleAutoClientConstructorRecord);

// ---- The server's directory ----

RegSearch::RegSearch() {
  // A null root records the failure, and FindServerDirectory then finds nothing.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &m_root) != ERROR_SUCCESS) m_root = nullptr;
}

RegSearch::~RegSearch() {
  if (m_root) RegCloseKey(m_root);
}

// Walks the registered classes for the id and takes the directory from the server's command. The
// output is untouched when the result is false, and it may be empty when true, for a command
// without a path.
bool RegSearch::FindServerDirectory(const CLSID &clsid, std::string &directory) {
  if (!m_root) return false;
  LPOLESTR wide = nullptr;
  if (FAILED(StringFromCLSID(clsid, &wide))) return false;
  const std::string clsidText = OleTextToAnsi(wide);
  CoTaskMemFree(wide);
  bool found = false;
  char name[102];
  for (DWORD index = 0;; ++index) {
    // Reset in each round, because RegEnumKeyExA replaces the buffer's size with the length of the
    // name it found.
    DWORD length = sizeof name;
    if (RegEnumKeyExA(m_root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Registry key names do not depend on case, so the id is compared without it.
    if (strcasecmp(name, clsidText.c_str()) != 0) continue;
    HKEY key = nullptr;
    if (RegOpenKeyExA(m_root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    char value[360];
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExA(key, "LocalServer", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
        ERROR_SUCCESS) {
      // A registry text need not end in a zero, so the length is limited by the size that was
      // read.
      std::string command(value, strnlen(value, size));
      command = command.substr(0, command.find(' '));
      // The last backslash counts, and a slash only when there is none. The separator is kept:
      // C:\Srv\app.exe gives C:\Srv\, ready for a file name.
      size_t cut = command.rfind('\\');
      if (cut == std::string::npos) cut = command.rfind('/');
      directory = cut == std::string::npos ? "" : command.substr(0, cut + 1);
      LocaleAnsiToNative(directory.data());
      found = true;  // a later match replaces an earlier one
    }
    RegCloseKey(key);
  }
  return found;
}
