// Finding, compiling and loading program files; DO and the call of a name
// bound to no function; dropping loaded copies; the fix of a program that
// stopped with an error; opening a source in an editor; and the compile of
// one command text.
#include "script/vm/program_files.h"

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/recent_file_list.h"
#include "foundation/recent_file_settings.h"
#include "foundation/runtime_mode.h"
#include "foundation/runtime_settings.h"
#include "foundation/text_helpers.h"
#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/command_line.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/wait.h"
#include "script/compiler/code_editor_link.h"
#include "script/compiler/compile_driver.h"
#include "script/compiler/compile_error.h"
#include "foundation/name_table.h"
#include "script/compiler/opcodes.h"
#include "foundation/runtime_error.h"
#include "script/vm/break_check.h"
#include "script/vm/calls.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/procedure_files.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"

namespace {

// The title of the dialog that asks for a program file.
constexpr UINT kIdChooseFileTitle = 20589;
// How a program's name is resolved: searched along the path, quietly (a
// name not found stays as it is), never a device or a print driver.
constexpr DWORD kProgramResolveFlags = kResolveNoDeviceOrDriver | kResolveQuietKeepsName | kResolveQuiet | kResolveSearch;
// How an editor's file is resolved: a new file may be named (0x4000), or
// only an existing one.
constexpr DWORD kEditResolveNewFlags = 18912;
constexpr DWORD kEditResolveFlags = 49552;
constexpr int kProgramFilesTextFileType = 38;
constexpr int kSqlFileType = 3;
constexpr size_t kMaxProgramFileName = 259;

struct ProgramRegisters {
  std::string file;
  std::string procedure;
};

ProgramRegisters &Current() {
  static ProgramRegisters registers;
  return registers;
}

ProcRecord *ProgramFilesChainHead(int16_t name) {
  return name < 0 ? nullptr : static_cast<ProcRecord *>(GetNameEntry(name).function);
}

// The loaded program `head` stands for, used as it is: a DO calls the
// function of the program's name when the program is not running, else the
// program is made current.
void UseLoaded(ProcRecord *head, int mode, ProgramLoad &load) {
  LoadedProgram &program = *head->program;
  if (mode & kLoadDo) {
    if (ProcRecord *function = FunctionOfProgramName(head); function && !program.InUse()) {
      load.result = kLoadedFunctionCall;
      load.function = function;
      return;
    }
  }
  load.current = &program;
  load.result = ActivateLoadedProgram(program) ? kLoadedInUse : kLoadedIdle;
}

// Runs a program that was loaded or made current: its frame is pushed after
// the calling instruction, which ends at `next`.
void StartProgram(ProgramLoad &load, const uint16_t *next) {
  InterpreterRegisters &r = Registers();
  LoadedProgram *program = load.current;
  if (load.result == kLoadedCompiled || load.result == kLoadedObjectFile)
    program = FinishProgramLoad(load, load.result == kLoadedCompiled, true);
  r.ip = r.statementPointer = next;
  EnterLoadedProgram(*program, load.argc, load.result != kLoadedInUse);
}

}  // namespace

// ---- The current program registers ----

const std::string &CurrentProgramFile() { return Current().file; }
void SetCurrentProgramFile(const std::string &fileName) { Current().file = fileName; }
const std::string &CurrentProcedureName() { return Current().procedure; }
void SetCurrentProcedureName(const std::string &name) { Current().procedure = ProgramNameOfFile(name); }

// ---- Loading ----

