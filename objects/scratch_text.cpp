// The shared scratch text. It only grows, so a text handed out stays valid
// until the next writer.
#include "objects/scratch_text.h"

#include <vector>

namespace {
std::vector<char> &Buffer() {
  static std::vector<char> buffer(1, '\0');
  return buffer;
}
bool inUse = false;
}  // namespace

char *ScratchText(size_t size) {
  std::vector<char> &buffer = Buffer();
  if (buffer.size() < size) buffer.resize(size, '\0');
  inUse = true;
  return buffer.data();
}

void ReleaseScratchText() { inUse = false; }

bool IsScratchTextInUse() { return inUse; }
