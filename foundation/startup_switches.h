// The command-line switches of the program and the settings file they
// choose. Start-up parses them first of all; the run time asks about them
// later (-PW makes the program a server agent, the main loop reads the
// pipe-request value, the fatal-error handler the trapping switch).
//
//   -C<dir>  the settings directory     -PN<n>  the pipe number
//   -PR<n>   open the pipe server now   -PW<n>  server-agent mode (n != -1)
//   -X       no trapping of processor exceptions
//   -U       accepted and ignored
//
// Every value is written right after its letters; letters may be in either
// case. Any other switch ends the parsing and belongs to the start-up
// argument.
#pragma once

// -1 (the default) for the designer, any other value for a server agent.
int GetServerModeValue();
void SetServerModeValue(int value);
bool IsServerAgent();
// The pipe number of -PN (0 when absent): the request pipe is "\\.\pipe\VELMO"
// followed by the number when it is not 0.
int GetPipeNumber();
// The value of -PR, -1 when absent.
int GetPipeRequestValue();
// Whether processor exceptions are trapped (on unless -X).
bool IsExceptionTrappingOn();

// The settings file chosen by the last parse: "VELMO.INI", or "VELMOSRV.INI"
// for a server agent, in the -C directory when one was given and exists;
// else in the current directory when it holds the file (its full path);
// else in the program's directory. At most 259 characters.
const char *GetSettingsFilePath();
// The -C directory as a full path with a trailing backslash; empty when none
// was given or it does not exist.
const char *GetSettingsDirectory();

// -PR opens the request pipe's server at once, with the pipe number of a -PN
// that came before it.
using PipeServerOpener = void (*)();

// Parses the switches at the start of the command line (the text after the
// program's name) and answers the start-up argument: the rest of the line,
// blanks skipped. It records the current directory's volume root as the run
// time's default volume, sets the switch values (all back to their defaults
// first) and chooses the settings file.
const char *ParseCommandLineSwitches(const char *commandLine, PipeServerOpener openPipeServer);
