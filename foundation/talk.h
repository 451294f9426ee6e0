// Talk messages: the progress counts and notes that long commands show on
// the status line (and, for the final count, on the output devices) while
// the talk setting is on.
#pragma once

#include <string>

// The count put into `format` ("%d" style) as the status prompt, when n is 1
// or a multiple of the talk interval.
void ShowProgressCount(int n, const char *format);
// The final count: the status prompt whatever the interval, and the same
// text on the output devices other than the console.
void ShowFinalProgressCount(int n, const char *format);
// Ends the counter line on the output devices.
void EndProgressLine();
// A note on the status line.
void ShowTalkMessage(const std::string &text, bool repaint);
