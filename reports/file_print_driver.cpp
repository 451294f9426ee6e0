/*
 * Sends character output to a file or device while keeping its own line and column counters, since
 * the target reports neither. The formatted output methods first go through BeginOutput, which
 * starts a document on demand and zeroes the counters at its first output, then through Write,
 * which turns file exceptions into run-time errors. Closing ends the document before the handle
 * goes. Marking and repeating work on byte positions in the file and leave the counters alone.
 */
#include "reports/file_print_driver.h"

#include <algorithm>
#include <vector>

#include "foundation/current_directory.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/tab_stops.h"
#include "script/vm/device_names.h"

namespace {

// Read access is needed as well as write: appending inspects the last byte, and repeating marked
// output reads back what was written.
constexpr UINT kFileDriverOpen = CFile::modeReadWrite | CFile::shareExclusive;
constexpr size_t kFileDriverNameLimit = 259;
constexpr size_t kBlankPiece = 256;
constexpr UINT kRepeatPiece = 1024;
constexpr char kEndOfFileMark = 0x1A;
// Run-time errors: the file does not exist; a seek failed.
constexpr int kFileDriverMissingFile = 7;
constexpr int kFileDriverSeekFailed = 6;

}  // namespace

CFilePrintDriver::~CFilePrintDriver() {
  try {
    Close(false);
  } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor cannot report; DeletePrintDriver closes first
  }
}

void CFilePrintDriver::RaiseFileError(int cause, uint32_t mode) const {
  RaiseErrorText(FileErrorToRuntimeError(cause, mode), m_name.c_str());
}

int CFilePrintDriver::Open() {
  Close(false);
  CFileException failure;
  if (!m_file.Open(m_name.c_str(), kFileDriverOpen | CFile::modeCreate, &failure))
    RaiseFileError(failure.m_cause, kFileDriverOpen | CFile::modeCreate);
  m_ready = 1;
  return 1;
}

int CFilePrintDriver::OpenForAppend() {
  Close(false);
  if (!FileExists(m_name.c_str())) RaiseErrorText(kFileDriverMissingFile, m_name.c_str());
  CFileException failure;
  if (!m_file.Open(m_name.c_str(), kFileDriverOpen, &failure)) RaiseFileError(failure.m_cause, kFileDriverOpen);
  try {
    // An end-of-file mark a close left goes: appended text would lie behind
    // it, where readers that stop at the mark never see it.
    const DWORD end = m_file.SeekToEnd();
    char last = 0;
    // The test for an empty file comes first because seeking one byte back from its end would
    // fail. A last byte that is no mark leaves the position at the end again once it has been
    // read, so only the truncating branch seeks.
    if (end > 0 && (m_file.Seek(-1, CFile::end), m_file.Read(&last, 1)) == 1 && last == kEndOfFileMark) {
      m_file.SetLength(end - 1);
      m_file.SeekToEnd();
    }
  } catch (CFileException &) {
    m_file.Abort();
    RaiseErrorText(kFileDriverSeekFailed, m_name.c_str());
  }
  m_ready = 1;
  return 1;
}

int CFilePrintDriver::Close(bool noEofMark) {
  if (!IsOpen()) return 1;
  // Must precede closing the file: EndDocument clears its flag only while the driver is open.
  EndDocument();
  try {
    if (!m_targetIsDevice && !noEofMark) Write(&kEndOfFileMark, 1);
    try {
      m_file.Close();
    } catch (CFileException &failure) {
      RaiseFileError(failure.m_cause, CFile::modeWrite);
    }
  } catch (...) {
    // Abort gives up the handle without throwing, so IsOpen turns false and a later Close returns
    // at once instead of failing again.
    m_file.Abort();
    m_ready = 0;
    throw;
  }
  m_ready = 1;
  return 1;
}

int CFilePrintDriver::StartDocument(const char *) {
  if (m_documentStarted || !IsOpen()) return 0;
  m_line = m_column = 0;
  // Makes the next formatted output zero the counters again, so a line set with SetLine before
  // that output is lost.
  m_atPageStart = true;
  m_documentStarted = true;
  m_ready = 1;
  return 1;
}

int CFilePrintDriver::EndDocument() {
  if (IsOpen()) m_documentStarted = false;
  return 1;
}

int CFilePrintDriver::BeginOutput() {
  if (!m_documentStarted) StartDocument("");
  if (m_atPageStart) {
    m_atPageStart = false;
    m_line = m_column = 0;
  }
  return 1;
}

void CFilePrintDriver::Write(const char *bytes, size_t count) {
  try {
    m_file.Write(bytes, static_cast<UINT>(count));
  } catch (CFileException &failure) {
    RaiseFileError(failure.m_cause, CFile::modeWrite);
  }
}

int CFilePrintDriver::PutChar(char character, uint32_t, const TextAttributes *) {
  if (!IsOpen()) return 0;
  BeginOutput();
  Write(&character, 1);
  m_column += 1;
  return 1;
}

