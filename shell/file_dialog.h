// The open and save file dialogs of the application shell, through which
// commands and dialogs ask the user for a file name.
#pragma once

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"

// Runs the dialog of the style (kFileDialogOpen, kFileDialogSave or
// kFileDialogSaveConfirm) with the filter texts of the given file types,
// starting from the initial name, with the title and the extension or
// pattern it offers by default. True when the user chose a name, which is
// stored in name.
//
// The dialog is the window layer's open or save dialog (an open dialog
// refuses a missing file, kFileDialogSaveConfirm asks before replacing one),
// offering the types' filters and all files. While no display shows the
// program's windows, and in a non-interactive process, nobody could answer
// it: the answer is Cancel (false) at once, and the log says so.
bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *defaultPattern,
                    int style, const int *types, int typeCount);

// Installs these dialogs and the run time's file-name prompt over them for
// the floors below the shell (foundation/file_name_dialogs.h).
void InstallFileNameDialogs();
