// The session-dependent settings the table layer reads as it opens tables:
// deleted records hidden, exact key comparison, lock retries of a shared
// open, the language-driver warning. Each session that keeps its own SET
// state keeps its own copy (work_area_context.h).
#pragma once

#include <cstdint>

struct DataSettings {
  bool hideDeleted = false;       // SET DELETED
  bool exact = false;             // SET EXACT
  bool multiUser = true;          // tables may be shared with other users
  int16_t lockRetryCount = 0;     // further attempts after a lock conflict
  bool languageWarning = false;   // warn about a table of another language driver
};

DataSettings &CurrentDataSettings();
