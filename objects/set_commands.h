// The SET commands of the run-time settings record: the switches (TALK,
// EXACT, NEAR, DELETED, SAFETY, CARRY, LOCK, CENTURY, CONSOLE, PRINTER), the
// values (DECIMALS, REPROCESS, DATE) and ALTERNATE with its file. The SET
// commands of work-area state (FIELDS, FILTER, ORDER, INDEX, RELATION, KEY)
// are the table floor's.
#pragma once

// Installs their handlers; the object model's start-up calls it.
void InstallSetCommands();
