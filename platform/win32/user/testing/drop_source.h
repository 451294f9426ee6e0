// The sending side of a file drop, which a display back end would take from
// its drag-and-drop protocol: a drop block in the shell's layout holding the
// names, in the ANSI set or as UTF-16. Test-only.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/user/drop_files.h"

HDROP MakeDropBlock(const std::vector<std::string> &names, POINT point, bool wide = false);
