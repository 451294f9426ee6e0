// The file dialog's look-in list over the dialog framework's look-in
// controls in their database-only form: the file system, then the session's
// aliases, each drawn with its glyph.
#pragma once

#include <memory>

#include "shell/file_dialog_look_in.h"

// A new look-in list for one file dialog.
std::unique_ptr<IFileDialogLookIn> MakeFileDialogLookInCombo();
// Makes every file dialog that offers databases use it.
void InstallFileDialogLookIn();
