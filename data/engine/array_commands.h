// The xBase commands that fill records from a script array: APPEND FROM
// ARRAY and REPLACE FROM ARRAY. Installed with the database layer.
#pragma once

void InstallArrayCommands();
