// The recent-file list in the settings file: section "MRU_Files" holds the
// capacity ("MaximumSize"), the order of the entries ("Order", one slot
// letter per entry, most recent first) and one key per slot ("a" to "z")
// holding the entry's text. Start-up loads the application's one list; the
// application object saves it when it is destroyed.
#pragma once

#include "foundation/recent_file_list.h"

// Reads the order key (at most 79 letters) and inserts, from its last letter
// to its first, the text of each lower-case letter's slot key (at most 279
// characters) with that slot preferred; letters whose key is empty add
// nothing. So the first letter ends up the most recent entry.
void ReadRecentFileSetting(const char *section, const char *key, RecentFileList &list);
// Writes the order key, then the dirty entries' slot keys in increasing slot
// order (making them clean), then deletes the slot keys from the capacity of
// this run's previous write down to the current capacity + 1, and records the
// current capacity as written.
void WriteRecentFileSetting(const char *section, const char *key, RecentFileList &list);

// The application's recent-file list, empty until start-up loads it.
RecentFileList &GetRecentFileList();
// Replaces the application's list and writes it at once.
void SetRecentFileList(RecentFileList list);

// Start-up, once the help file is set: reads "FormDesigner"/"GridPixelUnits"
// into its cache, gives the list the capacity "MRU_Files"/"MaximumSize"
// (default 5) and loads it.
void LoadStartupLayoutSettings();
// Writes the application's list; called when the application object is
// destroyed.
void SaveRecentFileList();
