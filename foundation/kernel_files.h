// Files the kernel makes on demand under /proc. They report a size of 0, so
// they are read until the end rather than by their size, in one pass of
// read(2) calls without a stream's buffering.
#pragma once

#include <string>

// The whole text of the file; "" when it cannot be opened.
std::string ReadKernelFile(const char *path);
