// Opening and closing the output devices of the xBase commands.
#include "script/vm/output_devices.h"

#include <algorithm>
#include <vector>

#include "foundation/current_directory.h"
#include "foundation/file_name_resolution.h"
#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "foundation/runtime_error.h"
#include "script/vm/device_names.h"
#include "script/vm/memo_line_readers.h"
#include "script/vm/print_devices.h"
#include "script/vm/value_stack.h"

namespace {
constexpr int kOutputDevicesTextFileType = 38;
// The file dialog of a listing file: for a file to be written, asking
// before one is replaced.
constexpr DWORD kListingFileDialog = 96;
constexpr UINT kIdListingFileTitle = 20588;
}  // namespace

void OpenScriptOutput(const char *fileName, bool append) {
  PrintDevices().OpenScriptOutput(fileName, append && FileExists(fileName));
}

void CloseScriptOutput() {
  PrintDevices().CloseScriptOutput();
  GetRuntimeSettings().alternateOn = false;
}

void BeginListingOutput(bool toPrinter, bool toFile) {
  if (toPrinter) PrintDevices().ShareListingPrinter();
  if (!toFile) return;
  const std::string name = PopTopText();
  DropTop();
  if (CheckDeviceName(name.c_str())) RaiseErrorText(185, name.c_str());
  CFileName resolved;
  if (!ResolveFileNameWithDialog(resolved, kOutputDevicesTextFileType, name.c_str(), kListingFileDialog, kIdListingFileTitle))
    return;
  PrintDevices().OpenListingFile(resolved);
}

void EndListingOutput(bool finalOutput) { PrintDevices().EndListingOutput(finalOutput); }

void ReopenPrinterDevice() { PrintDevices().ReopenPrinterDevice(); }

void FlushDevicesForDebugger() { PrintDevices().FlushPrinterDevices(); }

namespace {
// Tab stops lie every 8 columns up to this one; beyond it a tab stays put.
constexpr int kLastTabStop = 248;

// Writes a line's text with its tabs expanded from the current column.
void OutputExpandedLine(const std::string &line) {
  std::string expanded;
  int column = PrintDevices().OutputColumn();
  for (char c : line) {
    if (c != '\t') {
      expanded += c;
      ++column;
      continue;
    }
    const int stop = column < kLastTabStop ? (column / 8 + 1) * 8 : column;
    expanded.append(static_cast<size_t>(stop - column), ' ');
    column = stop;
  }
  PrintDevices().OutputText(expanded, 0, 0);
}
}  // namespace

namespace {

void OutputListedValue(const CVar &value, bool last) {
  const std::string text = FormatValueToText(value, false);
  if (text.empty()) return;
  const int start = PrintDevices().OutputColumn();
  size_t at = 0;
  for (;;) {
    const int column = PrintDevices().OutputColumn();
    if (column < start) PrintDevices().OutputText(std::string(static_cast<size_t>(start - column), ' '), 0, 0);
    // A line ends at LF (a CR after it goes with it) or at CR LF; a lone CR
    // is dropped and ends the piece without ending the line.
    const size_t end = text.find_first_of("\r\n", at);
    OutputExpandedLine(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    bool lineEnded = true;
    at = end + 1;
    if (text[end] == '\n') {
      if (at < text.size() && text[at] == '\r') ++at;
    } else if (at < text.size() && text[at] == '\n') {
      ++at;
    } else {
      lineEnded = false;
    }
    if (at >= text.size()) {
      if (lineEnded) PrintDevices().OutputLineBreaks(1);
      break;
    }
    PrintDevices().OutputLineBreaks(1);
  }
  if (!last) PrintDevices().OutputText(" ", 0, 0);
}

void GoToColumn(int column) {
  const int at = PrintDevices().OutputColumn();
  if (at < column) PrintDevices().OutputText(std::string(static_cast<size_t>(column - at), ' '), 0, 0);
}

// A memo whose later lines follow its first, each at the memo's column.
struct MemoColumn {
  int reader;
  int column;
};

// The memo readers are the output command's own: none stays open after it,
// also when printing fails.
class CMemoReaderScope {
 public:
  CMemoReaderScope() : m_readers(InstalledMemoLineReaders()) { Forget(); }
  ~CMemoReaderScope() { Forget(); }
  IMemoLineReaders *Readers() const { return m_readers; }

 private:
  void Forget() {
    if (m_readers) m_readers->ForgetReaders();
  }
  IMemoLineReaders *m_readers;
};

}  // namespace

void OutputValueList(const CVar *values, int count) {
  CMemoReaderScope scope;
  IMemoLineReaders *memos = scope.Readers();
  const int width = std::max(GetRuntimeSettings().memoWidth, 1);
  std::vector<MemoColumn> pending;
  for (int i = 0; i < count; ++i) {
    const bool last = i == count - 1;
    const uint32_t flags = CVar::Flags(values[i]);
    const int reader = memos && (flags & TF_FIELD) && (flags & TF_MEMO) ? memos->OpenReader(values[i]) : -1;
    if (reader < 0) {
      OutputListedValue(values[i], last);
      continue;
    }
    if (memos->Finished(reader)) continue;  // an empty memo prints nothing, as an empty text
    const MemoColumn memo{reader, PrintDevices().OutputColumn()};
    PrintDevices().OutputText(memos->ReadLine(reader), 0, 0);
    if (!memos->Finished(reader)) pending.push_back(memo);
    if (last) continue;
    GoToColumn(memo.column + width);
    PrintDevices().OutputText(" ", 0, 0);
  }
  while (!pending.empty()) {
    PrintDevices().OutputLineBreaks(1);
    for (const MemoColumn &memo : pending) {
      GoToColumn(memo.column);
      PrintDevices().OutputText(memos->ReadLine(memo.reader), 0, 0);
    }
    std::erase_if(pending, [&](const MemoColumn &memo) { return memos->Finished(memo.reader); });
  }
}

void InsertThousandsSeparators(std::string &text) {
  if (text.size() <= 3) return;
  const char separator = GetRuntimeSettings().thousandsSeparator;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && (text.size() - i) % 3 == 0) out += separator;
    out += text[i];
  }
  text = out;
}
