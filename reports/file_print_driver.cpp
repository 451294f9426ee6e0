// The file driver's file and its opening into a device reference.
#include "reports/file_print_driver.h"

#include "platform/mfc/file_exception.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"

namespace {

constexpr UINT kOpenFlags = CFile::modeWrite | CFile::modeCreate | CFile::shareDenyWrite;

// Runs a step on the open file; its failure raises the run-time error it maps
// to, with the file's name.
template <typename Step>
void RaiseWriteFailure(const char *name, Step step) {
  try {
    step();
  } catch (CFileException &failure) {
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, CFile::modeWrite), name);
  }
}

}  // namespace

CFilePrintDriver::CFilePrintDriver(const char *fileName, bool append)
    : m_name(fileName), m_file(fileName, kOpenFlags | (append ? CFile::modeNoTruncate : 0)) {
  if (append) m_file.SeekToEnd();
}

void CFilePrintDriver::Write(const char *bytes, size_t count) {
  RaiseWriteFailure(m_name, [&] { m_file.Write(bytes, static_cast<UINT>(count)); });
}

void CFilePrintDriver::WriteText(const std::string &text) { Write(text.data(), text.size()); }

void CFilePrintDriver::EndLine() { Write("\r\n", 2); }

void CFilePrintDriver::Flush() {
  RaiseWriteFailure(m_name, [this] { m_file.Flush(); });
}

// Every byte is written as it comes, so there is no final output to add.
void CFilePrintDriver::Close(bool) {
  RaiseWriteFailure(m_name, [this] { m_file.Close(); });
}

void OpenFileDevice(CPrintDriver *&reference, const char *fileName, bool append) {
  try {
    reference = new CFilePrintDriver(fileName, append);
  } catch (CFileException &failure) {
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, kOpenFlags), fileName);
  }
}
