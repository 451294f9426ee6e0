// The COMPILE command as the interpreter runs it: its arguments come off the
// value stack, then the compile driver compiles the files.
#pragma once

// Option bits of CompileCommand.
constexpr int kCompileFollowReferences = 2;
constexpr int kCompileAskForLog = 4;

// The COMPILE command on the value stack: from the top, the number of
// definition pairs and the pairs (a name and a value each), then the number
// of file arguments and the files. With kCompileAskForLog the log's name is
// asked for in the file dialog first (cancelling skips the command). The
// arguments are popped on every way out.
void CompileCommand(int options);
