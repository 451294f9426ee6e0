// Random command strings of every operation without pointer operands, with
// random operand bytes (the kind of strings velmo-kernel-run takes from a
// script), on a small text: nothing may crash, only the last line may lack a
// line end, and the text written must read back to the same lines.
#include <gtest/gtest.h>

#include <random>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

std::string RecordNames(const std::vector<uint8_t> &bytes) {
  std::string names;
  for (size_t at = 0; at < bytes.size(); at = static_cast<size_t>(NextKernelRecord(&bytes[at]) - bytes.data()))
    names += std::string(kOpcodeInfo[bytes[at]].name) + " ";
  return names;
}

TEST(RandomRecords, NeverBreakTheText) {
  std::vector<uint8_t> usable;
  for (int opcode = 0; opcode <= kLastOpcode; ++opcode)
    if (kOpcodeInfo[opcode].pointers == 0 && opcode != kOpCall && opcode != kOpIf)
      usable.push_back(static_cast<uint8_t>(opcode));
  std::mt19937 random(20261217);
  for (int session = 0; session < 150; ++session) {
    TestKernel t(0, 12, 40);
    t.Load("first line\r\n\tsecond\twith tabs\r\n    third\n\nlast");
    for (int string = 0; string < 80; ++string) {
      std::vector<uint8_t> bytes;
      int records = 1 + static_cast<int>(random() % 6);
      for (int r = 0; r < records; ++r) {
        uint8_t opcode = usable[random() % usable.size()];
        bytes.push_back(opcode);
        bytes.push_back(0);
        if (opcode == kOpInsertInline) {
          for (int i = static_cast<int>(random() % 4); i > 0; --i)
            bytes.push_back(static_cast<uint8_t>("ab \t\r"[random() % 5]));
          bytes.push_back(0);
          continue;
        }
        for (int i = 2; i < kOpcodeInfo[opcode].size; ++i) {
          // Small operands mostly, so that lines, columns and slots hit the text.
          uint32_t value = random() % 8 == 0 ? static_cast<uint32_t>(random()) : static_cast<uint32_t>(random() % 12);
          // A typed Ctrl-Z at the very end would read back as the end-of-file mark.
          if (opcode == kOpTypeChar && static_cast<uint8_t>(value) == kCtrlZ) value = 'z';
          bytes.push_back(static_cast<uint8_t>(value));
        }
      }
      bytes.push_back(kOpEndCommand);
      bytes.push_back(0);
      t.api->ExecuteKernelCommands(bytes.data(), &t.view);
      ASSERT_GE(t.Cursor().line, 1) << "after " << RecordNames(bytes) << "(session " << session << ")";
      ASSERT_GE(t.Cursor().column, 1) << "after " << RecordNames(bytes) << "(session " << session << ")";
      for (int32_t line = 1; line <= t.K().doc.LineCount(); ++line) {
        ASSERT_TRUE(line == t.K().doc.LineCount() || t.K().doc.Line(line)->endKind != kEndNone)
            << "line " << line << " lost its line end after " << RecordNames(bytes) << "(session " << session << ")";
        ASSERT_LE(t.K().doc.Line(line)->text.size(), static_cast<size_t>(t.K().maxLineLength))
            << "line " << line << " grew too long after " << RecordNames(bytes) << "(session " << session << ")";
      }
    }
    t.K().lockCount = 0;
    std::string written = t.Text();
    std::string lines = t.Lines();
    TestKernel again;
    again.Load(written);
    EXPECT_EQ(again.Text(), written) << "session " << session;
    // An empty last line without line end writes no bytes: it reads back absent.
    bool emptyLast = t.K().doc.Line(t.K().doc.LineCount())->text.empty() && t.K().doc.LineCount() > 1;
    EXPECT_EQ(emptyLast ? again.Lines() + "\n" : again.Lines(), lines) << "session " << session;
  }
}

}  // namespace
}  // namespace edit_kernel
