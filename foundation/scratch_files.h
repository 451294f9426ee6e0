// Scratch files and the guarded delete of the file commands. A scratch file
// name is made from a template whose six X characters become a unique
// sequence, and the file is created exclusively at once (it must not exist;
// a link in its place is not followed), so no other process can take the
// name or plant a file under it between the naming and the use.
#pragma once

#include <string>

#include "platform/mfc/file.h"

// The directory for scratch files when the caller names none: the start-up
// sets it from "Environment"/"Temp" or TEMP (with a trailing backslash), or
// leaves it empty (the current directory).
const std::string &TemporaryDirectory();
void SetTemporaryDirectory(const std::string &directory);
// The folder for scratch files that hold a table's data: the temporary
// directory, else the system's temporary folder, never the current one
// (empty only when neither can be had).
std::string ScratchFolder();

// A unique scratch file in the directory (the temporary directory when null),
// named from the templates "VLM2XXXXXX" and "VLMXXXXXX" in turn, the first
// call taking "VLM2XXXXXX". The file is created empty, so the name is the
// caller's; true on success, with the full name in `name`.
bool MakeScratchFileName(std::string *name, const char *directory);

// The name of a scrap file that carries a dragged text to another program:
// the scratch folder, resource text 34278, " '", the text's first 14
// characters (leading blanks skipped, characters that a name cannot hold or
// that would name a path removed, other control characters made blanks,
// trailing blanks cut; fewer when the name would pass 260 characters),
// "...'" and the extension of the file type. The part from the text on is in
// the Windows character set. Only the name is made; no file is created.
std::string MakeScrapFileName(const char *text, int fileType);

// Makes the template's six X characters unique and creates that file for
// exclusive read-write access in `file` (which the caller closes with
// Close()), readable by its owner only. 0 on success, with the name in `nameTemplate`; 1 when no unique
// name is found; else the run-time error that the failure to create maps to.
int CreateUniqueFile(std::string *nameTemplate, CFile &file);

// The guarded delete of the file commands. A name that finds no file shows
// the talk message "does not exist" and gives false. A read-only or system
// file raises error 24, a print driver's output, an open file of the
// database layer or a registered temporary file error 9; with the
// sharing check on, a file that cannot be opened exclusively raises the
// mapped error, and so does a failed delete. With `report` the deletion is
// shown as a talk message. True when the file was deleted.
bool DeleteFileChecked(const char *name, bool report);
