// The compile status of a COMPILE command: the running counts of lines,
// statements and functions of the current file and of the whole command, the
// files compiled and the files with errors, the compile errors and warnings
// the status collects instead of stopping at them, and the log file they are
// also written to when the command asked for one. The counts are shown by a
// status display: the status window (template 1032 of the resource library)
// in a run with a display, else a console display that writes the collected
// messages to standard error.
#pragma once

#include "foundation/text_file_stream.h"
#include "platform/win32/user/user_types.h"

#include <cstdint>
#include <memory>
#include <string>

// The codes of ReportCompileStatus.
constexpr int kStatusLine = 1;           // value: the line read (lines of the file := value)
constexpr int kStatusFunction = 2;       // a function (or the program itself) was compiled
constexpr int kStatusFileCompiled = 4;   // a file was compiled
constexpr int kStatusObjectFile = 5;     // the file is an object file already: counted as an error
constexpr int kStatusFileName = 6;       // text: the file being compiled
constexpr int kStatusStatement = 7;      // a statement line was read
constexpr int kStatusRefresh = 8;        // all counts are shown again
constexpr int kStatusErrorEdited = 9;    // the file with errors is compiled again after a fix
constexpr int kStatusFileFailed = 10;    // the file logged errors: it counts as not compiled

// The counters of the status window; its controls 208/209 (lines), 210/211
// (statements), 202/206 (functions), 203 (files compiled), 204 (files with
// errors) and 207 (the file's name, lower-cased).
struct CompileCounts {
  int32_t fileLines = 0;
  int32_t totalLines = 0;
  int32_t fileStatements = 0;
  int32_t totalStatements = 0;
  int32_t fileFunctions = 0;
  int32_t totalFunctions = 0;
  int32_t filesCompiled = 0;
  int32_t filesWithErrors = 0;
  std::string fileName;
};

// What shows the compile status. The status window shows the counts; the
// console display writes the messages (the window hands them on to it).
class ICompileStatusDisplay {
 public:
  virtual ~ICompileStatusDisplay() = default;
  // The counts changed; with `redraw` the display shows them now (the window
  // is redrawn after every code but 4 and 10, and the line count only every
  // 15th line).
  virtual void Update(const CompileCounts &counts, bool redraw) = 0;
  // A compile error or warning that the status collected, worded as the log
  // words it: the source line's text, then the heading with the line number
  // and the error's message.
  virtual void Message(const std::string &file, const std::string &lineText, const std::string &text) = 0;
  // The summary line of a file that was compiled (texts 20610 to 20613).
  virtual void FileSummary(const std::string &file, const std::string &summary) = 0;
  // The display's window while it shows one (the console display has none).
  virtual HWND Window() const { return nullptr; }
  // The command ended; with `summary` the totals are shown before the
  // display goes.
  virtual void Close(const CompileCounts &counts, bool summary) = 0;
};

// The display in force: the one installed, else the console display.
ICompileStatusDisplay &CompileStatusDisplay();
// The console display, which writes the collected messages to standard
// error; a window display hands its messages on to it.
ICompileStatusDisplay &ConsoleCompileStatusDisplay();
// Installs a display until it is replaced; null restores the console one.
// Returns the display installed before (null for the console one).
ICompileStatusDisplay *SetCompileStatusDisplay(ICompileStatusDisplay *display);

// Opens the status of a COMPILE command (its counts zero) with its log,
// which the status then owns (null: no log).
void OpenCompileStatus(std::unique_ptr<ITextFileStream> log);
bool IsCompileStatusOpen();
// The open status's window, else null.
HWND CompileStatusWindow();
// Updates the open status (see the codes above); does nothing while no
// status is open.
void ReportCompileStatus(int code, int32_t value = 0, const char *text = nullptr);

// The file's compile begins: its errors and warnings count from 0 and, with
// a log, the file's heading is written.
void BeginCompileStatusFile(const std::string &name);
// Collects compile error `number` with its argument text at the compiler's
// current line: it is counted against the current file (a warning when the
// error class table makes it one) and written to the display and the log.
void LogCompileMessage(int number, const char *text);
// The errors of the current file.
int32_t CompileFileErrors();
// The file's compile ended: its summary line goes to the display and the
// log.
void EndCompileStatusFile();

// Frees the status and closes its log; with `showSummary` the display shows
// the totals first.
void CloseCompileStatus(bool showSummary);

// The user-interrupt handler's question while a compile runs: true when the
// status is open (its window has its own Cancel), otherwise whether the user
// answers Yes to "Cancel Compile" (texts 20577 and 20578).
bool AskCancelCompile();
