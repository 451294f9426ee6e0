// The program-wide print state: the output column, the line on the current
// page, the page length and number, and the two texts the printer object
// mirrors into it (the orientation text the windows' print command reads,
// and the printer text the printer device opens on).
#pragma once

#include <cstdint>
#include <string>

struct PrintState {
  int32_t column = 0;
  int32_t line = 0;
  int32_t pageLength = 66;
  int32_t pageNumber = 1;
  std::string orientationText = "PORTRAIT";
  // The printer's driver name and printer name joined by a comma; the
  // printer device is made on demand only while it is not empty.
  std::string printerText;
};

PrintState &ThePrintState();

// "DEFAULT", "PORTRAIT" or "LANDSCAPE"; "PORTRAIT" at start, before the
// application's printer sets an orientation.
const std::string &PrintOrientationText();
void SetPrintOrientationText(const std::string &text);
// Lines per page; 66 at start.
int PrintPageLength();
void SetPrintPageLength(int lines);
// The printer text.
const std::string &DefaultPrinterName();
void SetDefaultPrinterName(const std::string &name);
