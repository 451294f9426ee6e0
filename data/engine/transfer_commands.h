// The xBase commands that copy records between tables and text files:
// COPY TO, COPY STRUCTURE, APPEND FROM, SORT, TOTAL and JOIN. Installed with
// the database layer.
#pragma once

void InstallTransferCommands();
