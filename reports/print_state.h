// The page settings of the print state that the application's printer
// object mirrors: the orientation text and the lines per page. The printer
// text of the print state is the printer name the printer device opens on
// (DefaultPrinterName, print_driver.h).
#pragma once

#include <string>

// "DEFAULT", "PORTRAIT" or "LANDSCAPE"; "DEFAULT" at start.
const std::string &PrintOrientationText();
void SetPrintOrientationText(const std::string &text);
// Lines per page; 66 at start.
int PrintPageLength();
void SetPrintPageLength(int lines);
