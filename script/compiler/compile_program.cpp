// The compile entries: the compile context around the parser, the buffers in
// each mode and the closing instruction.
#include "script/compiler/compile_program.h"

#include "script/compiler/compile_error.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "foundation/runtime_settings.h"
#include "script/compiler/source_text_stream.h"

#include <cstring>

namespace {
// Puts the compile context in the run-time mode record for the compile and
// restores the previous record and line on every way out.
class CCompileContext {
 public:
  explicit CCompileContext(bool fileCompile) {
    PushRuntimeMode(m_mode);
    // A memory compile leaves the declaration and silent flags alone here, so its caller's
    // settings decide whether an error is thrown as CRuntimeException.
    if (fileCompile) {
      m_mode.flags[0] |= kCompileFileFlag;
      m_mode.flags[0] &= static_cast<uint8_t>(~kCompileSilent);
    }
    m_mode.flags[1] |= kCompileCompiling;
  }
  ~CCompileContext() {
    // The line becomes 0 whatever it was before. LastCompileErrorLine still answers afterwards
    // because RaiseCompileError keeps its own copy of the line.
    SetCurrentCompileLine(0);
    RestoreRuntimeMode(m_mode);
  }
  CCompileContext(const CCompileContext &) = delete;
  CCompileContext &operator=(const CCompileContext &) = delete;

 private:
  RuntimeModeRecord m_mode;
};
}  // namespace

// ---- CCompiledBlocks ----

void CCompiledBlocks::WriteCodeBlock(const CCodeEmitter &emitter) {
  const size_t n = static_cast<size_t>(emitter.BlockNumber());
  // Blocks are stored by number, not by arrival: block 2 written to an empty list makes three
  // entries, the first two empty. Writing a number again replaces its contents.
  if (m_blocks.size() <= n) m_blocks.resize(n + 1);
  Block &block = m_blocks[n];
  block.code.assign(emitter.CodeStart(), emitter.CodeStart() + emitter.CodeSize());
  // Code and pool are copied from two ends of the emitter's buffer, the pool running up to the
  // buffer's end; the gap between them is not kept.
  block.pool.assign(emitter.PoolStart(), emitter.BufferEnd());
}

// The range check that both patch methods share: offset 10 with count 4 needs at least 14 bytes of
// code in the block. Only code can be reached this way, never the pool.
std::vector<uint8_t> &CCompiledBlocks::Code(int block, uint16_t offset, size_t count) {
  // A patch outside the blocks written is a fault of the compiler itself.
  if (block < 0 || static_cast<size_t>(block) >= m_blocks.size() ||
      offset + count > m_blocks[static_cast<size_t>(block)].code.size())
    RaiseError(152);
  return m_blocks[static_cast<size_t>(block)].code;
}

void CCompiledBlocks::ReadBlockCode(int block, uint16_t offset, uint8_t *bytes, size_t count) {
  std::memcpy(bytes, Code(block, offset, count).data() + offset, count);
}

void CCompiledBlocks::WriteBlockCode(int block, uint16_t offset, const uint8_t *bytes, size_t count) {
  std::memcpy(Code(block, offset, count).data() + offset, bytes, count);
}

// ---- Entries ----

std::vector<PublicEntry> CompileProgramSource(ITextFileStream &source, const std::string &baseName,
                                              ICodeBlockOutput *output, int maxNameLength, int *coverageRecords) {
  // Declared first and so destroyed last: the compile flags stay set while the parser, the token
  // stream and the emitter are torn down.
  CCompileContext context(true);
  CCodeEmitter emitter;
  emitter.SetBlockMode(true, output);
  emitter.AllocCodeBuffer(kBlockBufferSize);
  emitter.ResetCodeBuffer(kBlockCapacity);
  CTokenStream stream;
  CParser parser(emitter, stream);
  parser.SetProgramBaseName(baseName);
  parser.SetMaxNameLength(maxNameLength);
  // Read once, so that the parser and the closing record agree on whether coverage is on.
  const bool coverage = GetRuntimeSettings().coverage;
  parser.SetCoverage(coverage);
  stream.StartTokenStream(&source);
  parser.ParseUnit();
  // The closing record counts the runs that reached the end of the main
  // code.
  if (coverage) emitter.EmitOpUnchecked(OP_COVERAGE, {parser.CoverageRecords(), stream.Line()});
  // The closing instruction takes its line from the stream, so it has to come before
  // FreeTokenStream.
  emitter.EmitOpUnchecked(OP_RETURN_AT_END, {stream.Line()});
  if (coverageRecords) *coverageRecords = parser.CoverageRecords();
  // The last block has not been handed over by filling up, so it is written here, after the
  // closing instruction that belongs in it. In the status mode this is reached even after logged
  // errors; the caller checks their count.
  if (output) output->WriteCodeBlock(emitter);
  stream.FreeTokenStream();
  return parser.PublicTable();
}

void CompileMemoryText(const std::string &text, CCodeEmitter &emitter) {
  CompileMemoryCode(text, emitter, OP_RETURN_TO_HOST, false);
}

uint32_t CompileMemoryCode(const std::string &text, CCodeEmitter &emitter, uint16_t closing, bool expressionOnly,
                           bool xbase) {
  CCompileContext context(false);
  // The emitter belongs to the caller and may have been used before, so block mode is switched off
  // explicitly.
  emitter.SetBlockMode(false, nullptr);
  // A buffer the emitter already has is used again, at whatever capacity it has reached; only an
  // emitter without one gets the start-up buffer.
  if (emitter.BufferEntry() < 0) emitter.AllocStartupBuffer();
  emitter.ResetCodeBuffer(emitter.BufferCapacity());
  for (;;) {
    // The source, stream and parser are made anew on each pass, so a repeat starts at the first
    // character with no parser state left over. Only the emitter, with its larger buffer, carries
    // on.
    CSourceTextStream source(text);
    CTokenStream stream;
    CParser parser(emitter, stream);
    parser.SetXbaseExpressions(xbase);
    try {
      stream.StartTokenStream(&source);
      if (expressionOnly) {
        parser.ParseAssignment();
        // ParseAssignment stops where the expression ends, so a token left over means the text
        // holds more than one expression.
        if (stream.Token() != TK_EOL) RaiseCompileError(63);
      } else {
        parser.ParseUnit();
      }
      if (closing == OP_END)
        emitter.EmitOpUnchecked(OP_END, {0});
      else
        emitter.EmitOpUnchecked(closing);
      return parser.ExpressionFlags();
    } catch (CEndParsingException &e) {
      // Other codes, such as 6 from a nested test compile or 4 from the name table, go on to the
      // caller, and the context's destructor restores the run-time mode on the way.
      if (e.m_code != 5) throw;  // 5: the buffer grew, compile the text again
    }
  }
}
