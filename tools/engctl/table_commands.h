// engctl's table commands: create a Koral table, append a record, dump the
// records as JSON lines. Each starts the engine, works through the same
// operations the system calls and stops the engine again.
#pragma once

int CreateTable(int argc, char **argv);
int AppendRecord(int argc, char **argv);
int DumpTable(const char *table);
