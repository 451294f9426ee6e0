// The one file prompt of the system: every place that asks the user for a
// file name, or for a table of a database alias as if it were a file, goes
// through ShowFileDialog or one of its narrow forms. It builds the filter
// list from the file-type table, splits the initial name into folder and
// name, and runs the program's file dialog (orvik_file_dialog.h).
#pragma once

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/open_table_request.h"

class CWnd;

// Flag bits of ShowFileDialog.
constexpr int kFileDialogSaveFlag = 0x01;         // a save dialog (else an open dialog)
constexpr int kFileDialogDatabases = 0x02;        // the look-in list offers the session's aliases
constexpr int kFileDialogDatabasesFirst = 0x04;   // the same on this dialog
constexpr int kFileDialogOtherQuestion = 0x08;    // overwrite question 32185 instead of 32184
// The narrow form's plain save (kFileDialogSave): its callers ask about an
// existing file themselves, so the dialog does not.
constexpr int kFileDialogCallerAsks = 0x100;
// The action an action-out pointer receives (the dialog's two buttons).
constexpr int kFileDialogSecondAction = 211;
constexpr int kFileDialogFirstAction = 212;

// Runs the dialog; true when a name was chosen. On entry the result's table
// name holds, for a save dialog, the name to propose; on OK it holds the
// chosen path (its folder is remembered for the next dialog) or, when the
// user chose a table of an alias, the table's name with the alias's name and
// database. Types is a list of file-type numbers (count -1: all types, 0:
// none, above 999: a combined filter, file_dialog_filter.h). Action out,
// when given, shows the type's two action buttons and receives the one
// chosen. Help context -1 is 575 for an open and 581 for a save dialog.
// Cancel leaves the result as it was. A failure of the dialog raises
// run-time error 185 for a name it could not take, else 107. While no
// display shows the program's windows, or in a non-interactive process,
// nobody could answer: the answer is Cancel at once, and the log says so.
bool ShowFileDialog(OpenTableRequest &result, const char *initialName, const char *title, const char *extension,
                    int flags, const int *types, int typeCount, int reserved, int *actionOut, CWnd *parent,
                    int helpContext);
// All types and no default extension; the flags from the two choices.
bool ShowFileDialogWithFilter(OpenTableRequest &result, const char *initialName, const char *title, bool filesOnly,
                              bool databasesFirst, CWnd *parent, int helpContext);
// A save dialog for one extension, its mask in the name box: ".js" gives
// "*.js", a lone "*" or nothing "*.*", anything else is the mask itself; the
// extension is the default extension.
bool ShowFileDialogForExtension(OpenTableRequest &result, const char *title, const char *extension, bool filesOnly,
                                bool databasesFirst, CWnd *parent, int helpContext);

// The narrow form the floors below the shell call (foundation/
// file_name_dialogs.h): the style (kFileDialogOpen, kFileDialogSave or
// kFileDialogSaveConfirm) as the flags, and the extension or pattern
// offered by default; an empty initial name starts from that pattern. An
// open prompt for tables also offers the session's databases. True with the
// chosen path in name, or a database's table as ":database:table".
bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *defaultPattern,
                    int style, const int *types, int typeCount);

// The folder the next dialog starts in when its name names none.
const std::string &LastFileDialogDirectory();
void SetLastFileDialogDirectory(const std::string &directory);

// Installs these dialogs and the run time's file-name prompt over them for
// the floors below the shell (foundation/file_name_dialogs.h).
void InstallFileNameDialogs();
