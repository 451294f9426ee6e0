// Start-up of the form designer's services.
#include "ide/formdesigner/formdesigner_install.h"

#include "ide/formdesigner/stream_files.h"

bool InstallFormDesigner() { return RegisterStreamFunction(); }