ProgramLoad LoadOrCompileProgram(int mode, const std::vector<std::string> *definitions) {
  ProgramLoad load;
  FreeReplacedPrograms();
  std::string source;
  if (mode & (kLoadCompileNow | kLoadCompileCurrent)) {
    source = Current().file;
  } else {
    std::string name;
    if (mode & kLoadByProcedureName) {
      name = Current().procedure;
    } else if (mode & kLoadCurrentFileName) {
      name = GetFileNamePart(Current().file.c_str());
    } else {
      name = TrimBlanks(PopTopText()).substr(0, kMaxProgramFileName);
      DropTop();
    }
    const std::string given = name;
    name = WithoutProgramExtension(name);
    if (mode & kLoadDo) {
      load.argc = Top().w0.n;
      DropTop();
      if (load.argc > kMaxCallArguments) RaiseStatementError(175);
    }

    const std::string programName = ProgramNameOfFile(name);
    ProcRecord *head = ProgramFilesChainHead(LookupName(programName.c_str()));
    if (head && (head->kind == kProcFunction || head->kind == kProcClass) && (mode & kLoadDo)) {
      load.result = kLoadedFunctionCall;
      load.function = head;
      return load;
    }
    // A copy marked for release is never used again.
    if (head && (head->kind != kProcProgram || !head->program || head->program->releasePending)) head = nullptr;
    if (head && !GetRuntimeSettings().compileOnChange) {
      UseLoaded(head, mode, load);
      return load;
    }

    CFileName resolved;
    if (!ResolveFileNameWithDialog(resolved, GetScriptFileType(), name.c_str(), kProgramResolveFlags,
                                   kIdChooseFileTitle) ||
        resolved.IsEmpty()) {
      load.result = kLoadedNoFile;
      return load;
    }
    source = resolved.Text();
    CFileName objectName(source.c_str());
    MakeCompiledFileName(objectName);
    std::string file = source;
    if (!FileExists(resolved)) {
      // Without its source a program runs from its object file alone.
      CFileName found;
      NormalizeFileName(found, GetCompiledScriptFileType(), objectName,
                        kResolveSearch | kResolveQuiet | kResolveQuietKeepsName);
      if (FileExists(found)) file = objectName = found;
    }
    Current().file = file;
    Current().procedure = programName;
    load.name = InternCString(programName);
    load.sourceName = file;
    load.objectName = objectName.Text();
    if (IsObjectFileCurrent(objectName, source.c_str())) {
      if (head) {
        UseLoaded(head, mode, load);
        return load;
      }
      ProgramLoadArea area;
      if (LoadProgramBlock((mode & (kLoadDo | kLoadByProcedureName)) ? -1 : -2, objectName, true, area) == 0) {
        load.loaded = std::make_unique<LoadedProgram>(file, load.name, std::move(area));
        load.result = kLoadedObjectFile;
        return load;
      }
    }
    if (!FileExists(source.c_str())) RaiseStatementError(7, given.c_str());
  }

  // Compiling: the source into its object file, which is read when the
  // program is finished loading.
  CFileName objectName(source.c_str());
  MakeCompiledFileName(objectName);
  load.sourceName = source;
  load.objectName = objectName.Text();
  if (load.name < 0) load.name = InternCString(Current().procedure.empty() ? ProgramNameOfFile(source) : Current().procedure);
  // Only the COMPILE command asks before an object file is replaced: a
  // program loaded from an out-of-date twin would otherwise never run from
  // its source again once the question was answered No (or could not be
  // asked, without a display or in a server agent).
  const bool asked = mode & kLoadCompileNow;
  if (!CompileProgramFileTo(source, load.objectName, NameText(load.name),
                            (mode & kLoadCompileNow) ? kCompileStatusMode : 0, definitions, asked))
    load.result = 0;  // the compile status collected errors: nothing to load
  else
    load.result = kLoadedCompiled;
  return load;
}

LoadedProgram *FinishProgramLoad(ProgramLoad &load, bool loadNow, bool call) {
  std::unique_ptr<LoadedProgram> program = std::move(load.loaded);
  if (loadNow) {
    ProgramLoadArea area;
    if (LoadProgramBlock(call ? -1 : -2, load.objectName.c_str(), true, area) != 0)
      throw CEndIntExecException(kEndExecSkipStatement);  // its error was reported
    program = std::make_unique<LoadedProgram>(load.sourceName, load.name, std::move(area));
  }
  return RegisterProgram(std::move(program));
}

bool ActivateLoadedProgram(LoadedProgram &program) { return program.activations > 0; }

// ---- DO and calls ----

void DoFileOp() {
  InterpreterRegisters &r = Registers();
  if (ValueStackRoom() < kCallStackReserve) RaiseStatementError(221);
  const uint16_t *next = r.ip + OpcodeLength(OP_DO_FILE);
  ProgramLoad load = LoadOrCompileProgram(kLoadDo, nullptr);
  const std::string file = Current().file;
  switch (load.result) {
    case kLoadedNoFile:
      DropValues(load.argc);
      r.ip = r.statementPointer = next;
      return;
    case kLoadedFunctionCall:
      r.ip = r.statementPointer = next;
      CallPcodeFunction(*load.function, load.argc, nullptr);
      return;
    default:
      break;
  }
  const bool commandLevel = IsAtCommandLevel();
  StartProgram(load, next);
  if (commandLevel) AddRecentFile(GetRecentFileList(), file.c_str(), GetScriptFileType(), 0);
}

void CallProgramFile(int16_t name, int argc) {
  SetCurrentProcedureName(NameText(name));
  ProgramLoad load = LoadOrCompileProgram(kLoadByProcedureName, nullptr);
  if (load.result == kLoadedNoFile) RaiseStatementError(7, NameText(name));
  load.argc = argc;
  StartProgram(load, Registers().ip + OpcodeLength(OP_CALL));
}

// ---- Dropping loaded copies ----

void FreeLoadedProgram(const char *fileName) {
  ProcRecord *head = ProgramFilesChainHead(LookupName(ProgramNameOfFile(fileName).c_str()));
  if (head && head->kind == kProcProgram && head->program && !head->program->InUse()) FreeProgram(head->program);
}

void UnloadProgramFile(const char *fileName) {
  const uint8_t *mode = CurrentRuntimeMode().flags;
  const bool now = (mode[0] & kModeCommandLevel) && !(mode[0] & kModeSuspended);
  bool held = false;
  for (LoadedProgram *program : LoadedPrograms()) {
    if (!SameProgramFile(program->FileName(), fileName)) continue;
    // The copy is never used again; it goes once nothing uses it.
    program->releasePending = true;
    if (program->procedureUses == 0) continue;
    held = true;
    if (now) {
      while (ReleaseProcedureFile(nullptr, program, kReleaseForce) > 0) {}
    }
  }
  if (!held) FreeLoadedProgram(fileName);
  FreeReplacedPrograms();
}

