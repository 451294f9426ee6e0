// Atomic replacement of a table family by renames that survive a crash.
// Before the first rename the journal (the table's name with ".rsj") lists
// every rename still to do, one "from<TAB>to" line each, and is written and
// synced; it is removed after the last rename. Opening a table whose journal
// exists first completes the renames it lists, so a crash between two renames
// never leaves a half-replaced family behind. The journal is held under an
// open-file-description lock while its renames run, so that an open in
// another process never "recovers" renames still in progress; a rename that
// fails in the running process puts the renames done back.
#pragma once

#include <string>
#include <utility>
#include <vector>

class RenameJournal {
 public:
  // Linux paths; an empty target removes the file once every rename is done.
  using Renames = std::vector<std::pair<std::string, std::string>>;

  // The journal's path for a table's main file.
  static std::string PathFor(const std::string &tablePath);
  // Writes the journal, then renames in order, then removes the journal. A
  // failing rename undoes the renames before it, removes the journal and
  // throws: the files are as they were before.
  static void Replace(const std::string &tablePath, const Renames &renames);
  // Completes what a journal lists; false when there was none or when its
  // renames are still running in some process.
  static bool Recover(const std::string &tablePath);
  // Only the first step of Replace: the journal written and synced.
  static void Write(const std::string &tablePath, const Renames &renames);
  // The journal written, synced and held (its descriptor returned, for the
  // caller to close) while the caller works: an open elsewhere leaves it be,
  // and a crash leaves it for the next open to follow. A later Replace of
  // the same table takes its place.
  static int WriteHeld(const std::string &tablePath, const Renames &renames);
};
