// What file-name resolution and the compile command ask of the dialogs
// through which the user picks a file: the open and save file dialogs of
// the application shell and the run time's small file-name prompt. The
// shell installs them at start-up; until then each call fails with a
// run-time error.
#pragma once

#include "foundation/file_name.h"
#include "platform/win32/types.h"

// Dialog styles: open, save, and save asking before an existing file is
// replaced.
constexpr int kFileDialogOpen = 0;
constexpr int kFileDialogSave = 1;
constexpr int kFileDialogSaveConfirm = 9;

class IFileNameDialogs {
 public:
  virtual ~IFileNameDialogs() = default;
  // Runs the dialog of the style with the filter texts of the given file
  // types, starting from the initial name, with the title and the extension
  // or pattern it offers by default. True when the user chose a name, which
  // is stored in name.
  virtual bool ShowFileDialog(CFileName &name, const char *initialName, const char *title,
                              const char *defaultPattern, int style, const int *types, int typeCount) = 0;
  // Asks for a file of the type with the dialog titled by the caption's
  // resource text (flag 0x20: a file to be written). Answers the buffer
  // holding the chosen name, or null when nothing was chosen.
  virtual const char *PromptForFileName(CFileName &buffer, UINT captionId, int type, DWORD flags) = 0;
};

// The dialogs in force: the ones installed, else ones whose calls fail.
IFileNameDialogs &FileNameDialogs();
// Installs dialogs until they are replaced (null: none); the caller keeps
// them alive while they are installed. Returns the ones installed before.
IFileNameDialogs *SetFileNameDialogs(IFileNameDialogs *dialogs);
