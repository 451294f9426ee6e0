// An in-process automation server for the tests (test-only): one class whose
// dispatch object describes itself through type information (properties, a
// method of three arguments, a property served only as a method, members
// that fail, a collection and an event interface) and answers Invoke.
#include "platform/win32/ole/automation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// {5E1A0001-0000-4000-8000-00000000AB01}
const CLSID kServerClsid = {0x5E1A0001, 0x0000, 0x4000, {0x80, 0x00, 0, 0, 0, 0, 0xAB, 0x01}};

// These ids tie the type information, GetIDsOfNames and Invoke together, so one value must mean
// the same member in all three. They start at 1 because 0 is DISPID_VALUE, the default member.
// kExtra is left out of the type information and is reached by name, and kChanged belongs to the
// event interface alone.
enum : DISPID {
  kCaption = 1,
  kCombine,
  kFail,
  kTotal,
  kCreated,
  kOdd,
  kChild,
  kFlag,
  kHidden,
  kVersion,
  kExtra,
  kChanged,
};

// Widens each char as it stands, with no code page, so it suits ASCII text. An empty text still
// gives an allocated BSTR of length 0. The caller owns the result.
BSTR Wide(const std::string &text) {
  std::vector<OLECHAR> wide(text.begin(), text.end());
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Keeps the low byte of each unit and stops at the first zero; a null pointer reads as an empty
// text.
std::string Narrow(const OLECHAR *text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Reference counting shared by the COM objects here. The count starts at 1, so whoever calls new
// already holds a reference and must Release it or hand it on.
template <typename I>
class CCounted : public I {
 public:
  ULONG AddRef() override { return ++m_count; }
  ULONG Release() override {
    // Kept in a local because m_count is gone once the object has deleted itself.
    const ULONG left = --m_count;
    if (left == 0) delete this;
    return left;
  }
  // Release deletes through this base, so the destructor must be virtual for a derived one, such
  // as CTypeInfo's, to run.
  virtual ~CCounted() = default;

 private:
  ULONG m_count = 1;
};

// One row of a type's table. Variables use the same row, but GetVarDesc reads just their id and
// flags.
struct Member {
  const char *name;
  MEMBERID id;
  INVOKEKIND kind;
  SHORT params;
  WORD flags;
};

// Type information over a table of functions and variables.
class CTypeInfo : public CCounted<ITypeInfo> {
 public:
  // Takes over the caller's references in implemented; the destructor releases them. implFlags
  // runs parallel to implemented, index for index.
  CTypeInfo(TYPEKIND kind, std::vector<Member> functions, std::vector<Member> variables,
            std::vector<ITypeInfo *> implemented = {}, std::vector<INT> implFlags = {})
      : m_kind(kind), m_functions(std::move(functions)), m_variables(std::move(variables)),
        m_implemented(std::move(implemented)), m_implFlags(std::move(implFlags)) {}
  ~CTypeInfo() override {
    for (ITypeInfo *info : m_implemented) info->Release();
  }

  HRESULT QueryInterface(REFIID, void **object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts reported here are the bounds for the index arguments of the methods below. The
  // structure is allocated per call and has to come back through ReleaseTypeAttr.
  HRESULT GetTypeAttr(TYPEATTR **attributes) override {
    *attributes = new TYPEATTR{m_kind, static_cast<WORD>(m_functions.size()), static_cast<WORD>(m_variables.size()),
                               static_cast<WORD>(m_implemented.size())};
    return S_OK;
  }
  void ReleaseTypeAttr(TYPEATTR *attributes) override { delete attributes; }
  HRESULT GetFuncDesc(UINT index, FUNCDESC **description) override {
    if (index >= m_functions.size()) return E_FAIL;
    const Member &m = m_functions[index];
    *description = new FUNCDESC{m.id, m.kind, m.params, 0, m.flags};
    return S_OK;
  }
  void ReleaseFuncDesc(FUNCDESC *description) override { delete description; }
  HRESULT GetVarDesc(UINT index, VARDESC **description) override {
    if (index >= m_variables.size()) return E_FAIL;
    const Member &m = m_variables[index];
    *description = new VARDESC{m.id, VAR_CONST, m.flags};
    return S_OK;
  }
  void ReleaseVarDesc(VARDESC *description) override { delete description; }
  // Fills in the name alone. Caption and Flag have two rows with one id, and the first match
  // serves since both rows carry the same name.
  HRESULT GetDocumentation(MEMBERID member, BSTR *name, BSTR *, DWORD *, BSTR *) override {
    for (const auto *list : {&m_functions, &m_variables})
      for (const Member &m : *list)
        if (m.id == member) {
          *name = Wide(m.name);
          return S_OK;
        }
    return E_FAIL;
  }
  // The reference handed out is simply the index, which GetRefTypeInfo uses to look up the same
  // vector.
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *reference) override {
    if (index >= m_implemented.size()) return E_FAIL;
    *reference = index;
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT index, INT *flags) override {
    if (index >= m_implFlags.size()) return E_FAIL;
    *flags = m_implFlags[index];
    return S_OK;
  }
  // The caller gets a reference of its own, apart from the one this object keeps until it is
  // destroyed.
  HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo **info) override {
    if (reference >= m_implemented.size()) return E_FAIL;
    *info = m_implemented[reference];
    (*info)->AddRef();
    return S_OK;
  }

 private:
  TYPEKIND m_kind;
  std::vector<Member> m_functions, m_variables;
  std::vector<ITypeInfo *> m_implemented;
  std::vector<INT> m_implFlags;
};

// A property that can be read and written takes two rows with the same id, one for get and one for
// put. Total is described as a function, in step with Invoke, which refuses it without
// DISPATCH_METHOD. Each call builds a new object that the caller must release.
ITypeInfo *NewInterfaceInfo() {
  return new CTypeInfo(TKIND_DISPATCH,
                       {{"Caption", kCaption, INVOKE_PROPERTYGET, 0, 0},
                        {"Caption", kCaption, INVOKE_PROPERTYPUT, 1, 0},
                        {"Combine", kCombine, INVOKE_FUNC, 3, 0},
                        {"Fail", kFail, INVOKE_FUNC, 0, 0},
                        {"Total", kTotal, INVOKE_FUNC, 0, 0},
                        {"Created", kCreated, INVOKE_PROPERTYGET, 0, 0},
                        {"Odd", kOdd, INVOKE_FUNC, 0, 0},
                        {"Child", kChild, INVOKE_PROPERTYGET, 0, 0},
                        {"Flag", kFlag, INVOKE_PROPERTYGET, 0, 0},
                        {"Flag", kFlag, INVOKE_PROPERTYPUT, 1, 0},
                        {"Hidden", kHidden, INVOKE_FUNC, 0, FUNCFLAG_FRESTRICTED},
                        {"_NewEnum", DISPID_NEWENUM, INVOKE_PROPERTYGET, 0, 0}},
                       {{"VERSION", kVersion, INVOKE_PROPERTYGET, 0, VARFLAG_FREADONLY}});
}

// Implemented type 0 is the default interface and type 1 the default event source, marked by the
// flags at the same positions. Both new references pass to the class's type information, so they
// are not released here.
ITypeInfo *NewClassInfo() {
  ITypeInfo *events = new CTypeInfo(TKIND_DISPATCH, {{"Changed", kChanged, INVOKE_FUNC, 0, 0}}, {});
  return new CTypeInfo(TKIND_COCLASS, {}, {}, {NewInterfaceInfo(), events},
                       {IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE});
}

class CItems : public CCounted<IEnumVARIANT> {
 public:
  HRESULT QueryInterface(REFIID riid, void **object) override {
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IEnumVARIANT) && !IsEqualGUID(riid, IID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IEnumVARIANT *>(this);
    return S_OK;
  }
  // Copies out up to count texts from the current position. From the start, Next(2) gives "one"
  // and "two" with S_OK; a second Next(2) gives "three", sets fetched to 1 and returns S_FALSE.
  // Each BSTR becomes the caller's to free.
  HRESULT Next(ULONG count, VARIANT *items, ULONG *fetched) override {
    static const char *const names[] = {"one", "two", "three"};
    ULONG n = 0;
    for (; n < count && m_at < 3; ++n, ++m_at) {
      // The slots are treated as raw storage, so whatever they held is overwritten, not released.
      VariantInit(&items[n]);
      items[n].vt = VT_BSTR;
      items[n].bstrVal = Wide(names[m_at]);
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  // Landing exactly on the end is still S_OK: Skip(3) from the start succeeds, and the Next after
  // it finds nothing.
  HRESULT Skip(ULONG count) override {
    m_at += count;
    return m_at <= 3 ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_at = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT **) override { return E_NOTIMPL; }

 private:
  ULONG m_at = 0;
};

std::string ArgumentText(const VARIANT &v) {
  char text[64];
  switch (v.vt) {
    case VT_BSTR: return Narrow(v.bstrVal);
    case VT_R8: std::snprintf(text, sizeof text, "%g", v.dblVal); return text;
    case VT_BOOL: return v.boolVal ? "true" : "false";
    case VT_EMPTY: return "empty";
    default: std::snprintf(text, sizeof text, "vt%u", v.vt); return text;
  }
}

// Both bases derive from IUnknown, so the object has two IUnknown parts but must have one count
// and one identity.
class CServer : public CCounted<IDispatch>, public IProvideClassInfo {
 public:
  HRESULT QueryInterface(REFIID riid, void **object) override {
    *object = nullptr;
    // IUnknown is answered with the IDispatch pointer whichever interface was asked, as COM
    // compares objects by their IUnknown pointer.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDispatch))
      *object = static_cast<IDispatch *>(this);
    else if (IsEqualGUID(riid, IID_IProvideClassInfo))
      *object = static_cast<IProvideClassInfo *>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // Overrides the method in both bases, so that calls through IProvideClassInfo reach the same
  // count.
  ULONG AddRef() override { return CCounted<IDispatch>::AddRef(); }
  ULONG Release() override { return CCounted<IDispatch>::Release(); }

  HRESULT GetClassInfo(ITypeInfo **info) override {
    *info = NewClassInfo();
    return S_OK;
  }
  HRESULT GetTypeInfoCount(UINT *count) override {
    *count = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo **info) override {
    if (index != 0) return DISP_E_BADINDEX;
    *info = NewInterfaceInfo();
    return S_OK;
  }
  // Looks up one name at a time, ignoring ASCII case. A request for several names, as a call with
  // named arguments makes, is refused.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
    static const struct {
      const char *name;
      DISPID id;
    } known[] = {{"caption", kCaption}, {"combine", kCombine}, {"extra", kExtra}};
    if (count != 1) return DISP_E_UNKNOWNNAME;
    std::string name = Narrow(names[0]);
    for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto &k : known)
      if (name == k.name) {
        ids[0] = k.id;
        return S_OK;
      }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                 UINT *) override {
    VARIANT ignored;
    if (!result) result = &ignored;
    // Done before the switch so that a put or a failing member leaves VT_EMPTY behind.
    VariantInit(result);
    const bool get = flags & DISPATCH_PROPERTYGET;
    const bool put = flags & DISPATCH_PROPERTYPUT;
    switch (member) {
      case kCaption:
        if (put) {
          // The new value of a put is rgvarg[0], so the call must carry an argument. It is stored
          // as text: assigning the double 5 makes the caption "5".
          m_caption = ArgumentText(params->rgvarg[0]);
          return S_OK;
        }
        result->vt = VT_BSTR;
        result->bstrVal = Wide(m_caption);
        return S_OK;
      case kFlag:
        if (put) {
          // Nothing is converted: a value of another type than VT_BOOL sets the flag to false.
          m_flag = params->rgvarg[0].vt == VT_BOOL && params->rgvarg[0].boolVal;
          return S_OK;
        }
        result->vt = VT_BOOL;
        result->boolVal = m_flag ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      case kCombine: {
        // The arguments as they arrive: the last one first.
        std::string text;
        // Called with "a", "b", "c" this gives "c|b|a", which lets a test see the order. The
        // number of arguments is not checked against the three described.
        for (UINT i = 0; i < params->cArgs; ++i) text += (i ? "|" : "") + ArgumentText(params->rgvarg[i]);
        result->vt = VT_BSTR;
        result->bstrVal = Wide(text);
        return S_OK;
      }
      // Fails with a full description. The two BSTRs in the exception become the caller's to free,
      // and the memset leaves the remaining fields, wCode among them, at zero.
      case kFail:
        if (exception) {
          std::memset(exception, 0, sizeof *exception);
          exception->bstrDescription = Wide("The server failed");
          exception->bstrHelpFile = Wide("server.hlp");
          exception->dwHelpContext = 42;
          exception->scode = E_FAIL;
        }
        return DISP_E_EXCEPTION;
      case kTotal:
        if (!(flags & DISPATCH_METHOD)) {
          // Not a property: the caller is told to call it.
          if (exception) {
            // The error travels in wCode here and scode stays 0, the reverse of Fail, so callers
            // meet both ways of filling an EXCEPINFO.
            std::memset(exception, 0, sizeof *exception);
            exception->wCode = 5007;
          }
          return DISP_E_EXCEPTION;
        }
        result->vt = VT_I4;
        result->lVal = 6;
        return S_OK;
      case kCreated:
        result->vt = VT_DATE;
        result->date = 36526.5;  // 1 January 2000, noon
        return S_OK;
      // A plain failure code with no EXCEPINFO filled in, unlike Fail and Total.
      case kOdd: return static_cast<HRESULT>(0x80041234);
      case kChild:
        result->vt = VT_DISPATCH;
        // A separate server with its own caption and flag. Its initial reference goes to the
        // caller in the result.
        result->pdispVal = new CServer;
        return S_OK;
      case kVersion:
        result->vt = VT_R8;
        result->dblVal = 2.5;
        return S_OK;
      case kExtra:
        result->vt = VT_BSTR;
        result->bstrVal = Wide("extra");
        return S_OK;
      case DISPID_NEWENUM:
        // The enumerator is served as a property get, matching its row in the type information; it
        // goes out as IUnknown, to be queried for IEnumVARIANT.
        if (!get) return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_UNKNOWN;
        result->punkVal = new CItems;
        return S_OK;
      // Hidden ends here too: it is described but has no case.
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  std::string m_caption = "Untitled";
  bool m_flag = false;
};

class CFactory : public CCounted<IClassFactory> {
 public:
  HRESULT QueryInterface(REFIID riid, void **object) override {
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IClassFactory) && !IsEqualGUID(riid, IID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IClassFactory *>(this);
    return S_OK;
  }
  HRESULT CreateInstance(IUnknown *outer, REFIID riid, void **object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    // The new server has count 1. A successful QueryInterface makes it 2 and the Release leaves
    // the caller's 1; a failed one leaves 1 and the Release deletes the server.
    auto *server = new CServer;
    const HRESULT result = server->QueryInterface(riid, object);
    server->Release();
    return result;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **object) {
  *object = nullptr;
  // One class is served; the factory then follows the same create, query and release steps as
  // CreateInstance.
  if (!IsEqualGUID(rclsid, kServerClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  auto *factory = new CFactory;
  const HRESULT result = factory->QueryInterface(riid, object);
  factory->Release();
  return result;
}
