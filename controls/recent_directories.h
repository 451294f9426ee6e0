// The recent-directory list of the directory picker and the file dialogs:
// the directories the user worked in, oldest first. The settings file keeps
// it in section "Directories": keys "0" to "9", and "Current", the key of
// the entry the run time starts in.
#pragma once

#include <vector>

#include "platform/mfc/string.h"

// Removes every entry equal to the path (without regard to case) and appends
// the path at the end.
void AddRecentDirectory(const char *path);

const std::vector<CString> &RecentDirectories();

// Loads the list from the keys "0" to "9" (at most 259 characters each;
// empty keys and entries equal to an earlier one without regard to case are
// skipped), the current directory when none remains, and returns the entry
// read from the key that "Current" names; the first entry when it names
// none. Never null.
const char *LoadRecentDirectories();
// Writes the last ten entries to the keys "0" upward and "Current" to the
// key of the current directory, -1 when it is not among them.
void SaveRecentDirectories();

// Installs this list as the one the start-up and the default directory's
// changes use (foundation/recent_directory_list.h).
void InstallRecentDirectoryList();
