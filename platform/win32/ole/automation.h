// The OLE and OLE automation pieces that the automation client calls: class
// identifiers and their registry texts, object creation from in-process
// servers, the IUnknown, IDispatch, ITypeInfo, IEnumVARIANT,
// IProvideClassInfo and IClassFactory interfaces, VARIANT and BSTR. A server
// is a shared object named by the registry that exports DllGetClassObject;
// client and server share these declarations, so the interfaces are plain
// C++ abstract classes.
#pragma once

#include "platform/win32/ole/var_date.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <string>

typedef OLECHAR *LPOLESTR;
typedef OLECHAR *BSTR;
typedef LONG DISPID;
typedef LONG MEMBERID;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef LONG SCODE;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID CLSID;
typedef GUID IID;
typedef const GUID &REFGUID;
typedef const CLSID &REFCLSID;
typedef const IID &REFIID;

bool IsEqualGUID(REFGUID a, REFGUID b);

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IEnumVARIANT;
extern const IID IID_IProvideClassInfo;
extern const IID IID_IClassFactory;
extern const CLSID CLSID_NULL;

// Results.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define S_FALSE ((HRESULT)1L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8L)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9L)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008L)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004L)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007L)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000AL)
#define DISP_E_BADINDEX ((HRESULT)0x8002000BL)
#define DISP_E_UNKNOWNLCID ((HRESULT)0x8002000CL)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000DL)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000FL)
#define DISP_E_BADCALLEE ((HRESULT)0x80020010L)
#define DISP_E_NOTACOLLECTION ((HRESULT)0x80020011L)

// Creation contexts.
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_LOCAL_SERVER 0x4u

// Dispatch.
#define DISPID_UNKNOWN (-1)
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPATCH_METHOD 0x1u
#define DISPATCH_PROPERTYGET 0x2u
#define DISPATCH_PROPERTYPUT 0x4u
#define DISPATCH_PROPERTYPUTREF 0x8u

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
};
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

class IUnknown;
class IDispatch;

// Currency: a 64-bit integer of ten-thousandths.
struct CY {
  LONGLONG int64;
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown *punkVal;
    IDispatch *pdispVal;
  };
};
typedef VARIANT VARIANTARG;

struct DISPPARAMS {
  VARIANTARG *rgvarg;  // the last argument first
  DISPID *rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void *pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO *);
  SCODE scode;
};

// ---- Texts ----
// Between BSTRs and code page 1252.
std::string OleTextToAnsi(const OLECHAR *text);
BSTR AnsiToOleText(const std::string &text);

// ---- BSTR ----
// A BSTR is preceded by its length in bytes (32 bits) and ended by a NUL.
BSTR SysAllocString(const OLECHAR *text);
BSTR SysAllocStringLen(const OLECHAR *text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// ---- VARIANT ----
void VariantInit(VARIANTARG *v);
// Frees a BSTR, releases an interface; the variant becomes VT_EMPTY.
HRESULT VariantClear(VARIANTARG *v);
HRESULT VariantCopy(VARIANTARG *destination, const VARIANTARG *source);
// Converts between the numbers (I2, I4, R4, R8, CY, BOOL), dates and texts:
// VT_R8 and VT_BSTR targets are what the client asks for. Dates become texts
// as "M/D/YYYY" with " H:MM:SS" when they carry a time.
HRESULT VariantChangeType(VARIANTARG *destination, const VARIANTARG *source, WORD flags, VARTYPE vt);

// ---- Interfaces ----
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void **object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class ITypeInfo;

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT *count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo **info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR *names, UINT count, LCID lcid, DISPID *ids) = 0;
  virtual HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS *params, VARIANT *result,
                         EXCEPINFO *exception, UINT *argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

enum TYPEKIND { TKIND_ENUM, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum VARKIND { VAR_PERINSTANCE, VAR_STATIC, VAR_CONST, VAR_DISPATCH };
#define FUNCFLAG_FRESTRICTED 0x1
#define VARFLAG_FREADONLY 0x1
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
typedef DWORD HREFTYPE;

struct TYPEATTR {
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
};
struct FUNCDESC {
  MEMBERID memid;
  INVOKEKIND invkind;
  SHORT cParams;
  SHORT cParamsOpt;
  WORD wFuncFlags;
};
struct VARDESC {
  MEMBERID memid;
  VARKIND varkind;
  WORD wVarFlags;
};

class ITypeInfo : public IUnknown {
 public:
  virtual HRESULT GetTypeAttr(TYPEATTR **attributes) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR *attributes) = 0;
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC **description) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC *description) = 0;
  virtual HRESULT GetVarDesc(UINT index, VARDESC **description) = 0;
  virtual void ReleaseVarDesc(VARDESC *description) = 0;
  // The member's name (the other texts are not kept by our servers).
  virtual HRESULT GetDocumentation(MEMBERID member, BSTR *name, BSTR *doc, DWORD *helpContext, BSTR *helpFile) = 0;
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *reference) = 0;
  virtual HRESULT GetImplTypeFlags(UINT index, INT *flags) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE reference, ITypeInfo **info) = 0;

 protected:
  ~ITypeInfo() = default;
};

class IEnumVARIANT : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, VARIANT *items, ULONG *fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT **copy) = 0;

 protected:
  ~IEnumVARIANT() = default;
};

class IProvideClassInfo : public IUnknown {
 public:
  virtual HRESULT GetClassInfo(ITypeInfo **info) = 0;

 protected:
  ~IProvideClassInfo() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown *outer, REFIID riid, void **object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The entry every in-process server exports.
typedef HRESULT (*DllGetClassObjectFunction)(REFCLSID rclsid, REFIID riid, void **object);

// ---- Class identifiers ----
// HKEY_CLASSES_ROOT\<progid>\CLSID's default value, read as a CLSID text.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID *clsid);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; CO_E_CLASSSTRING for other text.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID *clsid);
// The text, allocated with CoTaskMemAlloc.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR *text);
void *CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void *block);

// ---- Object creation ----
// An in-process server: HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32's
// default value must name the shared object by a full path (a relative
// name, which would be looked for in the current directory or the loader's
// path, is refused with CO_E_DLLNOTFOUND); it is loaded once and kept.
// Local servers are not started: without an in-process server the answer is
// REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *outer, DWORD context, REFIID riid, void **object);
// Our in-process servers run once created.
HRESULT OleRun(IUnknown *object);
