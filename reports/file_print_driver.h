// The file driver: a print driver whose output goes to a disk file, opened as
// a new file or for appending; lines end with CR LF as the system's text
// files do, and the text is written as it stands (ANSI). The run time opens
// one for its script output and log file and for the TO FILE clause of a
// listing command.
#pragma once

#include "platform/mfc/file.h"
#include "platform/mfc/string.h"
#include "reports/print_driver.h"

class CFilePrintDriver : public CPrintDriver {
 public:
  // Opens the file, creating it when missing: as a new (empty) file, or with
  // append at its end. Throws the CFileException of a failed open.
  CFilePrintDriver(const char *fileName, bool append);
  const char *GetOutputName() const override { return m_name; }
  // A failed write raises the run-time error its failure maps to, with the
  // file's name.
  void WriteText(const std::string &text) override;
  void EndLine() override;
  // A file has no pages.
  void FinishPage() override {}
  void Flush() override;
  void Close(bool finalOutput) override;

 private:
  void Write(const char *bytes, size_t count);

  CString m_name;
  CFile m_file;
};

// Creates a file driver for the file and stores it in the reference, which
// must be empty (its driver deleted first); a file that cannot be opened
// raises the run-time error its failure maps to, with the name.
void OpenFileDevice(CPrintDriver *&reference, const char *fileName, bool append);
