// Copying a file for the run time's commands and classes (the File class's
// copy among them): block by block through the class library's files, with
// an optional running byte count, the source's times given to the copy, and
// a copy that fails part way deleted again. A target that is the source
// itself, under its own name or another spelling of it, is refused.
#pragma once

// Copies `source` to `target` (replacing it); with `progress` the bytes
// copied so far are shown after every block. Raises 9 when the target is the
// source, and the mapped file error with the name of the file that failed.
void CopyFile(const char *source, const char *target, bool progress);
