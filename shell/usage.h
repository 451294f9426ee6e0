// The answers velmo gives at the Linux command line's edge before the
// application starts: a short usage text for --help and its version for
// --version. Every other argument but --no-display goes to the start-up
// unchanged.
#pragma once

// When `argument` is "--help" or "--version", prints its answer to standard
// output and returns true; otherwise false.
bool AnswerInformationSwitch(const char *argument);
