// The print state's orientation text and page length, one pair for the run.
#include "reports/print_state.h"

namespace {
std::string orientationText = "DEFAULT";
int pageLength = 66;
}  // namespace

const std::string &PrintOrientationText() { return orientationText; }
void SetPrintOrientationText(const std::string &text) { orientationText = text; }
int PrintPageLength() { return pageLength; }
void SetPrintPageLength(int lines) { pageLength = lines; }
