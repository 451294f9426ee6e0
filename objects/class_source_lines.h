// Reading class sources without compiling them: a declaration line is read
// as words, and a line is recognised as the head of a class (its name, its
// base and whether it is a custom component) or of a function. The procedure
// service scans whole files with these; the designer's procedure manager
// splits a class source into its methods with them.
#pragma once

#include "platform/mfc/string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The word buffer everywhere: 32 characters and a NUL, with one to spare.
constexpr size_t kSourceWordSize = 34;

// The next word of a line into `buffer` (at most size - 2 characters and a
// NUL): blanks and "(" before it are skipped; it ends at the line's end (NUL
// or line feed), a blank or "(". Characters past the limit are the next
// word. `cursor` moves past the word; returns the word's length.
int NextSourceWord(const char *&cursor, char *buffer, size_t size);

// Whether the line declares a class ("class", its name, then any words:
// "extends" and a base, "custom"). The name and the custom flag are stored
// only for a class line. With a filter, the line matches only when it names
// a base and every "extends" names the filter (without regard to case).
bool ParseClassLine(const char *line, CString &name, int32_t &custom, const char *filter);

// Whether the line begins a function; its name goes to `name`.
bool ParseFunctionLine(const char *line, CString &name);

// The file's lines, without their line ends and however long they are; a
// file that cannot be opened or read raises the run-time error of the cause
// with its name.
std::vector<std::string> ReadSourceFileLines(const char *fileName);
