// The emitter: the one place that writes p-code. Instructions are appended to
// a code buffer and constants placed in a pool that grows down from the same
// buffer's end. In block mode (a program file) a full buffer becomes one block
// of the output and the statement that did not fit is parsed again into the
// next block; jumps into earlier blocks are patched in the output. In memory
// mode (command strings, code blocks, evaluated text) a full buffer is
// replaced by a larger one and the text is compiled again. P-code holds no
// addresses: constants are offsets from the buffer's end, code positions are
// offsets from the block's first instruction, names are name ids.
#pragma once

#include "script/compiler/opcodes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct CVar;
class CCodeEmitter;

// Where block mode puts finished blocks: the object-file writer, or the
// in-memory collection of blocks the disassembler shows.
class ICodeBlockOutput {
 public:
  // Writes the emitter's current buffer as its current block number.
  virtual void WriteCodeBlock(const CCodeEmitter &emitter) = 0;
  // Reads and writes bytes of the code of a block already written (far
  // patching); `offset` counts from the block's first instruction.
  virtual void ReadBlockCode(int block, uint16_t offset, uint8_t *bytes, size_t count) = 0;
  virtual void WriteBlockCode(int block, uint16_t offset, const uint8_t *bytes, size_t count) = 0;

 protected:
  ~ICodeBlockOutput() = default;
};

// A forward jump waiting for its target: the block it lies in and the offset
// of its target operand.
struct PendingJump {
  int32_t block = 0;
  uint16_t operand = 0;
};

// The pre-placed constants of every block in block mode.
constexpr uint16_t kFalseConstant = 20;
constexpr uint16_t kTrueConstant = 40;
constexpr uint16_t kNullConstant = 60;
constexpr uint16_t kFirstBlockConstant = 80;

// Buffer sizes: the start-up buffer for in-memory compiles, a program file's
// block buffer and its capacity, and the growth of an in-memory buffer.
constexpr uint32_t kStartupCodeBuffer = 750;
constexpr uint32_t kBlockBufferSize = 4080;
constexpr uint32_t kBlockCapacity = 4076;
constexpr uint32_t kMemoryBufferGrowth = 4084;
// The highest block number an object file may hold.
constexpr int kLastBlockNumber = 123;

class CCodeEmitter {
 public:
  CCodeEmitter() = default;
  ~CCodeEmitter();
  CCodeEmitter(const CCodeEmitter &) = delete;
  CCodeEmitter &operator=(const CCodeEmitter &) = delete;

  // ---- Buffers ----
  // Takes a buffer of `size` bytes from the loaded-code table (error 107 when
  // there is none), zero-filled, and makes it the output. The emitter keeps
  // it pinned while it writes into it.
  void AllocCodeBuffer(uint32_t size);
  // The 750-byte buffer in-memory compiles start in; it is never released by
  // the growth of an in-memory compile.
  void AllocStartupBuffer();
  // Code size 0; in block mode the pool holds the three pre-placed constants.
  void ResetCodeBuffer(uint32_t capacity);
  // Gives the output buffer back to the loaded-code table.
  void ReleaseCodeBuffer();
  // Block mode writes full buffers to `output` (null: the compile writes no
  // blocks); memory mode grows the buffer. The compile starts at block 0.
  void SetBlockMode(bool blockMode, ICodeBlockOutput *output);
  // Turns block mode off or on for a while, keeping the output (the
  // statements of a code block compile as in memory).
  void SwitchBlockMode(bool blockMode) { m_blockMode = blockMode; }

  // ---- Emitting ----
  // Appends the instruction; returns the code size after it. Runs out of room
  // through the overflow of the current mode.
  uint16_t EmitOp(uint16_t opcode, std::initializer_list<int> operands = {});
  // The same without the room check (the instructions that close a block).
  uint16_t EmitOpUnchecked(uint16_t opcode, std::initializer_list<int> operands = {});
  // `OP_JUMP` with its target still 0; returns the operand's offset.
  uint16_t EmitJump();
  // Emits a statement jump or test (opcode with (target, 0, line)) whose
  // target is patched later, and returns it as a pending jump.
  PendingJump EmitPending(uint16_t opcode, int32_t line);
  void PatchWord(uint16_t offset, uint16_t value);
  // Patches a jump of an earlier block in the output: the opcode becomes
  // `farOpcode` when it was `nearOpcode` (or when no near opcode is given),
  // else `secondFarOpcode`, followed by the target's offset and block.
  void PatchFar(int32_t block, uint16_t operand, uint16_t target, int32_t targetBlock,
                uint16_t nearOpcode, uint16_t farOpcode, uint16_t secondFarOpcode);
  // Points a pending jump at `target` in block `targetBlock`: the operand
  // alone when both lie in one block, else through `PatchFar` with the pair
  // given.
  void PatchJump(const PendingJump &jump, int32_t targetBlock, uint16_t target, uint16_t nearOpcode,
                 uint16_t farOpcode, uint16_t secondFarOpcode);
  // The same with the next instruction of the current block as the target.
  void PatchHere(const PendingJump &jump, uint16_t nearOpcode, uint16_t farOpcode, uint16_t secondFarOpcode) {
    PatchJump(jump, m_block, m_codeSize, nearOpcode, farOpcode, secondFarOpcode);
  }
  // Whether a statement jump lands at the current end of the code (code that
  // follows the last instruction is reached by a jump, not only by falling
  // through it).
  bool JumpTargetHere() const { return m_lastJumpTarget == m_codeSize; }
  void ReplaceLastOpcode(uint16_t opcode);
  // Makes sure the block can take `words` more words; in block mode a full
  // block is closed here without moving the statement.
  void EnsureRoom(int words);

