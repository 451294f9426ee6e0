// Open (2015): the file the user chooses to open and how, asked through the
// program's file dialog starting from what the active window works on.
#pragma once

#include <string>

#include "platform/win32/user/user_types.h"

struct OpenFileRequest {
  std::string name;        // the start name ("*" and the type's extension when there is none)
  int type = 4;            // the type the dialog starts with
  bool database = false;   // start in database mode on `alias` (and `name` as its table)
  std::string alias;
  bool offerRunChoice = false;  // design on: the open-for-run choice is offered, initially off
};

struct OpenFileAnswer {
  bool chosen = false;     // false: cancelled
  bool database = false;   // a table of `alias`, named `name`
  std::string alias;
  std::string name;        // the file, or the table
  bool run = false;        // the open-for-run choice
};

// The dialog that answers; the program's own file dialog until another is installed.
class IOpenFileDialog {
 public:
  virtual ~IOpenFileDialog() = default;
  virtual OpenFileAnswer Ask(HWND owner, const OpenFileRequest &request) = 0;
};
IOpenFileDialog &OpenFileDialog();
// Null puts the program's own back; the caller keeps the dialog alive.
void SetOpenFileDialog(IOpenFileDialog *dialog);

// Where the dialog starts for a window of the document template (1124 for
// no window), with the navigator's selection for the navigator (1104), the
// default table type (1 Koral, 2 Paradox) and whether design is on.
OpenFileRequest OpenRequestForTemplate(unsigned templateId, const std::string &navigatorSelection,
                                       int defaultTableType, bool design);

// Runs the whole command: asks, then opens the choice by its type (a table
// of a database as ":alias:table", type 0), for running when the run choice
// is set or design is off, else for design. False when cancelled or when the
// open did not run to its end.
bool RunOpenCommand(HWND owner, unsigned templateId);
