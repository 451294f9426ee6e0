// Acting on a file by its type: every way the workspace opens a file (run it,
// open it in its designer or editor, make a new one) becomes one command of
// the `_sys` objects, built from a resource text with the file name written
// as a script string literal, and run like a command typed at the prompt.
#pragma once

#include <string>

#include "platform/win32/user/user_types.h"

// Action modes: 1 and 2 make a new file (2: a form through the form expert),
// 8 makes one as well; 4 to 7 run or open it for use (5 debugs a script);
// every other mode opens it for design or editing.
constexpr int kNewFileMode = 1;
constexpr int kNewFormExpertMode = 2;
constexpr int kDesignFileMode = 3;
constexpr int kRunFileMode = 4;
constexpr int kDebugFileMode = 5;
constexpr int kNewFileOtherMode = 8;

bool IsRunFileMode(int mode);
bool IsNewFileMode(int mode);

struct FileActionCommand {
  std::string command;     // valid when run is set
  bool run = false;        // a command was built
  bool noCommand = false;  // the type has none for the mode
  bool design = false;     // the mode designs or creates (the message when there is none)
};

// The command for the file of that type (file-type numbers of the file-type
// table) and mode. A run of a custom-class file also adds the file to the
// custom classes of the settings, so that later starts load it too.
FileActionCommand BuildFileActionCommand(int type, int mode, const char *name);

// Builds and runs the command; a type that has none for the mode shows
// message 31570 (design or new) or 31571 (run) with the file's name. The
// active session is made current again afterwards in every case. True when
// a command ran to its end.
bool OpenFileByType(HWND owner, int type, int mode, const char *name);

// Adds the file to the custom classes of the settings ("CustomClasses",
// keys "cc0" to "cc98") unless it is listed; false when every key is taken.
bool AddCustomClassFile(const char *name);
