// The cancel dialog of a running print job and the abort procedure that
// keeps the program answering while a printer driver works. In a server
// agent no window is made: nobody could press its button.
#pragma once

#include <string>

// Shows the dialog with the text; false when one is shown already or it
// cannot be made. A new dialog clears the cancel flag.
bool ShowPrintCancelDialog(const char *text);
// False when no dialog was shown.
bool ClosePrintCancelDialog();
// Whether a job's dialog is up (also in a server agent, which shows none).
bool IsPrintCancelDialogShown();
void SetPrintCancelText(const std::string &text);
// Set by the dialog's Cancel button.
bool IsPrintCancelled();
// The dialog's window while one is shown; null in a server agent.
void *PrintCancelWindow();
// Pumps waiting messages while the job is not cancelled; 1 to go on, 0
// once cancelled.
int ReportAbortProc(void *dc, int code);
