// Helpers for the kernel's tests and tools: command strings and a kernel
// instance over strings.
#include "ide/editor/kernel/testing/kernel_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace edit_kernel {

Commands &Commands::Op(uint8_t opcode) {
  // Data measures a record from its start to the next one, so each start must be noted before the
  // opcode and its zero byte go in.
  starts_.push_back(bytes_.size());
  bytes_.push_back(opcode);
  bytes_.push_back(0);
  return *this;
}

Commands &Commands::Raw(const void *bytes, size_t count) {
  auto *p = static_cast<const uint8_t *>(bytes);
  bytes_.insert(bytes_.end(), p, p + count);
  return *this;
}

Commands &Commands::Text(const std::string &text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
  return *this;
}

Commands &Commands::Typed(const std::string &text) {
  for (char c : text) Type(c);
  return *this;
}

// Checks lengths before handing out the bytes: GoTo, for one, appends 2 + 2 + 4 = 8. Opcodes
// beyond the table and inline inserts are skipped, having no fixed size to compare. The pointer is
// into the builder's own vector, so appending more may invalidate it.
uint8_t *Commands::Data() {
  for (size_t i = 0; i < starts_.size(); ++i) {
    size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
    uint8_t opcode = bytes_[starts_[i]];
    if (opcode > kLastOpcode || opcode == kOpInsertInline) continue;
    if (end - starts_[i] != kOpcodeInfo[opcode].size)
      throw std::logic_error(std::string("command record of the wrong size: ") + kOpcodeInfo[opcode].name);
  }
  return bytes_.data();
}

int16_t ReadFromString(int16_t max, char *buffer, void *user) {
  auto *source = static_cast<StringSource *>(user);
  if (source->failAtOnce) return -1;
  // The smallest of the three limits wins, and 0 signals the end: a 10-byte text with chunk 4
  // arrives as 4, 4, 2, 0.
  size_t take = std::min<size_t>({static_cast<size_t>(max), static_cast<size_t>(source->chunk),
                                  source->text.size() - source->at});
  std::memcpy(buffer, source->text.data() + source->at, take);
  source->at += take;
  return static_cast<int16_t>(take);
}

int16_t AppendToString(int16_t count, const char *buffer, void *user) {
  static_cast<std::string *>(user)->append(buffer, static_cast<size_t>(count));
  return count;
}

TestKernel::TestKernel(int16_t lineBufferHint, int32_t rows, int16_t columns)
    : api(GetStandardEditKernelApi()), view(rows, columns) {
  if (!api->CreateKernelInstance(lineBufferHint, &view, api)) throw std::runtime_error("no kernel instance");
}

TestKernel::~TestKernel() {
  // The instance goes first, because the call that destroys it is reached through the api table
  // released next.
  api->DestroyKernelInstance(view.status);
  api->free(api);
}

uint16_t TestKernel::Load(const std::string &text, int16_t chunkSize) {
  // The command string carries only the address of this local, so it has to live until Run
  // returns.
  StringSource source{text, 0, chunkSize};
  Commands load;
  load.Op(kOpLoadText).Ptr(reinterpret_cast<const void *>(&ReadFromString)).Ptr(&source).End();
  return Run(load);
}

std::string TestKernel::Text(bool keepLineEnds) {
  std::string out;
  Commands write;
  // The writer appends straight into out during Run, which is why out is complete when Run comes
  // back.
  write.Op(kOpWriteText).Ptr(reinterpret_cast<const void *>(&AppendToString)).Ptr(&out).U8(keepLineEnds).Ret();
  Run(write);
  return out;
}

std::string TestKernel::BlockText(bool keepLineEnds) {
  std::string out;
  Commands write;
  write.Op(kOpWriteBlock).Ptr(reinterpret_cast<const void *>(&AppendToString)).Ptr(&out).U8(keepLineEnds).Ret();
  Run(write);
  return out;
}

std::string TestKernel::Lines() {
  std::string out;
  // Reads the document directly rather than through a command, so tests can compare it with Text.
  // Lines count from 1, and the separator goes only between them.
  for (int32_t line = 1; line <= K().doc.LineCount(); ++line) {
    if (line > 1) out += '\n';
    out += K().doc.Line(line)->text;
  }
  return out;
}

}  // namespace edit_kernel
