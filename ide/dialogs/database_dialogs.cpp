// Installs the database dialogs into the data layer's prompt hooks.
#include "ide/dialogs/database_dialogs.h"

#include "data/engine/database_login.h"
#include "data/engine/login_sources.h"
#include "ide/dialogs/database_login_dialog.h"
#include "ide/dialogs/paradox_password.h"

void InstallDatabaseDialogs() {
  SetParadoxPasswordPrompt(&PromptParadoxPasswordDialog);
  SetDatabaseLoginPrompt(&RunDatabaseLogin);
}
