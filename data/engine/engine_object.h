// The database layer's start and stop, and the engine object: the one
// object that owns the engine's initialisation, starts and ends the engine
// sessions of the session contexts, registers each session's callbacks and
// keeps the buffers and the driver context those callbacks use. Also the
// process-wide driver table in which table drivers (and later rowsets) are
// registered by slot.
#pragma once

#include <cstdint>

#include "data/engine/engine_calls.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"

class CMerlaDriver;
struct CWorkAreaContext;

constexpr uint16_t kEngineInterfaceVersion = 300;

// Callback records the engine fills (their engine layouts).
constexpr size_t kInputRequestSize = 778;
constexpr size_t kBatchResultSize = 1229;
constexpr size_t kProgressSize = 130;
constexpr size_t kQueryCancelSize = 4;
constexpr size_t kLoginSize = 96;
constexpr size_t kSqlTraceSize = 8198;
constexpr size_t kFieldConversionSize = 254;

// The table driver whose engine call may call back, handed to the engine as
// the index-expression callbacks' context.
struct CallbackDriverContext {
  CMerlaDriver *driver = nullptr;
  uint16_t operation = 0;
  uint16_t workArea = 0;
  char tableName[261] = {};
};

// A session's SQL trace buffer (the session owns it).
struct SqlTraceDescriptor {
  uint8_t *block = nullptr;
  uint16_t size = 0;
};

class IDatabaseEngine {
 public:
  virtual void Init() = 0;
  virtual void Exit() = 0;
  // 0, or the engine result (already raised) of a failed start.
  virtual uint16_t StartSession(CWorkAreaContext &context, bool defaultSession) = 0;
  virtual void EndSession(CWorkAreaContext &context, bool defaultSession) = 0;
  virtual int32_t IsInitialised() = 0;
  virtual void SetCallbackDriver(CMerlaDriver *driver, uint16_t operation) = 0;
  virtual char *GetFieldConversionBuffer() = 0;
  virtual void SessionNetDirectory(ENGHandle session, char *text, bool set) = 0;
  virtual int16_t SessionLockRetry(uint16_t value, bool set) = 0;
  virtual void SetSqlTrace(ENGHandle session, SqlTraceDescriptor &trace, bool on) = 0;
  virtual int32_t AddSessionPassword(ENGHandle session, const char *password) = 0;
  virtual int32_t RemoveSessionPassword(ENGHandle session, const char *password) = 0;

 protected:
  ~IDatabaseEngine() = default;
};

class CXeno : public CSupports, public IDatabaseEngine {
 public:
  CXeno();
  ~CXeno() override;
  void *GetInterface(int id) override;

  void Init() override;
  void Exit() override;
  uint16_t StartSession(CWorkAreaContext &context, bool defaultSession) override;
  void EndSession(CWorkAreaContext &context, bool defaultSession) override;
  int32_t IsInitialised() override { return m_initialised; }
  void SetCallbackDriver(CMerlaDriver *driver, uint16_t operation) override;
  char *GetFieldConversionBuffer() override { return m_conversionBuffer; }
  void SessionNetDirectory(ENGHandle session, char *text, bool set) override;
  int16_t SessionLockRetry(uint16_t value, bool set) override;
  void SetSqlTrace(ENGHandle session, SqlTraceDescriptor &trace, bool on) override;
  int32_t AddSessionPassword(ENGHandle session, const char *password) override;
  int32_t RemoveSessionPassword(ENGHandle session, const char *password) override;

  CallbackDriverContext &CallbackContext() { return m_callbackDriver; }

 private:
  void RegisterSessionCallbacks();

  int32_t m_initialised = 0;
  uint8_t m_inputRequest[kInputRequestSize] = {};
  uint8_t m_batchResult[kBatchResultSize] = {};
  uint8_t m_progress[kProgressSize] = {};
  uint8_t m_queryCancel[kQueryCancelSize] = {};
  uint8_t m_login[kLoginSize] = {};
  CallbackDriverContext m_callbackDriver;
  char *m_conversionBuffer = nullptr;
};

// The layer's start (the default session, its database and work areas; the
// application gets the default session's object and the database list) and
// stop (the application hands both back).
void StartDatabaseLayer();
void StopDatabaseLayer();
// The engine object's interface; null before the start and after the stop.
IDatabaseEngine *GetEngineInterface();
CXeno *GetEngineObject();

// 0 when the engine failed to start: table access then raises error 244.
bool IsEngineInitialised();
// Raises error 244 when the engine is not initialised.
void RequireEngine();
// Set around engine calls that must not prompt (the callbacks refuse).
int32_t &EnginePromptsSuppressed();
int32_t &EngineIndexCallbacksSuppressed();
// The logon dialog the engine's request for a table-security logon runs
// while no request is served (a served request gives the logon it
// carried); the dialog layer installs it (none: the request is refused). It answers whether the user accepted, the user name, group
// and password then written into the engine's record.
using DbfLogonDialog = bool (*)(EngineLogon &request);
void SetDbfLogonDialog(DbfLogonDialog runDbfLogonDialog);
// The choice dialog the engine's input requests run where a dialog may
// open; the dialog layer installs it (none: the requests are refused). It
// writes the choice and the keep flag into the request and answers whether
// a choice was made.
using EnginePromptDialog = bool (*)(EngineInputRequest &request);
void SetEnginePromptDialog(EnginePromptDialog showEnginePromptDialog);
// [Database] RememberLogin, read at start-up (default 1).
int32_t RememberLogin();

// The driver table: the live table drivers by slot.
uint16_t RegisterDriver(CMerlaDriver *driver);
void UnregisterDriver(uint16_t slot);
// Null for -1, a slot beyond the table or an empty slot.
CMerlaDriver *DriverAt(int16_t slot);
size_t DriverTableSize();

// 1 for the engine's logical BLOB type and the native BLOB and memo types.
int32_t IsBlobFieldType(const EngineFieldDescriptor *descriptor);

// The general callback registered for every session (engine_callback.cpp).
extern "C" uint32_t CordaCB(uint32_t type, uintptr_t clientData, void *record);
