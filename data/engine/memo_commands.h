// The commands that fill a memo or binary field from a script array or a
// file (REPLACE MEMO ... FROM ARRAY, APPEND MEMO, REPLACE BINARY). Installed
// with the database layer.
#pragma once

void InstallMemoCommands();
