// The program-wide insert mode that every editor types in (the memo editor,
// the single-line edits, the text output window and the code editor) and
// that the status bar shows: off, that is overwrite, when the program starts.
#pragma once

bool IsInsertMode();
void SetInsertMode(bool on);
