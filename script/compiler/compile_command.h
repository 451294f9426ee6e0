// The COMPILE command: compiles a list of program files (wildcards allowed)
// with the compile status collecting every error instead of stopping at the
// first, optionally follows the functions the compiled programs declare and
// call to the program files named after them, and can write a log of the
// errors. A file with errors leaves no object file. The compile-time fix
// (Fix chosen in the error dialog while a compile runs) is here too.
#pragma once

#include <string>
#include <vector>

struct CompileRequest {
  std::vector<std::string> files;        // as given; a name without extension gets ".js"
  std::vector<std::string> definitions;  // preprocessor macros: a name, a blank and its text
  bool followReferences = false;
  std::string logFileName;  // empty: no log
};

// Compiles the files of the request. A single argument that names no file
// raises error 7 with its name; among several, such an argument is shown as
// error 7 before the first file is compiled and only recorded after. A file
// whose object file the user declined to overwrite is skipped; any other
// failure ends the command.
void CompileFiles(const CompileRequest &request);

// The compile-time fix: opens the file of the last error in the code editor
// at its line. True when the editor opened (the file is to be compiled
// again); false when no editor window could be opened, after the error was
// shown again. The user's cancel in the editor cancels the running program.
bool EditCompileError();
