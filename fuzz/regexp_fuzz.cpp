// Fuzz target: the editor's regular expressions. An input is a pattern, a
// NUL byte and a text (without one, the pattern is matched against itself);
// the pattern is compiled and run over the first lines of the text. A
// pattern may only end in one of the result codes, never in a read outside
// the program or the text, a loop without end or a recursion that runs out
// of stack.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ide/editor/kernel/reg_exp.h"

namespace {

int FuzzUpper(int c) { return std::toupper(c); }
int FuzzWordChar(int c) { return std::isalnum(c); }
void *FuzzAllocate(void *, uint32_t bytes) { return std::malloc(bytes); }
void FuzzRelease(void *, void *block, uint32_t) { std::free(block); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t split = input.find('\0');
  std::string pattern = input.substr(0, split);
  std::string text = split == std::string::npos ? pattern : input.substr(split + 1);
  // One comparison mode per input, chosen by its length, so that an input
  // that runs the matcher to its bound stays within the fuzzer's time.
  bool caseSensitive = size % 2 == 0;
  edit_kernel::RegExp re(&FuzzUpper, &FuzzWordChar);
  try {
    re.Compile(pattern.c_str(), caseSensitive, {&FuzzAllocate, &FuzzRelease, nullptr});
  } catch (const edit_kernel::RegExpError &error) {
    if (error.code < 1 || error.code > 15) std::abort();
    return 0;
  }
  if (re.ProgramSize() > edit_kernel::kRegExpMaxProgram + 1) std::abort();
  // The first three lines of the text are segments; the first is also
  // tried from its second byte, so "^" meets a segment that is not the line.
  size_t start = 0;
  for (int line = 0; line < 3 && start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    for (size_t from = start; from <= end && from < start + (line == 0 ? 2 : 1); ++from) {
      try {
        if (re.Execute(text.data() + start, text.data() + from, static_cast<int32_t>(end - from))) {
          if (re.groupStart[0] < text.data() + from || re.groupEnd[0] > text.data() + end ||
              re.groupStart[0] > re.groupEnd[0])
            std::abort();
        }
      } catch (const edit_kernel::RegExpError &error) {
        if (error.code != 15) std::abort();
      }
    }
    start = end + 1;
  }
  return 0;
}
