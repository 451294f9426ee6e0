// The COMPILE command: the arguments from the value stack, the walk over
// the file list with the compile status open, the reactions to a file that
// failed, and the compile-time fix.
#include "script/compiler/compile_command.h"

#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/text_helpers.h"
#include "foundation/value_text.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_exception.h"
#include "script/compiler/code_editor_link.h"
#include "script/compiler/compile_driver.h"
#include "script/compiler/compile_file_list.h"
#include "script/compiler/compile_status.h"
#include "foundation/error_dialog.h"
#include "foundation/error_mappings.h"
#include "script/compiler/object_file_format.h"
#include "foundation/runtime_error.h"
#include "foundation/interpreter_exceptions.h"

#include <memory>

namespace {

// The log is made new for the command, for it alone.
constexpr UINT kLogOpenFlags = CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive;

// Whether the file begins as an object file does.
bool IsObjectFile(const std::string &name) {
  // A file that can't be opened, or that holds fewer than four bytes, counts as no object file, so
  // the caller goes on to compile it and the failure surfaces there.
  CFile file;
  if (!file.Open(name.c_str(), CFile::modeRead | CFile::shareDenyNone)) return false;
  uint8_t first[4] = {};
  const bool read = file.Read(first, sizeof first) == sizeof first;
  file.Close();
  return read && IsObjectFileSignature(first);
}

// An empty name gives a null stream, which means no log. The caller owns the stream until it is
// moved into the compile status.
std::unique_ptr<ITextFileStream> OpenLog(const std::string &name) {
  if (name.empty()) return nullptr;
  std::unique_ptr<ITextFileStream> log = NewTextFileStream(FALSE);
  CFileException error;
  if (!log->Open(name.c_str(), kLogOpenFlags, &error)) {
    RaiseErrorText(FileErrorToRuntimeError(error.m_cause, kLogOpenFlags), name.c_str());
    // Ends the whole command: CompileFiles calls this before its scope object exists and catches
    // nothing, so no file has been compiled yet.
    throw CEndIntExecException(kEndExecSkipStatement);
  }
  return log;
}

// Compiles one file of the list; false when it is to be compiled again (a
// fix was made in the editor).
bool CompileOneFile(CCompFileInfo &list, const std::string &name, const std::vector<std::string> &definitions) {
  // Marked before the outcome is known; the skip paths below overwrite the mark, while a file that
  // fails with errors keeps it.
  list.MarkCompileFile(name, kCompFileCompiled);
  if (IsObjectFile(name)) {
    // An object file named in the list is reported and taken off it, and true lets the caller move
    // on to the next file.
    list.DropCompileFile(name);
    ReportCompileStatus(kStatusObjectFile);
    return true;
  }
  BeginCompileStatusFile(name);
  ReportCompileStatus(kStatusFileName, 0, GetFileNamePart(name.c_str()));
  RuntimeHost().UnloadProgramFile(name.c_str());
  CFileName objectName(name.c_str());
  MakeCompiledFileName(objectName);
  try {
    // The navigator hears of the object file only when one was written.
    const bool written = CompileProgramFileTo(name, objectName.Text(), ProgramNameOfFile(name), kCompileStatusMode,
                                              &definitions, true);
    if (written) RuntimeHost().NotifyNavigatorOfFile(objectName.Text());
  } catch (const CEndIntExecException &e) {
    switch (e.m_code) {
      case kEndExecSkipStatement:
        list.MarkCompileFile(name, kCompFileSkipped);
        // Leaves without the closing reports below, which are for files that compiled or failed
        // with errors.
        return true;
      case kEndExecNestedCompileError:
        ReportCompileStatus(kStatusFileFailed);
        // A failed file still needs its status entry ended, so it joins the path of a successful
        // one after the switch.
        break;
      case kEndExecFixCompile:
        ReportCompileStatus(kStatusErrorEdited);
        // False makes the caller's loop run the same name again. If no editor opened, a retry
        // would meet the same error, so the file is skipped.
        if (EditCompileError()) return false;
        list.MarkCompileFile(name, kCompFileSkipped);
        return true;
      default:
        // Any other code ends the command; the scope in CompileFiles then closes the status as
        // unfinished.
        throw;
    }
  }
  EndCompileStatusFile();
  ReportCompileStatus(kStatusRefresh);
  ReportCompileStatus(kStatusFileCompiled);
  return true;
}

// Frees the status and stops following on every way out; the summary only
// after a command that ran to its end.
class CCompileCommandScope {
 public:
  // Keeps the address of the list, so the list must outlive this object. CompileFiles declares the
  // list first, hence it is destroyed last.
  explicit CCompileCommandScope(CCompFileInfo &list) { SetFollowingCompileList(&list); }
  ~CCompileCommandScope() {
    SetFollowingCompileList(nullptr);
    CloseCompileStatus(m_finished);
  }
  CCompileCommandScope(const CCompileCommandScope &) = delete;
  CCompileCommandScope &operator=(const CCompileCommandScope &) = delete;
  void Finished() { m_finished = true; }

 private:
  bool m_finished = false;
};

}  // namespace

void CompileFiles(const CompileRequest &request) {
  CCompFileInfo list(request.followReferences);
  std::unique_ptr<ITextFileStream> log = OpenLog(request.logFileName);
  CCompileCommandScope scope(list);
  bool opened = false;
  for (const std::string &argument : request.files) {
    const std::string given = WithSourceExtension(argument);
    std::string name = list.AddCompileArgument(given);
    if (name.empty()) {
      // An empty name without NotFound means the argument adds nothing to compile, which is no
      // error.
      if (!list.NotFound()) continue;
      if (request.files.size() == 1) {
        RaiseErrorText(7, given.c_str());
        throw CEndIntExecException(kEndExecSkipStatement);
      }
      list.MarkCompileFile(given, kCompFileNotFound);
      if (!opened) ShowErrorMessage(7, given.c_str(), nullptr);
      continue;
    }
    if (!opened) {
      // Opened at the first file found, once per command; the log is handed over here and is null
      // afterwards.
      OpenCompileStatus(std::move(log));
      opened = true;
    }
    while (!name.empty()) {
      // The name advances only on true. The list is drained before the next argument is added, and
      // an empty name ends the loop.
      if (CompileOneFile(list, name, request.definitions)) name = list.NextCompileFile();
    }
  }
  scope.Finished();
}

bool EditCompileError() {
  const ErrorPosition &position = RecordedErrorPosition();
  const int result = OpenEditorWindow(position.source.c_str(), kEditorOpenPlaced, kEditorKindScript, position.line);
  if (result == kEditorCancelled) CancelRunningProgram();
  // A cancel also counts as opened, should CancelRunningProgram return.
  if (result != kEditorNotOpened) return true;
  ShowErrorMessage(GetErrorWord(), GetErrorText().c_str(), nullptr);
  return false;
}