int CFilePrintDriver::PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *) {
  if (!IsOpen()) return 0;
  BeginOutput();
  // Without the flag a tab goes out as one byte and counts as one column.
  if (!(flags & kOutputExpandTabs)) {
    Write(bytes, length);
    m_column += length;
    return 1;
  }
  size_t at = 0;
  while (at < length) {
    // When no tab is left, find returns the end, so the run is the whole remainder and the loop
    // finishes without a column move.
    const size_t run = std::find(bytes + at, bytes + length, '\t') - (bytes + at);
    Write(bytes + at, run);
    m_column += run;
    at += run;
    if (at < length) {
      GoToColumn(NextTabStop(m_column));
      ++at;
    }
  }
  return 1;
}

int CFilePrintDriver::PutSegment(SegmentRequest *request) {
  BeginOutput();
  return PutSegmentOnCharacterDevice(*this, *request);
}

// Raw bytes neither start a document nor move the counters.
int CFilePrintDriver::PutRaw(const char *bytes, size_t length) {
  if (!IsOpen()) return 0;
  Write(bytes, length);
  return 1;
}

int CFilePrintDriver::CarriageReturn() {
  if (!IsOpen()) return 0;
  BeginOutput();
  Write("\r", 1);
  m_column = 0;
  return 1;
}

int CFilePrintDriver::NewLine() {
  if (!IsOpen()) return 0;
  BeginOutput();
  Write("\r\n", 2);
  m_column = 0;
  m_line += 1;
  return 1;
}

int CFilePrintDriver::LineFeed() {
  if (!IsOpen()) return 0;
  BeginOutput();
  Write("\n", 1);
  // The column stays, as a bare line feed only moves down.
  m_line += 1;
  return 1;
}

int CFilePrintDriver::NewPage() {
  if (!IsOpen()) return 0;
  BeginOutput();
  Write("\f", 1);
  m_line = m_column = 0;
  return 1;
}

int CFilePrintDriver::GoToColumn(long double column) {
  if (!IsOpen()) return 0;
  BeginOutput();
  if (column < m_column && !CarriageReturn()) return 0;
  if (column <= m_column) return 1;
  const std::string blanks(kBlankPiece, ' ');
  // Blanks go out in pieces so that a far column needs no equally long string: 600 columns are
  // written as 256, 256 and 88.
  for (auto count = static_cast<size_t>(column - m_column); count > 0;) {
    const size_t piece = std::min(count, kBlankPiece);
    Write(blanks.data(), piece);
    count -= piece;
  }
  m_column = column;
  return 1;
}

int CFilePrintDriver::GoToLine(long double line) {
  if (!IsOpen()) return 0;
  BeginOutput();
  if (line < m_line && GetRuntimeSettings().ejectOnBackwardMove && !NewPage()) return 0;
  while (m_line < line)
    if (!NewLine()) return 0;
  return 1;
}

int CFilePrintDriver::TextAt(long double line, long double column, const char *bytes, size_t length) {
  if (!IsOpen() || !BeginOutput()) return 0;
  // The line comes first because each NewLine resets the column to 0.
  GoToLine(line);
  GoToColumn(column);
  return PutText(bytes, length, 0, nullptr);
}

int CFilePrintDriver::SetDevice(const char *name) {
  const bool documentStarted = m_documentStarted, wasOpen = IsOpen();
  // Closing comes before the name and device flag change, so the old target gets its end-of-file
  // mark by its own kind and errors name the old file.
  Close(false);
  if (!name) return 1;
  m_name.assign(name, std::min(std::char_traits<char>::length(name), kFileDriverNameLimit));
  m_targetIsDevice = CheckDeviceName(m_name.c_str()) != 0;
  if (wasOpen) {
    Open();
    if (documentStarted) StartDocument("");
  }
  return 1;
}

int CFilePrintDriver::MarkOutput() {
  try {
    m_mark = IsOpen() ? m_file.GetPosition() : 0;
  } catch (CFileException &) {
    // A target that cannot tell its position is marked at 0, the start, without an error.
    m_mark = 0;
  }
  return 1;
}

int CFilePrintDriver::RepeatMarkedOutput(int32_t count) {
  if (!IsOpen()) return 0;
  try {
    // The end is taken once, before anything is appended, so the copies are not copied themselves.
    // With the mark at 100 and the end at 2600, each round copies 1024, 1024 and 452 bytes.
    const DWORD end = m_file.GetLength();
    std::vector<char> piece(kRepeatPiece);
    for (int32_t n = 0; n < count; ++n) {
      for (DWORD at = m_mark; at < end;) {
        m_file.Seek(static_cast<LONG>(at), CFile::begin);
        const UINT read = m_file.Read(piece.data(), std::min<UINT>(kRepeatPiece, end - at));
        if (read == 0) break;
        // Reading and writing share one file position, so each piece seeks to its source and then
        // back to the end.
        m_file.SeekToEnd();
        m_file.Write(piece.data(), read);
        at += read;
      }
    }
    m_file.SeekToEnd();
  } catch (CFileException &failure) {
    RaiseFileError(failure.m_cause, CFile::modeReadWrite);
  }
  return 1;
}

int CFilePrintDriver::DropMark() {
  if (!IsOpen()) return 1;
  try {
    // Only the position moves; the file keeps its length and the counters their values.
    m_file.Seek(static_cast<LONG>(m_mark), CFile::begin);
  } catch (CFileException &failure) {
    RaiseFileError(failure.m_cause, CFile::modeReadWrite);
  }
  return 1;
}

int CFilePrintDriver::SetLine(long double line) {
  m_line = line;
  return 1;
}
