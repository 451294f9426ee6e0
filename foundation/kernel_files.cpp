// Reads a /proc file whole with read(2): start-up asks several of them, and
// a stream's buffering and line parsing cost more than the reads.
#include "foundation/kernel_files.h"

#include <fcntl.h>
#include <unistd.h>

std::string ReadKernelFile(const char *path) {
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[16384];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
  close(fd);
  return text;
}
