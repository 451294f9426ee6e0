// The database layer's state that the foundation reads, kept program-wide
// like the rest of the run-time records (main thread only), and its answers
// to the floors below it: sessions and their directories come from the
// session contexts.
#include "data/engine/database_layer.h"
#include "data/engine/catalog.h"

#include "data/engine/engine_object.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_list_names.h"
#include "data/engine/work_areas.h"
#include "foundation/file_name.h"
#include "data/engine/work_area_context.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

// Entries start with INVALID_HANDLE_VALUE, so no name matches until a handle is set.
DatabaseLayerFile openFiles[kDatabaseLayerFileCount];
bool sharingCheck = false;
uint8_t defaultTableType = kKoralTableType;

class CDatabaseLayerServices : public IDatabaseLayerServices {
 public:
  bool IsOpenFileName(const char *name) override { return IsDatabaseLayerOpenFile(name); }
  bool IsSharingCheckOn() override { return sharingCheck; }
  int DefaultTableType() override { return defaultTableType; }
  void SetSessionDirectory(const char *path) override { ::SetSessionDirectory(CurrentContext(), path); }
  // The leading :: reaches the layer's free function; without it the method would call itself
  // without end.
  int32_t SwitchSession(int32_t session) override { return ::SwitchSession(session); }
  int32_t CurrentSession() override { return ::CurrentSession(); }
  // Hands out the address of the cell itself, so a reader sees later switches without calling
  // again.
  const int32_t *CurrentSessionCell() override { return &CurrentSessionNumber(); }
  void RestoreActiveSession() override { ::RestoreActiveSession(); }
  std::vector<std::string> CurrentDatabaseTableNames() override { return ::CurrentDatabaseTableNames(); }
  bool RemoveFromCatalog(const char *name) override { return ::RemoveFromCatalog(name); }
  // Answers false when no table is open or its name cannot be copied. A standard database's table
  // loses its path; any other name loses everything through its first dot, so "a.b.c" becomes
  // "b.c" and a name without a dot stays whole.
  bool CurrentTableName(std::string &name) override {
    const CMerlaDriver *driver = GetCurrentTableDriver();
    if (!driver || !driver->IsOpen() || !driver->CopyTableName(name)) return false;
    if (driver->IsStandardDatabase()) {
      name = std::string(GetFileNamePart(name.c_str()));
    } else if (const size_t dot = name.find('.'); dot != std::string::npos) {
      name.erase(0, dot + 1);
    }
    return true;
  }
};

}  // namespace

DatabaseLayerFile *DatabaseLayerOpenFiles() { return openFiles; }

bool IsDatabaseLayerOpenFile(const char *name) {
  // The handle is tested first because a closed entry may still hold a name, which must not count
  // as open.
  for (const DatabaseLayerFile &file : openFiles)
    if (file.handle != INVALID_HANDLE_VALUE && AnsiEqualNoCase(static_cast<const char *>(file.name), name)) return true;
  return false;
}

bool &SharingCheckSwitch() { return sharingCheck; }

uint8_t &DefaultTableType() { return defaultTableType; }

void InitDatabaseLayer() { StartDatabaseLayer(); }

void FreeDatabaseLayer() { StopDatabaseLayer(); }

// The pointer leads into the current context's own string, so copy the text if it must outlive a
// directory change.
const char *SessionDirectory() { return CurrentContext().directory.c_str(); }

// Static, so the object outlives this call and a repeated install passes the same one.
void InstallDatabaseLayerServices() {
  static CDatabaseLayerServices services;
  SetDatabaseLayerServices(&services);
}
