// The xBase commands that copy records between tables and text files:
// COPY TO, COPY STRUCTURE, APPEND FROM, SORT, TOTAL and JOIN. Installed with
// the database layer.
#pragma once

class CMethodArguments;
struct CVar;

void InstallTransferCommands();
// COPY STRUCTURE's plain copy, which the data-access floor installs together
// with its EXTENDED form.
void CopyStructureTo(CVar &result, const CMethodArguments &arguments);
