// The procedure-file list of SET PROCEDURE: program files whose functions
// and classes are callable by name without running the program. Their
// functions are bound at the end of their names' chains, so that a function
// bound before keeps winning; a file named twice is loaded once and counted.
#pragma once

#include "script/vm/program.h"

#include <cstdint>
#include <vector>

struct ProcedureFileNode {
  LoadedProgram *program = nullptr;
  int32_t useCount = 0;
};

// Release flags: find the node by file name, and release it whatever its
// count.
constexpr int kReleaseByName = 1;
constexpr int kReleaseForce = 4;

// OP_SET_PROCEDURE: the file named on the stack becomes a procedure file;
// with `flags` bit 0 it is added to the list, else it replaces the list. An
// empty name loads nothing.
void SetProcedureOp(uint16_t flags);
// Counts down the node of the file (found by name with kReleaseByName, else
// by `program`); at zero, or with kReleaseForce, its functions are unbound
// and the node goes (a program marked for release is freed then). Returns
// the count before, 0 when no node was found.
int ReleaseProcedureFile(const char *fileName, const LoadedProgram *program, int flags);
// Puts a loaded program into the list with the count, unless a node of its
// file is there already.
void AddProcedureFile(LoadedProgram &program, int32_t useCount);
// Releases every node.
void ReleaseAllProcedureFiles();
// The list, first node first.
const std::vector<ProcedureFileNode> &ProcedureFiles();
// Whether the two names denote the same file: their full paths compared
// without regard to case.
bool SameProgramFile(const char *a, const char *b);
