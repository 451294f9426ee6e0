// The xBase commands and functions on the records of the selected table:
// moves, appends, deletes, REPLACE, LOCATE/CONTINUE, COUNT, locks and the
// position functions. Installed with the database layer.
#pragma once

void InstallRecordCommands();
