// The database layer's state that the foundation reads, kept program-wide
// like the rest of the run-time records (main thread only).
#include "data/engine/database_layer.h"

namespace {

DatabaseLayerFile openFiles[kDatabaseLayerFileCount];
bool sharingCheck = false;
uint8_t defaultTableType = kKoralTableType;

CString &SessionDirectoryText() {
  static CString directory;
  return directory;
}

}  // namespace

DatabaseLayerFile *DatabaseLayerOpenFiles() { return openFiles; }

bool &SharingCheckSwitch() { return sharingCheck; }

bool IsParadoxTableType(int code) { return code == kParadoxTableType; }

uint8_t &DefaultTableType() { return defaultTableType; }

void SetSessionDirectory(const char *path) { SessionDirectoryText() = path ? path : ""; }

const CString &SessionDirectory() { return SessionDirectoryText(); }
