// engctl's table commands: create a Koral table, append a record, dump the
// records as JSON lines (in natural or index order), make an index file. Each starts the engine, works through the same
// operations the system calls and stops the engine again.
#pragma once

int CreateTable(int argc, char **argv);
int AppendRecord(int argc, char **argv);
int DumpTable(int argc, char **argv);
int MakeIndex(int argc, char **argv);
// Copies or renames a table's family (table, memo file, production index).
int CopyOrRename(bool copy, char *from, char *to);
