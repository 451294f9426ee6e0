// The database layer's state that the foundation reads, kept program-wide
// like the rest of the run-time records (main thread only).
#include "data/engine/database_layer.h"

#include "platform/win32/kernel/ansi_text.h"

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

class CDatabaseLayerServices : public IDatabaseLayerServices {
 public:
  bool IsOpenFileName(const char *name) override {
    for (const DatabaseLayerFile &file : openFiles)
      if (file.handle != INVALID_HANDLE_VALUE && AnsiEqualNoCase(static_cast<const char *>(file.name), name)) return true;
    return false;
  }
  bool IsSharingCheckOn() override { return sharingCheck; }
  int DefaultTableType() override { return defaultTableType; }
  void SetSessionDirectory(const char *path) override { ::SetSessionDirectory(path); }
  int32_t SwitchSession(int32_t session) override { return ::SwitchSession(session); }
  int32_t CurrentSession() override { return currentSession; }
  void RestoreActiveSession() override { ::RestoreActiveSession(); }
};

}  // namespace

DatabaseLayerFile *DatabaseLayerOpenFiles() { return openFiles; }

bool &SharingCheckSwitch() { return sharingCheck; }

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

void InstallDatabaseLayerServices() {
  static CDatabaseLayerServices services;
  SetDatabaseLayerServices(&services);
}
