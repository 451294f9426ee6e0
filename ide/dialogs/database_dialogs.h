// The database dialogs' place in the hooks of the floors below: the data
// layer's Paradox password prompt and database login prompt. The shell
// installs them at start-up.
#pragma once

void InstallDatabaseDialogs();
