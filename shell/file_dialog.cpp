// The file dialogs. Without a display nothing can be asked, and the answer is
// Cancel.
#include "shell/file_dialog.h"

bool ShowFileDialog(CFileName &, const char *, const char *, const char *, int, const int *, int) { return false; }
