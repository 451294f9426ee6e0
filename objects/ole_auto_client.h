// The OLE automation client: `new OleAutoClient(progid)` starts the server
// registered under the programmatic identifier and answers a script object
// whose properties and methods are those of the server's type information.
// Reads, writes and calls become IDispatch calls, values cross as VARIANTs,
// and a server's failure becomes a run-time error with its description and
// help topic.
#pragma once

#include "objects/auto_dispatch.h"
#include "platform/win32/ole/automation.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CMethodArguments;

// Interface 92.
// What a call of a server method is bound to: the method looked up for this
// one call, so that a call among another's arguments runs its own.
class IOle2AutoDispatch {
 public:
  // Calls the method with the arguments; its result goes to `result`.
  virtual void InvokeMethod(CVar &result, const CMethodArguments &arguments) = 0;

 protected:
  ~IOle2AutoDispatch() = default;
};

// A server member read or written (a property), and a server member looked
// up for a call: its value is the call, bound to the member. The low 16 bits
// index the member table.
constexpr uint32_t kHandleServerMember = 0x30000;
constexpr uint32_t kHandleServerMethod = 0x50000;

class COle2AutoDispatch : public CAutoDispatch {
 public:
  // Holds a reference to `dispatch` (through the server link, the wrapper's
  // native object).
  COle2AutoDispatch(IDispatch *dispatch, const CLSID &clsid);

  int FindMember(int32_t key, uint32_t *handle, uint32_t flags) override;
  int FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) override;
  void GetValue(uint32_t handle, CVar &cell) override;
  void PutValue(uint32_t handle, const CVar &cell) override;
  ISupports *NewEnumerator() override;
  uint32_t GetSlotFlags(uint32_t handle) override;
  // Calls the server's member `dispid` as a method.
  void InvokeMember(DISPID dispid, CVar &result, const CMethodArguments &arguments);

  // ---- For the member enumerator ----
  // Server members by name id, as their handles.
  std::map<int32_t, uint32_t> ServerMemberHandles() const;
  static bool IsServerHandle(uint32_t handle) { return (handle & 0xF0000) == kHandleServerMember; }
  int16_t ServerKind(uint32_t handle) const { return m_members[handle & 0xFFFF].kind; }
  uint32_t ServerFlags(uint32_t handle) const { return m_members[handle & 0xFFFF].flags; }
  // A property's value through a property-get; false, with nothing raised,
  // when the server fails.
  bool ReadServerProperty(uint32_t handle, CVar &cell);

 private:
  struct ServerMember {
    DISPID dispid;
    int16_t kind;    // 12 method, 6 property, 13 event; 0 when only GetIDsOfNames knew it
    uint32_t flags;  // 0x8000 method, 1 read-only property
  };

  IDispatch *Dispatch() const;
  // Fills the member tables from the type information, once.
  void LoadTypeInfo();
  void RegisterFunction(ITypeInfo &info, const FUNCDESC &function);
  void RegisterVariable(ITypeInfo &info, const VARDESC &variable);
  void RegisterEvents();
  int32_t AddMember(int16_t nameId, DISPID dispid, int16_t kind, uint32_t flags);
  // Invoke with the 5007 retry: a property the server serves only as a
  // method is called, and its result made a number.
  HRESULT InvokeWithRetry(DISPID dispid, WORD flags, DISPPARAMS &params, VARIANT &result, EXCEPINFO &exception);
  // Raises the run-time error of a failed call; false after an error whose
  // report resumed.
  bool Check(HRESULT result, EXCEPINFO &exception);
  void ToValue(VARIANT &v, CVar &cell);
  void CheckNotReleased();

  CLSID m_clsid;
  LCID m_locale;
  std::map<int16_t, int32_t> m_names;  // name id to member index
  std::vector<ServerMember> m_members;
  bool m_typeInfoLoaded = false;
};

// The object of an OLE class: CoCreateInstance, OleRun, its IDispatch
// wrapped; errors 370 and 369 when it cannot be made or has no IDispatch.
// A script object with a reference for the caller, or null.
ISupports *CreateAutomationObject(const CLSID &clsid);
// The script face of a server's IDispatch, with a reference for the caller.
ISupports *WrapDispatch(IDispatch *dispatch, const CLSID &clsid);

// Finds a server's directory from the "LocalServer" value of its class's
// registry key: the command up to its first blank, cut after its last "\"
// (else "/").
class RegSearch {
 public:
  RegSearch();
  ~RegSearch();
  RegSearch(const RegSearch &) = delete;
  RegSearch &operator=(const RegSearch &) = delete;
  bool FindServerDirectory(const CLSID &clsid, std::string &directory);

 private:
  HKEY m_root = nullptr;
};
