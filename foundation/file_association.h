// The association of documents with programs through the registry's file
// classes (HKEY_CLASSES_ROOT\.ext names a class whose shell\open\command is
// the program's command line).
#pragma once

#include "platform/mfc/string.h"

// Whether the registry knows the name's extension.
bool IsRegisteredExtension(const char *name);
// The program that opens the document; true when one was found.
bool FindAssociatedExecutable(const char *document, CString &program);
// The command that opens the document with the program associated with the
// name's extension: every "%1" of the class's open command becomes the
// document, else its first "%l", else the document (in double quotes unless
// it begins with one) is appended after a blank. False when there is no such
// command, or when the document holds a double quote inside it, which would
// end the command's quoting and add arguments of its own.
bool GetAssociatedOpenCommand(const char *name, CString &command, const char *document);
