// Helpers for the kernel's tests and tools: a command-string builder that
// checks every record against the opcode table, and a kernel instance with
// one view that loads and writes texts held in strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_opcodes.h"

namespace edit_kernel {

class Commands {
 public:
  // Starts a record; operands follow through the typed appenders.
  Commands &Op(uint8_t opcode);
  Commands &U8(uint8_t value) { return Raw(&value, 1); }
  Commands &I16(int16_t value) { return Raw(&value, 2); }
  Commands &I32(int32_t value) { return Raw(&value, 4); }
  Commands &Ptr(const void *value) { return Raw(&value, sizeof value); }
  Commands &Text(const std::string &text);  // opcode 46's string, NUL included
  Commands &End() { return Op(kOpEndCommand); }
  Commands &Ret() { return Op(kOpReturn); }
  Commands &Type(char c) { return Op(kOpTypeChar).U8(static_cast<uint8_t>(c)); }
  Commands &Typed(const std::string &text);  // one TypeChar per character
  Commands &Group() { return Op(kOpBeginUndoGroup); }
  Commands &GoTo(int column, int line) { return Op(kOpGoToPosition).I16(static_cast<int16_t>(column)).I32(line); }
  // The bytes, checked: every record has its table size.
  uint8_t *Data();

 private:
  Commands &Raw(const void *bytes, size_t count);
  std::vector<uint8_t> bytes_;
  std::vector<size_t> starts_;
};

class TestKernel {
 public:
  explicit TestKernel(int16_t lineBufferHint = 0, int32_t rows = 25, int16_t columns = 80);
  ~TestKernel();
  TestKernel(const TestKernel &) = delete;
  TestKernel &operator=(const TestKernel &) = delete;

  EditKernel &K() { return KernelOf(view); }
  uint16_t Run(Commands &commands) { return api->ExecuteKernelCommands(commands.Data(), &view); }
  // Loads through opcode 4 with a reader handing out chunkSize bytes at a time.
  uint16_t Load(const std::string &text, int16_t chunkSize = 8192);
  // The text through WriteText (opcode 5).
  std::string Text(bool keepLineEnds = true);
  std::string BlockText(bool keepLineEnds = true);
  // Lines joined with '\n', as a simple model sees them.
  std::string Lines();
  TextPos Cursor() const { return view.cursor; }

  IDEEditAPI *api;
  KernelView view;
};

// Writers and readers over strings, for opcodes 4-7.
struct StringSource {
  std::string text;
  size_t at = 0;
  int16_t chunk = 8192;
  bool failAtOnce = false;
};
int16_t ReadFromString(int16_t max, char *buffer, void *user);
int16_t AppendToString(int16_t count, const char *buffer, void *user);

}  // namespace edit_kernel
