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
// The window layer has no display yet: no dialog can be shown, so every
// dialog is answered as the user's Cancel (false), the answer a server agent
// gives every dialog.
bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *defaultPattern,
                    int style, const int *types, int typeCount);

// Installs these dialogs and the run time's file-name prompt over them for
// the floors below the shell (foundation/file_name_dialogs.h).
void InstallFileNameDialogs();
