// Interface 193 of a report: printing it after the print dialog, saving it
// as an HTML file after the save dialog, and choosing its printer. The
// workspace's print and save commands and the report output window ask a
// report for it.
#pragma once

#include <cstdint>

class IReportPrint {
 public:
  // The program's print dialog with its page range (1 to 65535); once
  // confirmed, the report renders to its printer (output 1) over the range
  // chosen, or all of it, and its output and pages are as before. True when
  // the dialog was confirmed. A run-time error of the render was reported
  // when raised and ends nothing here.
  virtual int32_t PrintWithDialog() = 0;
  // The save dialog for an HTML file (".htm"); once a name is chosen, the
  // report renders into it (output 5) and its output, run mode and output
  // file name are as before. True when a name was chosen.
  virtual int32_t SaveAsHtmlFile() = 0;
  // The report printer object's print-setup dialog; true.
  virtual int32_t ChoosePrinter() = 0;

 protected:
  ~IReportPrint() = default;
};