  // ---- The last instruction ----
  // Its opcode, or -1 when the buffer has none since its last reset.
  int LastOpcode() const;
  // Its words (opcode word first); null when there is none.
  uint16_t *LastInstruction();

  // ---- Constants ----
  // Each returns the constant's offset from the buffer's end (0 while
  // emission is off).
  uint16_t AddStringConstant(const char *text, int32_t length);
  // Decodes \b \f \n \r \t and a backslash before any other character first.
  uint16_t AddEscapedStringConstant(const char *text, int32_t length, int escapes);
  uint16_t AddValueConstant(const CVar &cell);
  uint16_t AddIntConstant(int32_t value);
  uint16_t AddFloatConstant(long double value);
  uint16_t AddNullConstant();
  uint16_t AddLogicalConstant(bool value);

  // ---- State ----
  bool Emitting() const { return m_emitting; }
  // Turns emission off or on; returns the previous state.
  bool SetEmitting(bool on);
  bool BlockMode() const { return m_blockMode; }
  int32_t BlockNumber() const { return m_block; }
  uint16_t CodeSize() const { return m_codeSize; }
  uint16_t PoolSize() const { return m_poolSize; }
  uint32_t Capacity() const { return m_capacity; }
  // Bytes from the code start to the end of the output buffer.
  uint32_t BufferCapacity() const { return static_cast<uint32_t>(m_bufferEnd - m_codeStart); }
  const uint8_t *CodeStart() const { return m_codeStart; }
  // The pool's lowest byte (the pool runs from here to the buffer's end).
  const uint8_t *PoolStart() const { return m_bufferEnd - m_poolSize; }
  const uint8_t *BufferEnd() const { return m_bufferEnd; }
  // The code size and pool size at the start of the current statement, where
  // an overflow in block mode rewinds to. A statement whose code already
  // reaches back into an earlier block cannot move whole: the mark's block is
  // -1 then, and an overflow closes the block where it happens.
  struct StatementMark {
    uint16_t code = 0;
    uint16_t pool = 0;
    int32_t block = -1;
  };
  void MarkStatementStart();
  StatementMark GetStatementMark() const { return m_mark; }
  void SetStatementMark(const StatementMark &mark) { m_mark = mark; }
  // Runs out of room in the current mode: in block mode the statement moves
  // to the next block (`CEndParsingException` 2), in memory mode the buffer
  // grows (`CEndParsingException` 5, or error 149).
  void HandleOverflow();
  // Goes back to the given sizes (code of a part that is compiled again).
  void Rewind(uint16_t codeSize, uint16_t poolSize);
  int BufferEntry() const { return m_entry; }

 private:
  bool Fits(uint32_t bytes) const { return m_codeSize + m_poolSize + bytes < m_capacity; }
  uint16_t Write(uint16_t opcode, std::initializer_list<int> operands);
  // Writes OP_ENTER_BLOCK, the block, and starts the next one.
  void CloseBlock();
  // Grows an in-memory buffer and throws `CEndParsingException` 5.
  [[noreturn]] void GrowMemoryBuffer();
  uint8_t *Cell(uint16_t offset) { return m_bufferEnd - offset; }
  uint16_t FindConstant(const uint8_t stored[20], bool isString, const char *text, int32_t length);
  uint16_t PlaceCell(const uint8_t stored[20]);
  void PlaceConstantsOfBlock();
  void AttachEntry(int entry, uint32_t size);

  int m_entry = -1;
  int m_startupEntry = -1;
  uint8_t *m_codeStart = nullptr;
  uint8_t *m_bufferEnd = nullptr;
  uint32_t m_capacity = 0;
  uint16_t m_codeSize = 0;
  uint16_t m_poolSize = 0;
  int m_reserve = 2;
  int m_lastCount = -1;  // operands of the last instruction; -1 none
  bool m_blockMode = false;
  ICodeBlockOutput *m_output = nullptr;
  int32_t m_block = 0;
  StatementMark m_mark;
  int32_t m_lastJumpTarget = -1;
  bool m_emitting = true;
};
