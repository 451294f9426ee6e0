// The console driver writes on the console (foundation/console_output.h).
#include "reports/console_print_driver.h"

#include <cstdio>

#include "foundation/console_output.h"

void CConsolePrintDriver::WriteText(const std::string &text) { WriteConsoleText(text); }

void CConsolePrintDriver::EndLine() { EndConsoleLine(); }

void CConsolePrintDriver::Flush() { std::fflush(stdout); }
