// Opening the files dropped on the main frame and the file named at start-up
// by their types (shell/file_action.h).
#pragma once

#include <string>

// The type and mode a dropped file opens with: a name ":alias:table" is a
// table (type 0), any other name has the type of its extension; a name
// beginning with "." names a new file (mode 1), any other is run (mode 4).
struct DroppedFileAction {
  int type;
  int mode;
};
DroppedFileAction DroppedFileActionFor(const char *name);
// Opens it by that type and mode; a file that cannot be opened is reported
// in the message box. True when the command ran to its end.
bool OpenDroppedFile(const char *name);

// 5054: the name completed to a full name (".js" when it has no extension),
// then opened like a dropped file.
bool OpenStartupFile(const char *name);
