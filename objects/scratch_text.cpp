// The shared scratch text. It only grows, so a text handed out stays valid
// until the next writer.
#include "objects/scratch_text.h"

#include <vector>

char *ScratchText(size_t size) {
  static std::vector<char> buffer(1, '\0');
  if (buffer.size() < size) buffer.resize(size, '\0');
  return buffer.data();
}
