// The xBase index commands and functions: INDEX ON, SEEK, SET ORDER TO, SET
// INDEX TO, DELETE TAG, the index clauses of USE, and order(), tag(), key() and seek().
// The database layer installs their handlers when it starts.
#pragma once

#include <string>
#include <vector>

struct CVar;

void InstallIndexCommands();
// The names of a command's name list (an Array), or none for null.
std::vector<std::string> CommandNameList(const CVar &list);
