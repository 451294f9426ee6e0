// The database layer's state that the foundation reads, kept program-wide
// like the rest of the run-time records (main thread only).
#include "data/engine/database_layer.h"

namespace {

DatabaseLayerFile openFiles[kDatabaseLayerFileCount];
bool sharingCheck = false;
uint8_t defaultTableType = kKoralTableType;
int32_t currentSession = 0;
int32_t activeSession = 0;

CString &SessionDirectoryText() {
  static CString directory;
  return directory;
}

}  // namespace

DatabaseLayerFile *DatabaseLayerOpenFiles() { return openFiles; }

bool &SharingCheckSwitch() { return sharingCheck; }

bool IsParadoxTableType(int code) { return code == kParadoxTableType; }

uint8_t &DefaultTableType() { return defaultTableType; }

void InitDatabaseLayer() {
  currentSession = 0;
  activeSession = 0;
}

int32_t SwitchSession(int32_t session) {
  const int32_t previous = currentSession;
  currentSession = session;
  return previous;
}

int32_t CurrentSession() { return currentSession; }

void SetActiveSession(int32_t session) { activeSession = session; }

void RestoreActiveSession() { SwitchSession(activeSession); }

void SetSessionDirectory(const char *path) { SessionDirectoryText() = path ? path : ""; }

const CString &SessionDirectory() { return SessionDirectoryText(); }
