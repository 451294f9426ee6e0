// The compile status: its counts and their codes, the collected messages
// with the log file, the console display, and the question that cancels a
// compile.
#include "script/compiler/compile_status.h"

#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "script/compiler/compile_error.h"
#include "foundation/error_presenter.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"

#include <cctype>
#include <utility>

namespace {

// Resource texts: the file summaries (by whether there was exactly one error
// and exactly one warning), the headings of a logged error and warning, and
// the question that cancels a compile.
constexpr UINT kIdSummaryTexts = 20610;
constexpr UINT kIdErrorHeading = 20614;
constexpr UINT kIdWarningHeading = 20615;
constexpr UINT kIdCancelCaption = 20577;
constexpr UINT kIdCancelQuestion = 20578;
// The line count is shown again every this many lines.
constexpr int32_t kLineRefreshInterval = 15;
// Lines of the log end with CR LF.
constexpr const char *kLogLineEnd = "\r\n";

// Without a display: the messages go to standard error, a line each with
// the file's name in front and the source line indented below it; a file's
// summary follows when the file had any.
class ConsoleCompileStatus : public ICompileStatusDisplay {
 public:
  void Update(const CompileCounts &, bool) override {}
  void Message(const std::string &file, const std::string &lineText, const std::string &text) override {
    WriteToErrorLog(file + ": " + text);
    if (!lineText.empty()) WriteToErrorLog("  " + lineText);
    m_fileHadMessages = true;
  }
  void FileSummary(const std::string &file, const std::string &summary) override {
    if (m_fileHadMessages) WriteToErrorLog(file + ": " + summary);
    m_fileHadMessages = false;
  }
  void Close(const CompileCounts &, bool) override { m_fileHadMessages = false; }

 private:
  bool m_fileHadMessages = false;
};

ConsoleCompileStatus consoleDisplay;
ICompileStatusDisplay *installedDisplay = nullptr;

struct StatusState {
  bool open = false;
  CompileCounts counts;
  std::unique_ptr<ITextFileStream> log;
  std::string file;  // the file being compiled, as the command named it
  int32_t errors = 0;
  int32_t warnings = 0;
};

StatusState &State() {
  static StatusState state;
  return state;
}

// Takes the current file's counts out of the totals.
void RemoveFileFromTotals(CompileCounts &c) {
  c.totalLines -= c.fileLines;
  c.totalStatements -= c.fileStatements;
  c.totalFunctions -= c.fileFunctions;
}

void WriteLog(const std::string &text) {
  StatusState &s = State();
  if (s.log) s.log->WriteString(text.c_str());
}

}  // namespace

ICompileStatusDisplay &CompileStatusDisplay() { return installedDisplay ? *installedDisplay : consoleDisplay; }

ICompileStatusDisplay &ConsoleCompileStatusDisplay() { return consoleDisplay; }

ICompileStatusDisplay *SetCompileStatusDisplay(ICompileStatusDisplay *display) {
  return std::exchange(installedDisplay, display);
}

void OpenCompileStatus(std::unique_ptr<ITextFileStream> log) {
  StatusState &s = State();
  s = StatusState{};
  s.open = true;
  s.log = std::move(log);
  CompileStatusDisplay().Update(s.counts, true);
}

bool IsCompileStatusOpen() { return State().open; }

HWND CompileStatusWindow() { return IsCompileStatusOpen() ? CompileStatusDisplay().Window() : nullptr; }

void ReportCompileStatus(int code, int32_t value, const char *text) {
  StatusState &s = State();
  if (!s.open) return;
  CompileCounts &c = s.counts;
  bool redraw = code != kStatusFileCompiled && code != kStatusFileFailed;
  switch (code) {
    case kStatusLine:
      c.totalLines += value - c.fileLines;
      c.fileLines = value;
      redraw = value % kLineRefreshInterval == 0;
      break;
    case kStatusFunction:
      ++c.fileFunctions;
      ++c.totalFunctions;
      break;
    case kStatusFileCompiled:
      ++c.filesCompiled;
      break;
    case kStatusObjectFile:
      ++c.filesWithErrors;
      RemoveFileFromTotals(c);
      break;
    case kStatusFileName: {
      c.fileName = text ? text : "";
      for (char &ch : c.fileName) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      break;
    }
    case kStatusStatement:
      ++c.fileStatements;
      ++c.totalStatements;
      break;
    case kStatusRefresh:
      break;
    case kStatusErrorEdited:
      --c.filesWithErrors;
      break;
    case kStatusFileFailed:
      // The code 4 that follows every file counts it back; the file ends up
      // counted with the errors only.
      ++c.filesWithErrors;
      --c.filesCompiled;
      RemoveFileFromTotals(c);
      break;
    default:
      return;
  }
  CompileStatusDisplay().Update(c, redraw);
}

void BeginCompileStatusFile(const std::string &name) {
  StatusState &s = State();
  s.file = name;
  s.errors = s.warnings = 0;
  s.counts.fileLines = s.counts.fileStatements = s.counts.fileFunctions = 0;
  WriteLog(name + kLogLineEnd);
}

void LogCompileMessage(int number, const char *text) {
  StatusState &s = State();
  const bool warning = GetErrorClass(number) == kErrorClassWarning;
  if (warning)
    ++s.warnings;
  else
    ++s.errors;
  const int32_t line = CurrentCompileLine();
  const std::string heading = FormatResourceText(warning ? kIdWarningHeading : kIdErrorHeading, line);
  const std::string message = heading + FormatErrorText(number, text);
  const std::string &lineText = CompileLineText();
  WriteLog(lineText + kLogLineEnd + message + kLogLineEnd + kLogLineEnd);
  if (s.open) CompileStatusDisplay().Message(s.file, lineText, message);
}

int32_t CompileFileErrors() { return State().errors; }

void EndCompileStatusFile() {
  StatusState &s = State();
  const UINT id = kIdSummaryTexts + (s.errors == 1 ? 1 : 0) + (s.warnings == 1 ? 2 : 0);
  const std::string summary = FormatResourceText(id, s.errors, s.warnings);
  WriteLog(summary + kLogLineEnd + kLogLineEnd);
  if (s.open) CompileStatusDisplay().FileSummary(s.file, summary);
}

void CloseCompileStatus(bool showSummary) {
  StatusState &s = State();
  if (!s.open) return;
  if (s.log) s.log->Close();
  const CompileCounts counts = s.counts;
  s = StatusState{};
  CompileStatusDisplay().Close(counts, showSummary);
}

bool AskCancelCompile() {
  if (IsCompileStatusOpen()) return true;
  return AskYesNoCancel(LoadResourceText(kIdCancelCaption, 80), LoadResourceText(kIdCancelQuestion, 255), nullptr,
                        false, nullptr) == 2;
}
