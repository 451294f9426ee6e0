// The small file-name prompt of the run time: a command that needs a file
// name and was given none asks for one in the file dialog.
#pragma once

#include "foundation/file_name.h"
#include "platform/win32/types.h"

// Asks with the file dialog titled by the caption's resource text: for a
// file to be written (flag 0x20) it opens for the type's extension with an
// initial name of 259 blanks, otherwise with the pattern "*" and that
// extension and the buffer's text as the initial name. Answers the buffer
// holding the chosen name (trailing blanks removed), or null when the dialog
// was cancelled or gave an empty name or one starting with Esc.
const char *PromptForFileName(CFileName &buffer, UINT captionId, int type, DWORD flags);
