// The commands that fill a memo, binary or OLE field from a script array or
// a file (REPLACE MEMO ... FROM ARRAY, APPEND MEMO, REPLACE BINARY, REPLACE
// OLE). Installed with the database layer.
#pragma once

void InstallMemoCommands();
