// The resolution of the file names that commands and dialogs are given: bare
// names, relative and drive-relative paths, UNC names, names with wildcards
// or a "?", names without an extension. A name is turned into the full path
// the system opens, after the checks that raise the run-time errors for names
// that cannot be used (185 a device or an impossible name, 7 a searched file
// not found, 9 or 231 a reserved name). With the quiet flag, failures give an
// empty name (or the name itself) instead.
#pragma once

#include "foundation/file_name.h"
#include "platform/win32/types.h"

// Flags of NormalizeFileName and the resolvers above it.
constexpr DWORD kResolveSearch = 0x10;            // look for the file, also along the search path
constexpr DWORD kResolveWrite = 0x20;             // the file will be written
constexpr DWORD kResolveNoReserved = 0x40;        // refuse device, driver and temporary names
constexpr DWORD kResolveQuiet = 0x80;             // failures give an empty name, no error
constexpr DWORD kResolveQuietKeepsName = 0x100;   // ...or the name itself
constexpr DWORD kResolveTrimOnly = 0x400;         // only trim the name
constexpr DWORD kResolveSaveSecondText = 0x800;   // the save question's second text
constexpr DWORD kResolveSaveConfirm = 0x4000;     // the save dialog asks before replacing
constexpr DWORD kResolveNoDeviceOrDriver = 0x8000;  // refuse device and print-driver names

// Whether the name is the output name of one of the print drivers, or the
// name of one of the database layer's two open files while it is open. An
// empty name is neither.
bool IsDeviceOrDriverName(const char *name);
// That, or a file registered with the temporary-file manager.
bool IsDeviceOrManagedFileName(const char *name);

// The full name after the checks of the flags; returns out's text. For a file
// to be written (kResolveWrite), an existing file is overwritten only when
// the user agrees to the save question while talk and safety are on (No ends
// the statement), a new one must be creatable for exclusive access, and with
// the sharing check on an existing one must open for exclusive access.
const char *NormalizeFileName(CFileName &out, int type, const char *name, DWORD flags);

// The pattern a file dialog starts from for a name of the type: the name
// trimmed, a file-name part of "?" made "*" with the type's extension (the
// directory before it kept), any other name without an extension given the
// type's; ".*" stands for the type without an extension.
void MakeFileDialogPattern(CFileName &pattern, const char *name, int type);
// Runs the file dialog of the style (file_name_dialogs.h) on the pattern,
// titled by the resource text, with the filters of the type's group; true
// when the user chose a name, left in `chosen`. An existing file chosen in the
// plain save dialog gets the save question NormalizeFileName asks for a
// written file (No ends the statement).
bool RunFileDialog(CFileName &chosen, const char *pattern, int type, UINT titleId, int style);

// Resolves a name that may hold wildcards, a "?" or end with "\" by asking
// for it in the file dialog (the prompt text id is its title), then
// normalises it; null when the dialog was cancelled, and in a server agent
// for a file to be written.
const char *ResolveFileNameWithDialog(CFileName &out, int type, const char *name, DWORD flags, UINT promptId);

// Resolves a command's file-name argument; without a name, asks for one with
// the file-name prompt. True when a name results: text then points to the
// kept last name (valid until the next call), or with intern to a copy in the
// run time's file-name string heap held by *text.
bool ResolveFileNameArgument(const char *name, int type, const char **text, DWORD flags, UINT promptId,
                             bool intern);
