// Program files: a script source (".js") and its compiled twin, the object
// file (".jo"). This is where DO, a call of a name bound to no function and
// SET PROCEDURE find the program they name, decide whether its object file
// can be used or the source must be compiled first, load it, and where
// loaded copies are dropped when a source is recompiled or edited. It also
// keeps the current program registers (the program file and procedure name
// being loaded) and runs the fix of a program that stopped with an error.
#pragma once

#include "script/vm/program.h"

#include <cstdint>
#include <string>
#include <vector>

// Modes of LoadOrCompileProgram.
constexpr int kLoadCompileNow = 1;        // compile the current program file, the compile status collecting
constexpr int kLoadProcedureFile = 2;     // load as a procedure file: functions bound, nothing run
constexpr int kLoadDo = 4;                // a DO: the argument count is popped; a function may be called
constexpr int kLoadByProcedureName = 8;   // the name is the current procedure name
constexpr int kLoadCurrentFileName = 16;  // the name is the file-name part of the current program file
constexpr int kLoadCompileCurrent = 32;   // compile the current program file now

// Load results.
constexpr int kLoadedCompiled = 1;       // compiled from its source
constexpr int kLoadedObjectFile = 2;     // read from its object file
constexpr int kLoadedFunctionCall = 4;   // a loaded function is to be called
constexpr int kLoadedInUse = 8;          // a loaded program made current; it is running already
constexpr int kLoadedIdle = 16;          // a loaded program made current
constexpr int kLoadedNoFile = 32;        // no file was chosen

// What LoadOrCompileProgram found or made.
struct ProgramLoad {
  int result = 0;
  // Result 2: the program read from its object file, not registered yet.
  std::unique_ptr<LoadedProgram> loaded;
  // Results 8 and 16: the loaded program made current.
  LoadedProgram *current = nullptr;
  // Result 4: the function to call.
  ProcRecord *function = nullptr;
  // Result 1: the source compiled and its object file.
  std::string sourceName;
  std::string objectName;
  int16_t name = -1;  // the program's name
  int argc = 0;       // mode 4: the arguments on the stack
};

// The current program registers: the program file being loaded or compiled
// (a path) and the procedure name (its file name without directory and
// without ".js" or ".jo", at most 66 characters).
const std::string &CurrentProgramFile();
void SetCurrentProgramFile(const std::string &fileName);
const std::string &CurrentProcedureName();
void SetCurrentProcedureName(const std::string &name);

// Finds the program by the mode (see above), uses its loaded copy or its
// object file when that is current (it exists and, with compile-on-change,
// was written after the source or the source is gone), and otherwise
// compiles the source first. Error 7 with the name when neither source nor
// a usable object file exists; 175 for more than 255 arguments.
// `definitions` are further preprocessor macros (may be null).
ProgramLoad LoadOrCompileProgram(int mode, const std::vector<std::string> *definitions);
// After results 1 and 2: reads the compiled object file (with `loadNow`,
// block 0 for a `call`, else only what a procedure file needs) and
// registers the program.
LoadedProgram *FinishProgramLoad(ProgramLoad &load, bool loadNow, bool call);
// Makes an already loaded program current; true when it was running
// already.
bool ActivateLoadedProgram(LoadedProgram &program);

// OP_DO_FILE: runs the program named on the stack (name on top, the
// argument count below it, the arguments below that).
void DoFileOp();
// A call of a name bound to no function (`argc` arguments above the call
// marker, IP still on the call): the program file of that name is loaded or
// compiled and run.
void CallProgramFile(int16_t name, int argc);

// Frees the loaded code of the program of that file when it heads its
// name's chain and nothing uses it.
void FreeLoadedProgram(const char *fileName);
// Before a source is recompiled or edited: its procedure-file nodes are
// released at once at the command level (else marked to be released when
// their use ends); when none held it, its loaded copy is freed. Copies that
// stay loaded keep their code in memory, so that the new object file
// cannot mix with the old code.
void UnloadProgramFile(const char *fileName);
// Frees every loaded program that heads its name's chain and that nothing
// uses.
void FreeUnusedPrograms();
// The program file of the innermost frame that runs a program; "" at the
// command level (with `outsideEvaluation`: only when not inside a nested
// evaluation) or when no frame runs a program.
std::string CurrentProgramName(bool outsideEvaluation);

// The fix chosen in the error dialog while a program ran: the program's
// source opens in the code editor at the error's line; after the edit the
// run ends, the program's loaded code and bindings are dropped and the
// source is compiled again, so that the next run takes the fixed code. When
// no editor window can be opened the error is shown again and the run ends;
// the user's cancel in the editor skips the failing statement.
void FixAndContinue();

// Flags of OpenSourceInEditor: a text file, an SQL text, a name the dialog may
// give for a new file.
constexpr int kEditorFlagText = 0x20;
constexpr int kEditorFlagSql = 0x1000;
constexpr int kEditorFlagNewFile = 0x4000;

// Opens a source in an editor (MODIFY COMMAND). `flags` 0x20: a text file,
// 0x1000: an SQL text, else a script source; 0x4000: the dialog may name a new
// file. Error 197 when editing is not allowed. With an external editor
// configured it runs on the file and the loaded copy of the file is
// dropped; otherwise the code editor opens it at `position`.
void OpenSourceInEditor(int flags, const char *fileName, int32_t position);

// Compiles one command text into the caller's emitter for running at once:
// the pending error number (0 when it compiled; 97 when text is left after
// the statements; a compile error's own number, 54 counted as 63).
int CompileCommandText(const char *text, CCodeEmitter &emitter);
