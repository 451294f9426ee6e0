// The xBase commands of relations and of the field list (SET RELATION, SET
// FIELDS); the database layer installs their handlers when it starts.
#pragma once

void InstallRelationCommands();
