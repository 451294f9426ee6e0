// The safe rewrite of a disk file, shared by the binary and the text file
// streams: the new contents go to a temporary twin created exclusively in
// the file's directory, and on commit the twin replaces the file in one
// rename, so that the file is at every moment either the old one or the new
// one. With the keep-backup flag the old contents stay under the file's
// backup name.
#pragma once

#include <memory>
#include <string>

#include "platform/mfc/file.h"
#include "platform/mfc/string.h"
#include "platform/win32/types.h"

// Creates the twin of `target` (a full name) as a new empty scratch file in
// its directory and gives its name; false when none can be made (with the
// directory as the name tried).
bool CreateTwinFile(LPCTSTR target, CString &twinName);

// Opens the twin for the new contents, exclusively; null, with the twin
// deleted and `error` set, when it cannot be opened.
std::unique_ptr<CFile> OpenTwinFile(LPCTSTR twinName, CFileException &error);

// Makes the twin the target. With `keepBackup`: a non-empty target becomes
// the backup (an older backup goes), an empty one is not kept, and under the
// development setting the target's compiled twin goes so that it is compiled
// again. Failures throw the file exception of the failed step; the twin then
// stays where it is.
void ReplaceWithTwin(BOOL keepBackup, LPCTSTR target, LPCTSTR twin);

// Throws away a rewrite under way: the twin's file is closed unflushed, the
// twin deleted and its name emptied. False, doing nothing, when `twinName`
// is empty (no rewrite is under way). A twin that cannot be deleted is not
// reported: neither an abort nor a destructor fails on it.
bool DiscardTwin(CFile &twinFile, CString &twinName);

// The file's whole contents replaced by `bytes` through a twin: at every
// moment the file is the old one or the new one, and a failure leaves the
// old one and no twin. A twin that cannot be made raises error 1 with the
// directory tried; a failed write or rename raises the mapped file error
// with the file's name.
void ReplaceFileContents(LPCTSTR fileName, const std::string &bytes);
