// What the floors below the database layer ask of it: whether a name is one
// of the files it holds open, its sharing-check switch, the default table
// type of the run-time settings, the current session's directory, the
// switch between sessions that native calls and event handlers undo, and
// the catalog entries of files deleted below it. The
// database layer installs itself at start-up; until then each call fails
// with run-time error 244.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Table-type codes.
constexpr int kKoralTableType = 1;
constexpr int kParadoxTableType = 2;

// True for the table-type code 2.
inline bool IsParadoxTableType(int code) { return code == kParadoxTableType; }

class IDatabaseLayerServices {
 public:
  virtual ~IDatabaseLayerServices() = default;
  // Whether one of the layer's open files has the name (without regard to
  // case).
  virtual bool IsOpenFileName(const char *name) = 0;
  // When on, a file about to be overwritten or deleted is first opened for
  // exclusive read-write access.
  virtual bool IsSharingCheckOn() = 0;
  // The default table type (1 Koral, 2 Paradox).
  virtual int DefaultTableType() = 0;
  virtual void SetSessionDirectory(const char *path) = 0;
  // Makes the session current and answers the one that was.
  virtual int32_t SwitchSession(int32_t session) = 0;
  virtual int32_t CurrentSession() = 0;
  // Where the layer keeps the current session's number, for a reader that
  // asks on every native call and cannot afford a call to ask; null: ask
  // CurrentSession.
  virtual const int32_t *CurrentSessionCell() { return nullptr; }
  // Makes the session recorded as active (the one the user works in)
  // current again.
  virtual void RestoreActiveSession() = 0;
  // The names of the tables of the current database, as its table list
  // shows them.
  virtual std::vector<std::string> CurrentDatabaseTableNames() = 0;
  // The table of the selected work area; false when the area holds none.
  // A table of a directory database is named by its file name alone, a
  // server's table without its owner's prefix.
  virtual bool CurrentTableName(std::string &name) = 0;
  // Drops a deleted file's entry (full name) from the integrity catalog;
  // false when the catalog held none or cannot be changed.
  virtual bool RemoveFromCatalog(const char *name) = 0;
};

// The layer in force: the one installed, else one whose calls fail.
IDatabaseLayerServices &DatabaseLayerServices();

namespace database_layer_detail {
// The installed layer's current-session cell, when it gives one.
inline const int32_t *currentSessionCell = nullptr;
}  // namespace database_layer_detail

// The layer's current session, read where the layer keeps it when it says
// where, else asked of it.
inline int32_t CurrentDatabaseSession() {
  const int32_t *cell = database_layer_detail::currentSessionCell;
  return cell ? *cell : DatabaseLayerServices().CurrentSession();
}
// Installs the layer until it is replaced (null: none); the caller keeps it
// alive while it is installed. Returns the one installed before.
IDatabaseLayerServices *SetDatabaseLayerServices(IDatabaseLayerServices *services);
