// The memo command that fills a memo field from a script array (REPLACE
// MEMO ... FROM ARRAY). Installed with the database layer.
#pragma once

void InstallMemoCommands();
