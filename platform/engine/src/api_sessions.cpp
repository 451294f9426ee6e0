// Session operations, the callback registry and the property operations of
// session and database handles.
#include <algorithm>
#include <cstring>

#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_cursor.h"

namespace {

// Manages sessions and the settings tied to them: starting, switching and closing, passwords, lock
// retry time, callbacks, and properties read or set through a handle. Most calls act on the
// current session held in the engine state, so making another session current redirects later
// ones. Property calls find out what kind of handle they were given and dispatch to the cursor,
// session or database code. Checks come before the change, so a refused call leaves the earlier
// setting in place.
constexpr uint16_t kOwnerKindSession = 2;

// A text property of a session: where it is kept and its buffer size.
struct TextProperty {
  std::string *value = nullptr;
  size_t room = 0;
};

// Maps a property id to the session's own string, so reading and setting share one table. The
// pointer is good only while the session lives. Room counts the terminator: a logon user of 8
// characters fits in 9, one of 9 does not.
TextProperty SessionText(Session &s, uint32_t id) {
  switch (id) {
    case kPropSessionNetDirectory: return {&s.netDirectory, 261};
    case kPropSessionDefaultDriver: return {&s.defaultDriver, 32};
    case kPropSessionLogonGroup: return {&s.logonGroup, 9};
    case kPropSessionLogonUser: return {&s.logonUser, 9};
    case kPropSessionLogonPassword: return {&s.logonPassword, 17};
    case kPropSessionSystemPath: return {&s.systemPath, 261};
  }
  Fail(kEngNotApplicable, "Unknown property for this handle.");
}

}  // namespace

ENGINE_API ENGResult EngineStartEngineSession(const char *name, const char *, ENGHandle *session) {
  return Guarded([&] {
    Require(session);
    // The new session starts in the directory of the current session's standard database, not in a
    // fixed default.
    const std::string directory = Engine().handles.As<Database>(CurrentSession().standardDatabase).directory;
    *session = StartSession(TextArgument(name), directory);
  });
}

ENGINE_API ENGResult EngineMakeSessionCurrent(ENGHandle session) {
  return Guarded([&] {
    CurrentSession();
    // Looked up for the check alone. It must precede the assignment, so that a handle that is no
    // session cannot become current.
    Engine().handles.As<Session>(session);
    Engine().currentSession = session;
  });
}

ENGINE_API ENGResult EngineGetCurrentSession(ENGHandle *session) {
  return Guarded([&] {
    Require(session);
    CurrentSession();
    *session = Engine().currentSession;
  });
}

ENGINE_API ENGResult EngineCloseEngineSession(ENGHandle session) {
  return Guarded([&] {
    CurrentSession();
    Engine().handles.As<Session>(session);
    // The initial session is refused here even when another session is current.
    if (session == Engine().initialSession) Fail(kEngNotApplicable, "The initial session cannot be closed.");
    CloseSession(session);
  });
}

ENGINE_API ENGResult EngineAddPasswordCurrentSession(const char *password) {
  return Guarded([&] {
    Require(password);
    // Duplicates are kept. Removal erases the first match, so a password added twice has to be
    // removed twice.
    CurrentSession().passwords.push_back(password);
  });
}

ENGINE_API ENGResult EngineRemovePasswordFromCurrentSession(const char *password) {
  return Guarded([&] {
    Require(password);
    auto &list = CurrentSession().passwords;
    auto found = std::find(list.begin(), list.end(), std::string(password));
    if (found == list.end()) Fail(kEngNotApplicable, "The password is not in the session's list.");
    list.erase(found);
  });
}

ENGINE_API ENGResult EngineOrdinal79(uint16_t seconds) {
  return Guarded([&] { CurrentSession().lockRetrySeconds = seconds; });
}

ENGINE_API ENGResult EngineOrdinal125(EngineSessionInfo *info) {
  return Guarded([&] {
    Require(info);
    Session &s = CurrentSession();
    EngineSessionInfo out{};
    CopyText(out.name, s.name, sizeof out.name);
    // Counts just the handles owned by the current session. List, Koral and Paradox cursors all
    // add to openCursors.
    for (ENGHandle h : Engine().handles.OwnedBy(Engine().currentSession)) {
      if (Engine().handles.Holds(h, HandleKind::Database)) ++out.openDatabases;
      if (Engine().handles.Holds(h, HandleKind::ListCursor) || Engine().handles.Holds(h, HandleKind::TableCursor) ||
          Engine().handles.Holds(h, HandleKind::ParadoxCursor))
        ++out.openCursors;
    }
    out.sessionNumber = s.number;
    out.lockRetryWait = int16_t(s.lockRetrySeconds);
    *info = out;
  });
}

