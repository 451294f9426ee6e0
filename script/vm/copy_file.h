// Copying and moving files for the run time's commands and classes (the File
// class's copy among them): a copy block by block through the class
// library's files, with an optional running byte count, the source's times
// given to the copy, and a copy that fails part way deleted again (a target
// that is the source itself, under its own name or another spelling of it,
// is refused); a copy only when the source exists; a move that renames on
// one drive and copies across drives.
#pragma once

// Copies `source` to `target` (replacing it); with `progress` the bytes
// copied so far are shown after every block. Raises 9 when the target is the
// source, and the mapped file error with the name of the file that failed.
void CopyFile(const char *source, const char *target, bool progress);
// 0 when the source does not exist; else copies and answers 1.
int CopyFileIfExists(const char *source, const char *target);
// 0 when the source does not exist or the target does; else renames the
// file when both names are on one drive (or the target names none), and
// otherwise copies it and deletes the source; answers 1.
int MoveOrCopyFile(const char *source, const char *target);
