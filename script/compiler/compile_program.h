// The compiler's two entries: a program's source compiled in block mode into
// code blocks, and a text compiled in memory into one growing code buffer.
// They set up the compile context, the emitter and the token stream, run the
// parser over the whole source and close the code; preprocessing, the object
// file and the compile status belong to their callers.
#pragma once

#include "foundation/text_file_stream.h"
#include "script/compiler/code_emitter.h"
#include "script/compiler/parser.h"

#include <cstdint>
#include <string>
#include <vector>

// Finished blocks kept in memory: the output of a compile that writes no
// object file but is looked at (the disassembler, tests).
class CCompiledBlocks : public ICodeBlockOutput {
 public:
  struct Block {
    std::vector<uint8_t> code;
    std::vector<uint8_t> pool;  // lowest byte first; the pool ends at its end
  };

  void WriteCodeBlock(const CCodeEmitter &emitter) override;
  void ReadBlockCode(int block, uint16_t offset, uint8_t *bytes, size_t count) override;
  void WriteBlockCode(int block, uint16_t offset, const uint8_t *bytes, size_t count) override;

  const std::vector<Block> &Blocks() const { return m_blocks; }
  void AddBlock(Block block) { m_blocks.push_back(std::move(block)); }

 private:
  std::vector<uint8_t> &Code(int block, uint16_t offset, size_t count);
  std::vector<Block> m_blocks;
};

// Compiles a program's source in block mode: declarations are allowed, each
// full block goes to `output` (null: nowhere) and the last block is written
// after the closing OP_RETURN. `baseName` is the program file's base name;
// names are cut to `maxNameLength` (the preprocessor's maxid pragma). With
// the coverage setting on, the code counts the lines it runs and
// `coverageRecords` (when given) receives the number of line records.
// Returns the public-name table.
std::vector<PublicEntry> CompileProgramSource(ITextFileStream &source, const std::string &baseName,
                                              ICodeBlockOutput *output, int maxNameLength = kDefaultMaxNameLength,
                                              int *coverageRecords = nullptr);

// Compiles a text in memory mode into the emitter's buffer, starting in its
// start-up buffer, compiling again in a larger buffer each time the code does
// not fit, and ending the code with OP_RETURN_TO_HOST. The emitter keeps the
// code for the caller to run or copy.
void CompileMemoryText(const std::string &text, CCodeEmitter &emitter);
// The same, ending the code with `closing` (OP_RETURN_TO_HOST, or OP_END
// with the operand 0); with `expressionOnly` the text must be exactly one
// expression (compile error 63 otherwise); with `xbase` "=" compares, as
// in an xBase command's arguments. Returns the parser's expression flags of
// the compiled code.
uint32_t CompileMemoryCode(const std::string &text, CCodeEmitter &emitter, uint16_t closing, bool expressionOnly,
                           bool xbase = false);
