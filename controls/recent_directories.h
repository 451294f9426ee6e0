// The recent-directory list of the directory picker and the file dialogs:
// the directories the user worked in, oldest first.
#pragma once

#include <vector>

#include "platform/mfc/string.h"

// Removes every entry equal to the path (without regard to case) and appends
// the path at the end.
void AddRecentDirectory(const char *path);

const std::vector<CString> &RecentDirectories();
