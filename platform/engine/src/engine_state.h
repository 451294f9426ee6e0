// The engine's process-wide state and the entry guard every operation runs
// under. The engine is called from the system's main thread only; callbacks
// run inside engine calls on that thread.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "platform/engine/src/configuration.h"
#include "platform/engine/src/handle_table.h"
#include "platform/engine/src/session.h"

struct EngineState {
  bool initialised = false;
  Configuration configuration;
  std::string configurationFile;  // the Linux path read, empty for defaults only
  HandleTable handles;
  ENGHandle initialSession = 0;
  ENGHandle currentSession = 0;
  uint16_t nextSessionNumber = 1;
  std::string initTag;  // from DLLINITFUNCTION
};

EngineState &Engine();
// The current session; throws when the engine is not initialised.
Session &CurrentSession();
// Starts a session with its standard database on the directory (Windows
// form); it becomes current.
ENGHandle StartSession(const std::string &name, const std::string &directory);
// Closes everything a session owns, then the session.
void CloseSession(ENGHandle session);
// Ends every session and forgets the configuration.
void ShutDown();

// The current session's lock-retry wait in ms, capped by the
// configuration's [ENGINE] LOCK WAIT MAX (seconds) so that no request
// thread waits unboundedly.
int LockWaitMs();

// An operation's body as Guarded runs it: a reference to the caller's
// function object, so that entering the engine allocates nothing (the body
// lives on the caller's stack for the whole call).
class OperationBody {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, OperationBody>)
  OperationBody(F &&body)
      : object_(const_cast<void *>(static_cast<const void *>(&body))),
        call_([](void *object) { (*static_cast<std::remove_reference_t<F> *>(object))(); }) {}
  void operator()() const { call_(object_); }

 private:
  void *object_;
  void (*call_)(void *);
};

// Runs one operation: clears the current session's error state, runs body,
// and turns a thrown EngineError (or an allocation failure) into the
// session's error state and the result code.
ENGResult Guarded(OperationBody body);
// After a Guarded body that returned: records a failure as Guarded records a
// thrown one and gives its code, for refusals common enough that throwing
// each would cost.
ENGResult RecordRefusal(ENGResult code, std::string detail);
// Where failures go: the current session's error state, or the process's
// own while no session exists.
ErrorState &CurrentErrors();

// A list cursor of the current session filled by fill.
ENGHandle OpenList(const std::function<void(ListCursor &)> &fill);

// A NUL-terminated copy of text into a buffer of size bytes, cut to fit.
void CopyText(char *out, const std::string &text, size_t size);
// The text of a caller's argument; null reads as empty.
std::string TextArgument(const char *text);
// Throws kEngNotApplicable for a null out-argument, with this text.
inline constexpr const char kRequiredArgumentMissing[] = "A required argument is missing.";
void Require(const void *pointer);

// A property value into the caller's buffer (kEngBufferTooSmall when it
// does not fit); length receives the bytes written.
void PutText(const std::string &text, void *buffer, uint16_t size, uint16_t *length);
void PutWord(uint16_t word, void *buffer, uint16_t size, uint16_t *length);
