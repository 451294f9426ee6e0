// Sessions' life and the entry guard. Before QriInitFn and after QriExit
// there is no session; failures are then kept in a process-wide error state
// so that the error operations still answer.
#include "platform/engine/src/engine_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// Looks the session up without throwing, unlike CurrentSession, because Guarded calls this outside
// its try block and again inside its handlers.
ErrorState &CurrentErrors() {
  static ErrorState outsideSessions;
  EngineState &e = Engine();
  EngineObject *session = e.handles.Find(e.currentSession, HandleKind::Session);
  return session ? static_cast<Session *>(session)->errors : outsideSessions;
}

EngineState &Engine() {
  static EngineState state;
  return state;
}

Session &CurrentSession() {
  EngineState &e = Engine();
  if (!e.initialised) Fail(kEngNotApplicable, "The engine is not initialised.");
  return e.handles.As<Session>(e.currentSession);
}

// The session goes into the table first because the database needs its handle as owner. It is made
// current only once both exist.
ENGHandle StartSession(const std::string &name, const std::string &directory) {
  EngineState &e = Engine();
  auto session = std::make_unique<Session>();
  session->name = name;
  session->number = e.nextSessionNumber++;
  ENGHandle handle = e.handles.Add(std::move(session));
  auto database = std::make_unique<Database>();
  database->owner = handle;
  database->directory = directory;
  e.handles.As<Session>(handle).standardDatabase = e.handles.Add(std::move(database));
  e.currentSession = handle;
  return handle;
}

// OwnedBy returns a separate list of handles, so removing objects while walking it is sound.
void CloseSession(ENGHandle session) {
  EngineState &e = Engine();
  for (ENGHandle owned : e.handles.OwnedBy(session)) e.handles.Remove(owned);
  e.handles.Remove(session);
  if (e.currentSession == session) e.currentSession = e.initialSession;
}

void ShutDown() {
  EngineState &e = Engine();
  e.handles.Clear();
  e.initialised = false;
  e.initialSession = e.currentSession = 0;
  e.nextSessionNumber = 1;
  e.configuration = Configuration();
  e.configurationFile.clear();
}

int LockWaitMs() {
  int seconds = CurrentSession().lockRetrySeconds;
  std::string cap = Engine().configuration.Value("ENGINE", "LOCK WAIT MAX");
  // A retry time of 5 with a cap of "3" gives 3000 ms. A negative or non-numeric cap counts as 0,
  // so there is no wait, while an empty one leaves the session's value alone.
  if (!cap.empty()) seconds = std::min(seconds, std::max(0, std::atoi(cap.c_str())));
  return seconds * 1000;
}

// The error state is looked up again after a throw, so the failure lands in whichever session is
// current by then, even if body switched it. Exceptions of other types pass through to the caller.
ENGResult Guarded(OperationBody body) {
  CurrentErrors().Clear();
  try {
    body();
    return kEngOk;
  } catch (const EngineError &error) {
    CurrentErrors().Record(error);
    return error.code;
  } catch (const std::bad_alloc &) {
    CurrentErrors().Record(EngineError{kEngOutOfMemory, {}, {}, {}});
    return kEngOutOfMemory;
  }
}

ENGResult RecordRefusal(ENGResult code, std::string detail) {
  CurrentErrors().RecordDetail(code, std::move(detail));
  return code;
}

// size must be at least 1, since size - 1 is unsigned. With size 4, "ABCDE" becomes "ABC" and the
// NUL.
void CopyText(char *out, const std::string &text, size_t size) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string TextArgument(const char *text) { return text ? std::string(text) : std::string(); }

void Require(const void *pointer) {
  if (!pointer) Fail(kEngNotApplicable, kRequiredArgumentMissing);
}

// Refuses instead of cutting: "ABC" needs 4 bytes and reports 4, the NUL included. A size of 0
// always fails here, before CopyText could see it.
void PutText(const std::string &text, void *buffer, uint16_t size, uint16_t *length) {
  if (text.size() + 1 > size) Fail(kEngBufferTooSmall);
  CopyText(static_cast<char *>(buffer), text, size);
  if (length) *length = uint16_t(text.size() + 1);
}

void PutWord(uint16_t word, void *buffer, uint16_t size, uint16_t *length) {
  if (size < sizeof word) Fail(kEngBufferTooSmall);
  std::memcpy(buffer, &word, sizeof word);
  if (length) *length = sizeof word;
}

// The list gets its handle only after fill returns, so a fill that throws leaves nothing in the
// table.
ENGHandle OpenList(const std::function<void(ListCursor &)> &fill) {
  auto list = std::make_unique<ListCursor>();
  list->owner = Engine().currentSession;
  fill(*list);
  return Engine().handles.Add(std::move(list));
}
