/*
 * Keeps one PrintState, built at the first call and shared by all callers; the accessors work on
 * it directly, so a returned reference shows later changes too.
 */
#include "reports/print_state.h"

PrintState &ThePrintState() {
  static PrintState state;
  return state;
}

const std::string &PrintOrientationText() { return ThePrintState().orientationText; }
void SetPrintOrientationText(const std::string &text) { ThePrintState().orientationText = text; }
int PrintPageLength() { return ThePrintState().pageLength; }
void SetPrintPageLength(int lines) { ThePrintState().pageLength = lines; }
const std::string &DefaultPrinterName() { return ThePrintState().printerText; }
void SetDefaultPrinterName(const std::string &name) { ThePrintState().printerText = name; }
