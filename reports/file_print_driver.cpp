// The file driver's file and the device references' open and delete.
#include "reports/file_print_driver.h"

#include "platform/mfc/file_exception.h"
#include "script/compiler/error_mappings.h"
#include "script/compiler/runtime_error.h"

namespace {

constexpr UINT kOpenFlags = CFile::modeWrite | CFile::modeCreate | CFile::shareDenyWrite;

}  // namespace

CFilePrintDriver::CFilePrintDriver(const char *fileName, bool append)
    : m_name(fileName), m_file(fileName, kOpenFlags | (append ? CFile::modeNoTruncate : 0)) {
  if (append) m_file.SeekToEnd();
}

void OpenFileDevice(CPrintDriver *&reference, const char *fileName, bool append) {
  try {
    reference = new CFilePrintDriver(fileName, append);
  } catch (CFileException &failure) {
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, kOpenFlags), fileName);
  }
}

int DeletePrintDriver(CPrintDriver *&reference) {
  delete reference;
  reference = nullptr;
  return 1;
}
