// The Session object (script class "Session"): one engine session with its
// own work areas, databases, lock retries, passwords and table-security
// logon. A script makes one with `new Session()`; it takes the first free
// number of the session table, starts its engine session and becomes the
// current session. The default session (number 0) is the layer's own; its
// script object, which the application's `session` answers, logs the
// scripts' own session on and never ends it.
#pragma once

#include <cstdint>
#include <string>

#include "data/access/companion_position.h"
#include "foundation/object_key.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;
class CMethodArguments;
struct CVar;
struct CWorkAreaContext;

// Interface 163, in slot order (the script-visible part and what the data
// layer asks of a session).
class ISession {
 public:
  // Starts or ends the engine session; answers whether one is running.
  virtual int32_t Active(int32_t value, int set) = 0;
  virtual int32_t Handle() = 0;
  virtual ISupports *Parent() = 0;
  virtual int32_t LockRetryCount(int32_t value, int set) = 0;
  virtual int32_t LockRetryInterval(int32_t value, int set) = 0;
  virtual int32_t Login(const CMethodArguments &arguments) = 0;
  virtual void User(CVar &result, const CMethodArguments &arguments) = 0;
  virtual int32_t Access(const CMethodArguments &arguments) = 0;
  virtual int32_t AddPassword(const CMethodArguments &arguments) = 0;
  virtual CWorkAreaContext *WorkAreaContext() = 0;
  virtual int32_t SessionNumber() = 0;

 protected:
  ~ISession() = default;
};

class CDbSession : public CSupports, public ISession, public IName, public CIntKey {
 public:
  // Sessions come before the other data objects of a form.
  int32_t IntegerKey() override { return -300; }
  // Session n with its context made with the creation flags.
  CDbSession(int32_t number, uint16_t flags);
  // The default session's object: number 0, no context of its own.
  struct DefaultSession {};
  explicit CDbSession(DefaultSession);
  ~CDbSession() override;
  void *GetInterface(int id) override;

  int32_t Active(int32_t value, int set) override;
  int32_t Handle() override;
  ISupports *Parent() override { return m_parent; }
  int32_t LockRetryCount(int32_t value, int set) override;
  int32_t LockRetryInterval(int32_t value, int set) override;
  int32_t Login(const CMethodArguments &arguments) override;
  void User(CVar &result, const CMethodArguments &arguments) override;
  int32_t Access(const CMethodArguments &arguments) override;
  int32_t AddPassword(const CMethodArguments &arguments) override;
  CWorkAreaContext *WorkAreaContext() override;
  int32_t SessionNumber() override { return m_number; }

  const char *GetObjectName() override { return m_position.MemberName(); }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();

 private:
  void Activate();
  void Deactivate();

  CAutoDispatch *m_wrapper = nullptr;
  CCompanionPositionObject m_position;
  ISupports *m_parent = nullptr;  // not counted: the owner outlives its members
  int32_t m_number = 0;
  bool m_default = false;
  int32_t m_lockRetryCount = 0;
  // Seconds the engine waits for a lock another user holds.
  int32_t m_lockRetryInterval = 5;
  std::string m_user;
};

// `new Session()`: a new, active session as its script object, one
// reference for the caller.
ISupports *NewSessionObject();
// Session n with a context of those creation flags, active, as its script
// object, one reference for the caller.
ISupports *NewSessionObject(int32_t session, uint16_t flags);
// The default session's script object, which the database layer hands to
// the application; one reference for the caller.
ISupports *NewDefaultSessionObject();
// The session of a script object (null when it is none).
ISession *SessionOf(ISupports *object);
// The number of the session a script object stands for: 0 for none.
int32_t SessionNumberOf(ISupports *object);
