// What the database layer keeps that the layers below it read: the two files
// it holds open, the sharing-check switch of the run-time record, the default
// table type of the run-time settings, the current and the active session
// numbers, and the current session's directory.
// Until the layer opens its files no file is open; the switch starts off
// and tables are Koral tables.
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

// Whether one of the two files is open under the name (ignoring case).
bool IsDatabaseLayerOpenFile(const char *name);

// The run time's start-up and clean-up of the layer: the engine, the
// default session with its database and work areas (engine_object.h).
void InitDatabaseLayer();
void FreeDatabaseLayer();

// The current session's directory.
const char *SessionDirectory();

// Installs this layer as the one the floors below it ask
// (foundation/database_layer_services.h).
void InstallDatabaseLayerServices();
