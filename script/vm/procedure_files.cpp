// The procedure-file list: SET PROCEDURE, the nodes' counts and the binding
// and unbinding of their functions.
#include "script/vm/procedure_files.h"

#include "foundation/full_path.h"
#include "foundation/text_helpers.h"
#include "platform/win32/kernel/ansi_text.h"
#include "script/vm/program_files.h"
#include "script/vm/value_stack.h"

#include <cstring>

namespace {

std::vector<ProcedureFileNode> &List() {
  static std::vector<ProcedureFileNode> list;
  return list;
}

// The node leaves the list: the program's functions are unbound once no
// node holds it, and a program marked for release goes when nothing else
// uses it.
void ReleaseNode(size_t index) {
  LoadedProgram *program = List()[index].program;
  List().erase(List().begin() + static_cast<long>(index));
  if (--program->procedureUses > 0) return;
  // A program that runs keeps the functions its run linked until it returns.
  if (!program->linkedByRun) UnlinkProcedures(*program);
  if (program->releasePending && !program->InUse()) FreeProgram(program);
}

}  // namespace

bool SameProgramFile(const char *a, const char *b) {
  CFileName fullA, fullB;
  MakeFullPath(fullA, a);
  MakeFullPath(fullB, b);
  return AnsiEqualNoCase(fullA.Text(), fullB.Text());
}

const std::vector<ProcedureFileNode> &ProcedureFiles() { return List(); }

int ReleaseProcedureFile(const char *fileName, const LoadedProgram *program, int flags) {
  std::vector<ProcedureFileNode> &list = List();
  for (size_t i = 0; i < list.size(); ++i) {
    ProcedureFileNode &node = list[i];
    const bool match = (flags & kReleaseByName) ? SameProgramFile(node.program->FileName(), fileName)
                                                : node.program == program;
    if (!match) continue;
    const int before = node.useCount;
    if (--node.useCount <= 0 || (flags & kReleaseForce)) ReleaseNode(i);
    return before;
  }
  return 0;
}

void AddProcedureFile(LoadedProgram &program, int32_t useCount) {
  for (const ProcedureFileNode &node : List())
    if (std::strcmp(node.program->FileName(), program.FileName()) == 0) return;
  List().push_back(ProcedureFileNode{&program, useCount});
  ++program.procedureUses;
  LinkProcedures(program, true);
}

void ReleaseAllProcedureFiles() {
  while (!List().empty()) ReleaseNode(List().size() - 1);
}

void SetProcedureOp(uint16_t flags) {
  const bool additive = flags & 1;
  if (!additive) ReleaseAllProcedureFiles();
  if (TrimBlanks(PopTopText()).empty()) {
    DropTop();
    return;
  }
  ProgramLoad load = LoadOrCompileProgram(kLoadProcedureFile, nullptr);
  LoadedProgram *program = load.current;
  if (load.result == kLoadedCompiled || load.result == kLoadedObjectFile)
    program = FinishProgramLoad(load, load.result == kLoadedCompiled, false);
  if (!program) return;  // no file was chosen
  for (ProcedureFileNode &node : List()) {
    // The same file (its name compared as it is) is counted, not loaded twice.
    if (std::strcmp(node.program->FileName(), program->FileName()) != 0) continue;
    ++node.useCount;
    if (program != node.program && !program->InUse()) FreeProgram(program);
    return;
  }
  AddProcedureFile(*program, 1);
}
