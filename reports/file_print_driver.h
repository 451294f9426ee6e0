// The file driver: a print driver whose output goes to a disk file, opened as
// a new file or for appending. The run time opens one for its script output
// and log file; the text the output routing writes through it, and its pages,
// come with the print drivers' output.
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

 private:
  CString m_name;
  CFile m_file;
};

// Creates a file driver for the file and stores it in the reference, which
// must be empty (its driver deleted first); a file that cannot be opened
// raises the run-time error its failure maps to, with the name.
void OpenFileDevice(CPrintDriver *&reference, const char *fileName, bool append);
// Deletes the driver the reference holds (if any) and clears the reference;
// returns 1.
int DeletePrintDriver(CPrintDriver *&reference);
