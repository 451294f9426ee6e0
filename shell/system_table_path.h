// Where the system database "DBSYSTEM.DB" lives: the folder that
// "CommandSettings"/"DbSystem" names when it exists (a relative one taken
// from the settings file's folder), else the program's folder.
#pragma once

#include <string>

// `dbSystem` is the setting's value, `settingsFile` the settings file's
// Windows name, `programDirectory` the program's with its backslash.
std::string FindSystemTablePath(const std::string &dbSystem, const std::string &settingsFile,
                                const std::string &programDirectory);
