// Copying and moving files for the commands and classes that do it: a copy
// block by block with an optional running count on the output, which keeps
// the source's access and write times and leaves no partial target behind;
// a copy that happens only when the source exists; and a move that renames
// on one drive and copies across drives. Failures are run-time errors with
// the name of the file that failed.
#pragma once

// Error 9 with the source's name when source and target are one file (one
// name, or two names of the same file); file errors as run-time errors with
// the failing file's name, after the partial target is deleted.
void CopyFile(const char *source, const char *target, bool progress);
// 0 when the source does not exist; else copies and answers 1.
int CopyFileIfExists(const char *source, const char *target);
// 0 when the source does not exist or the target does; else renames the
// file when both names are on one drive (or the target names none), and
// otherwise copies it and deletes the source; answers 1.
int MoveOrCopyFile(const char *source, const char *target);
