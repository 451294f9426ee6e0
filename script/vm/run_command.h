// The RUN service: starting an external program. The operating-system
// object's exec method, the images object's design method and the external
// editor start programs through it.
//
// A command is a program and its arguments, split by the Windows C run
// time's rules (blanks separate, double quotes group, backslashes escape
// quotes) and started with that argument vector, never through a shell. A
// shell (/bin/sh -c, in place of the command interpreter "COMSPEC /c" that
// Linux does not have) runs the text only when the caller asks for the
// command interpreter and the text is a shell command line: it holds a
// character that only a shell gives meaning to (IsShellCommandLine).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32/types.h"

// Mode bits: report no error (only answer the code); through the command
// interpreter; wait for the program (the interpreter is considered only
// with this bit or kRunConsidersShell).
constexpr int kRunQuiet = 1;
constexpr int kRunThroughShell = 2;
constexpr int kRunWait = 8;
constexpr int kRunConsidersShell = 16;

// Starts the command (leading and trailing blanks dropped; unused loaded
// programs are freed first) and answers 0, or the system's error code when
// it could not be started, raising run-time error 160 (with a code) or 112
// (without) unless kRunQuiet. With kRunWait it dispatches the program's
// messages while the program runs and stops waiting (the program goes on)
// as soon as the user presses a key or a mouse button.
DWORD RunCommand(const char *command, int mode);

// Whether the text holds a pipe, a redirection, a command separator, a
// substitution, a wildcard, a single quote, a comment or a line break:
// characters that only a shell interprets.
bool IsShellCommandLine(std::string_view text);