void FreeUnusedPrograms() {
  for (LoadedProgram *program : LoadedPrograms()) {
    if (program->InUse() || program->linkedByRun) continue;
    if (ProgramFilesChainHead(program->Name()) == &program->OwnRecord()) FreeProgram(program);
  }
  FreeReplacedPrograms();
}

std::string CurrentProgramName(bool outsideEvaluation) {
  const uint8_t *mode = CurrentRuntimeMode().flags;
  if ((mode[0] & kModeCommandLevel) && !(outsideEvaluation && (mode[0] & kModeNestedEvaluation))) return "";
  for (const CallFrame *frame = Registers().fp; frame; frame = frame->previous)
    if (frame->program) return frame->programFile;
  return "";
}

// ---- Fixing and editing ----

void FixAndContinue() {
  const ErrorPosition position = RecordedErrorPosition();
  const int result =
      OpenEditorWindow(position.source.c_str(), kEditorOpenPlaced, kEditorKindScript, position.line);
  if (result == kEditorCancelled) throw CEndIntExecException(kEndExecSkipStatement);
  if (result == kEditorNotOpened) {
    ShowErrorMessage(GetErrorWord(), GetErrorText().c_str(), nullptr);
    throw CEndPromptException(0);
  }
  // The run ends; the fixed source is compiled now and loaded by the next
  // run, the old copy going once its frames are gone.
  std::string programName = ProgramNameOfFile(position.source);
  for (LoadedProgram *program : LoadedPrograms())
    if (SameProgramFile(program->FileName(), position.source.c_str())) programName = NameText(program->Name());
  UnloadProgramFile(position.source.c_str());
  CFileName objectName(position.source.c_str());
  MakeCompiledFileName(objectName);
  CompileProgramFileTo(position.source, objectName.Text(), programName, 0, nullptr, false);
  throw CEndPromptException(0);
}

void OpenSourceInEditor(int flags, const char *fileName, int32_t position) {
  if (!GetRuntimeSettings().allowEditing) RaiseStatementError(197);
  int type = GetScriptFileType();
  int kind = kEditorKindScript;
  if (flags & kEditorFlagText) {
    type = kProgramFilesTextFileType;
    kind = kEditorKindText;
  } else if (flags & kEditorFlagSql) {
    type = kSqlFileType;
    kind = kEditorKindQuery;
  }
  CFileName chosen(fileName ? fileName : "");
  if (FindFileExtensionOrNull(chosen) || !FileExists(chosen)) {
    CFileName resolved;
    if (!ResolveFileNameWithDialog(resolved, type, chosen, (flags & kEditorFlagNewFile) ? kEditResolveNewFlags : kEditResolveFlags,
                                   kIdChooseFileTitle))
      return;
    chosen = resolved;
    const int chosenType = GetFileTypeFromExtension(FindFileExtensionOrNull(chosen));
    if (chosenType == 2 || chosenType == kSqlFileType)
      kind = kEditorKindQuery;
    else if (chosenType == GetScriptFileType() || (chosenType != kNoFileType && IsSourceFileName(chosen)))
      kind = kEditorKindScript;
    else
      kind = kEditorKindText;
  }
  const char *editor = GetRuntimeSettings().editorCommand;
  if (*editor) {
    // The external editor gets the file as an argument of its own; the
    // command is not handed to a shell.
    std::vector<std::string> arguments = SplitCommandLine(AnsiToUtf8(editor));
    ResolvedPath path;
    arguments.push_back(ResolvePath(chosen, path) ? path.linuxPath : AnsiToUtf8(chosen.Text()));
    PROCESS_INFORMATION process{};
    if (!StartProcess(arguments, nullptr, &process)) RaiseStatementError(7, arguments.front().c_str());
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    UnloadProgramFile(chosen);
    return;
  }
  // Without a code editor no window opens: the caller must not take that
  // for an opened file.
  if (OpenEditorWindow(chosen, kEditorOpenPlaced, kind, position) == kEditorNotOpened) RaiseStatementError(197);
}

// ---- Command texts ----

int CompileCommandText(const char *text, CCodeEmitter &emitter) {
  RuntimeModeScope mode;
  mode.flags()[0] |= kCompileSilent;
  mode.flags()[1] |= kCompileCompiling;
  SetErrorWord(0);
  try {
    CompileMemoryCode(text ? text : "", emitter, OP_RETURN_TO_HOST, false);
  } catch (const CRuntimeException &e) {
    const int number = e.GetNumber() == 54 ? 63 : e.GetNumber();
    SetErrorWord(static_cast<uint16_t>(number));
    SetErrorText(e.GetText().c_str());
  } catch (const CEndParsingException &e) {
    if (e.m_code != 4) throw;  // 4: the name table could not grow, 217 is pending
  }
  return GetErrorWord();
}
