// The database exception and its errors: `CDatabaseException` (script class
// "DbException") is the Exception a script's catch receives for an engine
// failure, with an `errors` list holding one `CDbError` (script class
// "DbError") per entry of the engine's error stack: its message, the
// engine's code, the server's native code and the entry's context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/engine/engine_results.h"
#include "objects/object_path.h"
#include "platform/mfc/supports.h"
#include "script/vm/orvik_exception.h"

class CAutoDispatch;

// Interface 196.
class IDbError {
 public:
  virtual const char *Message(const char *text, int set) = 0;
  virtual int32_t Code(int32_t value, int set) = 0;
  virtual const char *NativeMessage(const char *text, int set) = 0;
  virtual int32_t NativeCode(int32_t value, int set) = 0;
  virtual const char *Context(const char *text, int set) = 0;
  virtual void SetName(const char *name) = 0;

 protected:
  ~IDbError() = default;
};

// Interface 195.
class IDatabaseException {
 public:
  // The errors list's script object (not counted).
  virtual ISupports *Errors() = 0;

 protected:
  ~IDatabaseException() = default;
};

class CDbError : public CSupports, public IDbError, public IName {
 public:
  ~CDbError() override;
  void *GetInterface(int id) override;

  const char *Message(const char *text, int set) override;
  int32_t Code(int32_t value, int set) override;
  const char *NativeMessage(const char *text, int set) override;
  int32_t NativeCode(int32_t value, int set) override;
  const char *Context(const char *text, int set) override;
  void SetName(const char *name) override { m_name = name; }

  const char *GetObjectName() override { return m_name.c_str(); }
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  ISupports *ScriptObject();

 private:
  CAutoDispatch *m_wrapper = nullptr;
  std::string m_message, m_nativeMessage, m_context, m_name;
  int32_t m_code = 0;
  int32_t m_nativeCode = 0;
};

class CDatabaseException : public COrvikException, public IDatabaseException {
 public:
  CDatabaseException();
  ~CDatabaseException() override;
  // 195 itself; every other id as the Exception object answers it.
  void *GetInterface(int id) override;
  ISupports *Errors() override { return m_errors; }
  ISupports *ScriptObject();

 private:
  ISupports *m_errors = nullptr;  // counted
};

// A new DbError as its script object, one reference for the caller.
ISupports *NewDbError();
// A new DbException with an empty errors list; also `new DbException()`.
ISupports *NewDbException();
// A DbException whose errors are the entries, in order, named "0", "1", ...
ISupports *NewDbExceptionWithErrors(const std::vector<EngineErrorEntry> &entries);

// Installs the data-access layer's answers for the engine layer below it.
void InstallDatabaseAccessServices();
