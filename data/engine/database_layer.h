// What the database layer keeps that the layers below it read: the two files
// it holds open, the sharing-check switch of the run-time record, the default
// table type of the run-time settings, the current and the active session
// numbers, and the current session's directory.
// The engine binding fills them as it opens its files and sessions; until it
// does, no file is open, the switch is off, tables are Koral tables and the
// session has no directory.
#pragma once

#include <cstdint>

#include "foundation/database_layer_services.h"
#include "platform/mfc/string.h"
#include "platform/win32/types.h"

// One of the database layer's own open files: its name, and its handle
// (INVALID_HANDLE_VALUE while it is not open).
struct DatabaseLayerFile {
  CString name;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

constexpr int kDatabaseLayerFileCount = 2;

// The database layer's two open files.
DatabaseLayerFile *DatabaseLayerOpenFiles();

// When on, a file about to be overwritten or deleted is first opened for
// exclusive read-write access.
bool &SharingCheckSwitch();

// The default table type of the run-time settings record (a byte: 1 Koral,
// 2 Paradox).
uint8_t &DefaultTableType();

// The run time's start-up: the default session (0) is current and active.
// The engine object, the work areas and the database list come with the
// engine binding; until then no table can be opened.
void InitDatabaseLayer();

// Sessions by number: switching makes a session current and gives back the
// one that was. Native calls, event handlers and posted script tasks switch
// back to the session they found, since the code they run may change it. The
// engine binding saves and restores each session's work-area state as it
// switches; until it exists only the numbers are kept (0 is the default
// session).
int32_t SwitchSession(int32_t session);
int32_t CurrentSession();
// The session recorded as active (the one the user works in), made current
// again after a posted task and after every synchronous event handler.
void SetActiveSession(int32_t session);
void RestoreActiveSession();

// The current session's directory.
void SetSessionDirectory(const char *path);
const CString &SessionDirectory();

// Installs this layer as the one the floors below it ask
// (foundation/database_layer_services.h).
void InstallDatabaseLayerServices();
