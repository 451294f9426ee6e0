// The routing of the run time's character output: each piece goes to every
// selected device in a fixed order (the printer devices and the listing's
// print file, the alternate file, then the console or, while it is off, the
// discard device), and the print state keeps the column, the line on the
// page and the page number. `held` (runtime_host.h) keeps a piece off the
// console (it reaches the discard device instead) or the alternate file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/runtime_host.h"
#include "reports/print_driver.h"

// Writes the text to every selected device and updates the column (the
// last printer written supplies it, else the console or discard device);
// with both line-end flags the line then ends, with the first alone the
// devices return to the line's start.
void OutputTextWithAttributes(const char *text, uint32_t flags, size_t length, const TextAttributes *attributes,
                              unsigned held = 0);
void OutputText(const std::string &text, uint32_t flags, unsigned held = 0);
// Prints one line's worth of a segment: a printer lays it out itself and
// the devices after it get exactly the text it took; without a printer each
// device lays it out and the console or discard device decides. The bytes
// consumed.
int OutputSegment(SegmentRequest &request, unsigned held = 0);
// Writes the text up to its first line end (LF with a CR after it, or
// CR LF) and consumes it with the line end; a lone CR is consumed without
// being written and ends the piece without a line end. The bytes consumed.
size_t OutputTextToLineEnd(const char *text, uint32_t flags, size_t length, const TextAttributes *attributes,
                           bool &lineEnded);
// Ends the line on every selected device; the line and page counters of the
// print state follow, and unless `flags` holds kOutputNoBreakCheck the
// break check runs.
void OutputLineBreaks(uint32_t flags, unsigned held = 0);
// Every selected device to the column.
void OutputGoToColumn(long double column, uint32_t flags);
// The column the output has reached on its line.
int OutputColumn();
void SetOutputColumn(int column);
// Clears the results pane (the console output window) with the fill
// character, 255 keeping its own; the console has none.
void ClearResultsPane(char fill);
