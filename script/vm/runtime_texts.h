// Small texts and figures of the run time that several parts ask for: what
// the environment object tells of the machine (available memory, the
// operating system's version, the product's version) and the name part of
// a variable name.
#pragma once

#include <cstdint>
#include <string>

// With 1 the available physical memory in kilobytes, else physical memory
// and page file together.
int64_t AvailableMemoryKilobytes(int request);
// "Windows NT version 4.00" or "Windows version 4.00", by the platform the
// system believes it runs on.
std::string OperatingSystemText();
// The product's version text; with 1, its build and date too.
std::string VersionText(int request);

// Copies the part of `name` before its first "$" (all of it without one),
// at most 32 characters, and a NUL into `buffer` (33 bytes at least);
// returns the length.
int CopyNameBeforeDollar(const char *name, char *buffer);
