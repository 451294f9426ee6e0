// The compile sequence: the compile context around the preprocessor, the
// source stream over its output, the object-file writer and the parser.
#include "script/compiler/run_hooks.h"
#include "script/compiler/compile_driver.h"

#include "foundation/runtime_mode.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/ansi_text.h"
#include "script/compiler/compile_error.h"
#include "script/compiler/compile_program.h"
#include "script/compiler/compile_status.h"
#include "foundation/error_mappings.h"
#include "script/compiler/object_file_writer.h"
#include "script/compiler/preprocessor.h"
#include "foundation/runtime_error.h"

namespace {

constexpr size_t kMaxProgramName = 66;

// The compile's place for the error reporting, cleared on every way out.
class CCompilePositionScope {
 public:
  // The constructor gets the source file the user named, not the preprocessor's temporary output,
  // so CurrentCompilePosition reports a place the user can open.
  CCompilePositionScope(const std::string &source, const std::string &procedure) {
    SetCompileSourceName(source);
    SetCompileProcedureName(procedure);
  }
  // The names become empty instead of going back to earlier values, so an inner scope would leave
  // an outer one without a position.
  ~CCompilePositionScope() {
    SetCompileSourceName("");
    SetCompileProcedureName("");
  }
  CCompilePositionScope(const CCompilePositionScope &) = delete;
  CCompilePositionScope &operator=(const CCompilePositionScope &) = delete;
};

}  // namespace

std::string WithoutProgramExtension(std::string name) {
  const size_t dot = name.find_last_of('.');
  // A dot counts only in the last path component: in "lib.js\main" a separator follows the dot, so
  // the name stays whole.
  if (dot != std::string::npos && name.find_first_of("\\/:", dot) == std::string::npos) {
    const std::string extension = AnsiUpper(name.substr(dot));
    if (extension == ".JS" || extension == ".JO") name.resize(dot);
  }
  return name;
}

std::string ProgramNameOfFile(const std::string &fileName) {
  // Without a separator find_last_of gives npos, and adding 1 wraps to 0, which takes the whole
  // name. "C:\app\Main.js" becomes "Main". The extension goes before the length limit is applied,
  // so it uses up none of the 66 characters.
  std::string name = WithoutProgramExtension(fileName.substr(fileName.find_last_of("\\/:") + 1));
  if (name.size() > kMaxProgramName) name.resize(kMaxProgramName);
  return name;
}

bool CompileProgramFileTo(const std::string &sourceName, const std::string &objectName,
                          const std::string &programName, int mode, const std::vector<std::string> *definitions,
                          bool confirmOverwrite) {
  const bool collect = mode & kCompileStatusMode;
  RuntimeModeScope context;
  context.flags()[0] |= kCompileFileFlag;
  // RaiseCompileError throws CRuntimeException while the silent flag is set, so it must be off for
  // errors to be logged or raised as run-time errors.
  context.flags()[0] &= static_cast<uint8_t>(~kCompileSilent);
  context.flags()[1] |= kCompileCompiling;
  // With this flag RaiseCompileError logs an error and the parse goes on with the next item.
  // Clearing it in the other mode matters: a flag left on would have errors logged while the check
  // after the compile, which needs collect, passes over them.
  if (collect)
    context.flags()[1] |= kCompileShowProgress;
  else
    context.flags()[1] &= static_cast<uint8_t>(~kCompileShowProgress);
  CCompilePositionScope position(sourceName, programName);

  EmptyCompileHook(sourceName.c_str());
  CPreProcessor preprocessor;
  const char *preprocessed = preprocessor.PreprocessFile(sourceName.c_str(), definitions);
  std::unique_ptr<ITextFileStream> stream = NewSourceTextFileStream();
  CFileException error;
  if (!stream->Open(preprocessed, CFile::modeRead | CFile::shareDenyWrite, &error)) {
    RaiseErrorText(FileErrorToRuntimeError(error.m_cause, 0), preprocessed);
    // RaiseErrorText can return after a resumed error, so this throw keeps the compile from
    // reading a stream that never opened.
    throw CEndIntExecException(kEndExecSkipStatement);
  }
  CObjectFileWriter writer;
  // The object file has to be begun before the parse, because blocks are written to it as they
  // fill.
  writer.BeginObjectFile(objectName.c_str(), confirmOverwrite);
  int coverageRecords = 0;
  const std::vector<PublicEntry> publics =
      CompileProgramSource(*stream, programName, &writer, preprocessor.MaxNameLength(), &coverageRecords);
  stream->Close();
  // Warnings are counted apart, so a file with three warnings and no errors is still finished.
  // BeginCompileStatusFile zeroes the count and has to run before each file's compile, or an
  // earlier file's errors would fail this one.
  if (collect && CompileFileErrors() > 0) {
    // The writer goes unfinished: no object file is left behind, not even
    // the one this compile was to replace.
    ReportCompileStatus(kStatusFileFailed);
    return false;
  }
  writer.FinishObjectFile(publics, 0, static_cast<int16_t>(coverageRecords));
  if (collect) ReportCompileStatus(kStatusFunction);
  return true;
}