ENGINE_API ENGResult EngineGetDatabaseSession(ENGHandle database, uint16_t kind, ENGHandle *owner) {
  return Guarded([&] {
    Require(owner);
    CurrentSession();
    const Database &d = Engine().handles.As<Database>(database);
    if (kind != kOwnerKindSession) Fail(kEngNotApplicable);
    *owner = d.owner;
  });
}

ENGINE_API ENGResult EngineRegisterCallback(ENGHandle cursor, uint32_t type, uintptr_t clientData,
                                            uint16_t recordSize, void *record, EngineCallbackFunction *function) {
  return Guarded([&] {
    Session &s = CurrentSession();
    // Cursor 0 needs no handle check. Other values must be a table cursor or, failing that, a list
    // cursor.
    if (cursor != 0 && !Engine().handles.Holds(cursor, HandleKind::TableCursor)) Engine().handles.As<ListCursor>(cursor);
    // The index-expression callback gets the engine's own request each time;
    // its record size is the client data's.
    if (function && recordSize && !record && type != kCallbackIndexExpression)
      Fail(kEngNotApplicable, "A callback record size was given without a record.");
    // One registration exists per cursor and type: registering again replaces the earlier one, and
    // a null function removes it, harmlessly if there was none.
    auto key = std::make_pair(cursor, type);
    if (!function)
      s.callbacks.erase(key);
    else
      s.callbacks[key] = CallbackRegistration{clientData, recordSize, record, function};
  });
}

ENGINE_API ENGResult EngineGetProperty(ENGHandle handle, uint32_t id, void *buffer, uint16_t size, uint16_t *length) {
  return Guarded([&] {
    Require(buffer);
    CurrentSession();
    EngineState &e = Engine();
    // Cursors are tried first, then sessions; whatever remains is taken to be a database, and the
    // lookup below is what refuses other handles.
    if (e.handles.Holds(handle, HandleKind::TableCursor))
      return GetCursorProperty(e.handles.As<TableCursor>(handle), id, buffer, size, length);
    if (IsParadoxCursor(handle)) return ParadoxGetProperty(ParadoxCursorOf(handle), id, buffer, size, length);
    if (e.handles.Holds(handle, HandleKind::Session)) {
      PutText(*SessionText(e.handles.As<Session>(handle), id).value, buffer, size, length);
      return;
    }
    const Database &d = e.handles.As<Database>(handle);
    switch (id) {
      case kPropDatabaseType: return PutText(d.type, buffer, size, length);
      case kPropDatabaseDefaultDriver:
        // A database keeps no default driver of its own: this reads the owning session's, so
        // setting it on the session shows through its databases at once.
        return PutText(e.handles.As<Session>(d.owner).defaultDriver, buffer, size, length);
      case kPropDatabaseServerMessages: return PutWord(d.serverMessages, buffer, size, length);
    }
    Fail(kEngNotApplicable, "Unknown property for this handle.");
  });
}

ENGINE_API ENGResult EngineSetProperty(ENGHandle handle, uint32_t id, uintptr_t value) {
  return Guarded([&] {
    CurrentSession();
    EngineState &e = Engine();
    if (e.handles.Holds(handle, HandleKind::TableCursor))
      return SetCursorProperty(e.handles.As<TableCursor>(handle), id, value);
    if (IsParadoxCursor(handle)) return ParadoxSetProperty(ParadoxCursorOf(handle), id, value);
    if (e.handles.Holds(handle, HandleKind::Session)) {
      TextProperty p = SessionText(e.handles.As<Session>(handle), id);
      // For text properties the integer argument carries a pointer to a terminated string; for the
      // server messages flag below it is the value itself.
      std::string text = TextArgument(reinterpret_cast<const char *>(value));
      if (text.size() + 1 > p.room) Fail(kEngBufferTooSmall);
      if (id == kPropSessionDefaultDriver) {
        // Stored in upper case, so koral is kept as KORAL. An empty text is accepted and clears
        // the setting.
        text = UpperAscii(text);
        if (!text.empty() && text != "KORAL" && text != "PARADOX") FailWith(kEngUnknownDriver, kContextDriver, text);
      }
      *p.value = text;
      return;
    }
    Database &d = e.handles.As<Database>(handle);
    switch (id) {
      // A nonzero value of whatever size switches the messages on.
      case kPropDatabaseServerMessages: d.serverMessages = value != 0; return;
      case kPropDatabaseType:
      // Both ids can be read through EngineGetProperty, so they get a read-only error and not the
      // unknown-property one.
      case kPropDatabaseDefaultDriver: Fail(kEngReadOnlyProperty);
    }
    Fail(kEngNotApplicable, "Unknown property for this handle.");
  });
}
