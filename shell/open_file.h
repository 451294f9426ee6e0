// Opening a file by its type, as the main frame does with the file named at
// start-up: the file's type chooses a command of the `_sys` objects (run a
// script, a form, a report, load custom classes, show an image, run a
// program), built from a resource format with the name escaped as a script
// string, and run like a command typed at the prompt. Only running is here;
// designing and creating files come with the designers.
#pragma once

#include <optional>
#include <string>

// The command that runs or opens the file of that type (file-type numbers of
// the file-type table), or none when this program has no way to run it.
std::optional<std::string> BuildFileRunCommand(int type, const char *name);

// What opening a dropped file runs: a name ":alias:table" is a table, any
// other name is run by the type of its extension; a name beginning with "."
// names a new file, which only the designers create, so it runs nothing.
std::optional<std::string> DroppedFileCommand(const char *name);
// Runs that command; a file that cannot be opened is reported in the message
// box. True when the command ran to its end.
bool OpenDroppedFile(const char *name);

// 5054: the name completed to a full name (".js" when it has no extension),
// then opened like a dropped file.
bool OpenStartupFile(const char *name);
