// The databases of the current session as the stored procedures that
// scripts declare on them see them: found by name, checked for their
// session before each call, and each call run by an internal query.
#pragma once

// Hands the lookup to the native-function layer below.
void InstallProcedureDatabases();
