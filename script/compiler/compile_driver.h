// The compile sequence of a program file: the source is preprocessed into a
// temporary file, the temporary file compiled in block mode, and each block
// written to the program's object file as it fills, the public table and
// the header last. Program loading runs it when an object file is missing
// or out of date; the COMPILE command runs it with the compile status
// collecting the errors, and then a file that had any leaves no object file.
#pragma once

#include <string>
#include <vector>

// Compile modes.
constexpr int kCompileStatusMode = 1;  // the COMPILE command: errors are collected, not raised

// The name without a ".js" or ".jo" extension (in any case); other
// extensions stay.
std::string WithoutProgramExtension(std::string name);
// The name a program is known by: its file's name without the directory and
// without a ".js" or ".jo" extension, at most 66 characters.
std::string ProgramNameOfFile(const std::string &fileName);

// Compiles the source file into the object file, as the program
// `programName` (error messages name it; its parameters outside functions
// are mangled with it). `definitions` (may be null) are further
// preprocessor macros, each a name, a blank and its text.
// With `confirmOverwrite` an existing object file is replaced only when the
// user agrees while talk and safety are on (No ends the compile with
// CEndIntExecException 3). Without the status mode the first compile error
// ends the compile as the run-time error it raises; with it the errors are
// collected and the result is false when the file had any (no object file
// is left then). True when the object file was written.
bool CompileProgramFileTo(const std::string &sourceName, const std::string &objectName,
                          const std::string &programName, int mode, const std::vector<std::string> *definitions,
                          bool confirmOverwrite);
