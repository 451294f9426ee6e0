// The start-up reads of the settings store and the run-time values they
// fill: the temporary directory, the default directory, the file search
// path, the editor command, the log file and the home directory, taken from
// the sections "Environment", "Directories", "CommandSettings" and "Desktop"
// and from the environment.
#pragma once

// The run time's file search path (the "PATH" setting, SET PATH): entries
// separated by blanks, commas or semicolons outside quotes; at most 259
// characters are kept. File-name resolution searches along it.
void SetFileSearchPath(const char *path);
const char *GetFileSearchPath();

// Keeps the first 30 characters of the text as the editor command of the
// run-time settings (SET EDITOR). The IDE options call it when they write
// "CommandSettings"/"EDITOR".
void SetEditorCommand(const char *text);

// "CommandSettings"/"COMMAND" (at most 259 characters) into the caller's
// buffer of 260 bytes; true when it is not empty. Without a command-line
// argument, start-up runs it as its command.
bool ReadCommandShellSetting(char *buffer);

// Called once by the run-time initialisation; in this order:
//  1. the temporary directory: "Environment"/"Temp", else the environment's
//     TEMP, taken (with a backslash) only when the directory exists;
//  2. the default directory: the recent-directory list's current entry made
//     current, else the current directory, handed to the run time and the
//     database layer; with keepStartDirectory (a command line that names
//     what to open or run, which the person named from where they started
//     the program) the list is read but the current directory stays;
//  3. the search path: "CommandSettings"/"PATH" when not empty;
//  4. the editor command: "CommandSettings"/"EDITOR" when not empty;
//  5. the log file: "Desktop"/"LogFile" sets the alternate-output flag, and a
//     "Desktop"/"LogFileName" (".txt" when it has no extension) is opened as
//     the script output, appended to unless "Desktop"/"LogFileOverwrite";
//  6. the home directory (ReadHomeDirectorySetting, home_directory.h).
// Steps 2, 3 and 5 run in the start-up-steps run-time mode; a class-library
// exception that ends one is reported and the next step follows.
void LoadCommandSettings(bool keepStartDirectory = false);
