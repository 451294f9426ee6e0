// The code buffer, the instruction and constant emitters, block closing in
// block mode, buffer growth in memory mode, and the patching of forward jumps
// near and far.
#include "script/compiler/code_emitter.h"

#include "script/compiler/compile_error.h"
#include "script/compiler/little_endian.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "foundation/stored_cell.h"
#include "foundation/var.h"
#include "script/compiler/loaded_code_table.h"

#include <cassert>
#include <cstring>
#include <string>

namespace {
// Code grows up from m_codeStart while constants grow down from m_bufferEnd in the same buffer,
// and the room check keeps the two apart. A buffer has to be attached and then reset before
// anything is emitted. When room runs out, HandleOverflow either closes the block and returns, or
// throws CEndParsingException so that the caller parses again: 2 for the current statement, 5 for
// the whole text. The statement mark decides which of the two block-mode ways is taken. With
// emission off, the emitters and patchers leave the buffer alone.
constexpr size_t kTagOffset = 16;

void StoreOrDie(const CVar &cell, uint8_t out[kStoredCellSize]) {
  bool stored = StoreCell(cell, out);
  assert(stored && "constants are storable values");
  (void)stored;
}
}  // namespace

CCodeEmitter::~CCodeEmitter() {
  // A current buffer that is the start-up one is skipped here, since ReleaseCodeBuffer would only
  // unpin it; the next line releases it, once, whether or not it is current.
  if (m_entry >= 0 && m_entry != m_startupEntry) ReleaseCodeBuffer();
  if (m_startupEntry >= 0 && m_startupEntry < LoadedCodeCount()) LoadedCodeRelease(m_startupEntry);
}

// ---- Buffers ----

void CCodeEmitter::AttachEntry(int entry, uint32_t size) {
  // Growth out of the start-up buffer does not release that buffer, so this is where it loses its
  // pin.
  if (m_entry >= 0 && m_entry < LoadedCodeCount()) LoadedCodeEntryAt(m_entry).pinned = 0;
  LoadedCodeEntry &e = LoadedCodeEntryAt(entry);
  // The compiler writes into the buffer until it hands it on; evicting it
  // meanwhile would pull the code from under the compile.
  e.pinned = 1;
  m_entry = entry;
  m_codeStart = e.buffer + kLoadedCodeHeader;
  m_bufferEnd = e.buffer + size;
}

void CCodeEmitter::AllocCodeBuffer(uint32_t size) {
  int entry = LoadedCodeAlloc(kCodeOwnerCompilerBuffer, size);
  if (entry < 0) RaiseError(107);
  LoadedCodeEntry &e = LoadedCodeEntryAt(entry);
  std::memset(e.buffer + kLoadedCodeHeader, 0, size - kLoadedCodeHeader);
  AttachEntry(entry, size);
}

void CCodeEmitter::AllocStartupBuffer() {
  AllocCodeBuffer(kStartupCodeBuffer);
  m_startupEntry = m_entry;
}

void CCodeEmitter::ReleaseCodeBuffer() {
  if (m_entry < 0) return;
  if (m_entry == m_startupEntry) {
    // The start-up buffer is only unpinned; its entry stays in m_startupEntry until the destructor
    // gives it back.
    LoadedCodeEntryAt(m_entry).pinned = 0;
  } else {
    LoadedCodeRelease(m_entry);
  }
  m_entry = -1;
  m_codeStart = m_bufferEnd = nullptr;
  m_capacity = 0;
}

void CCodeEmitter::SetBlockMode(bool blockMode, ICodeBlockOutput *output) {
  m_blockMode = blockMode;
  m_output = output;
  m_block = 0;
}

void CCodeEmitter::ResetCodeBuffer(uint32_t capacity) {
  m_capacity = capacity;
  m_codeSize = 0;
  m_poolSize = 0;
  // Offsets start again at 0, so neither the last instruction nor a jump target may carry over; -1
  // equals no code size.
  m_lastCount = -1;
  m_lastJumpTarget = -1;
  // Room kept for the instructions that close a block: 5 words, 11 with the
  // coverage records of a compile with coverage on.
  m_reserve = m_blockMode ? (GetRuntimeSettings().coverage ? 11 : 5) : 2;
  if (m_blockMode) PlaceConstantsOfBlock();
  MarkStatementStart();
}

// The order is fixed: false, true and null land at offsets 20, 40 and 60, which AddLogicalConstant
// and AddNullConstant return in block mode without looking.
void CCodeEmitter::PlaceConstantsOfBlock() {
  CVar cell{};
  uint8_t stored[kStoredCellSize];
  CVar::SetLogical(cell, 0);
  StoreOrDie(cell, stored);
  PlaceCell(stored);
  CVar::SetLogical(cell, 1);
  StoreOrDie(cell, stored);
  PlaceCell(stored);
  cell.tag = TAG_NULL;
  StoreOrDie(cell, stored);
  PlaceCell(stored);
}

bool CCodeEmitter::SetEmitting(bool on) {
  bool was = m_emitting;
  m_emitting = on;
  return was;
}

void CCodeEmitter::MarkStatementStart() { m_mark = StatementMark{m_codeSize, m_poolSize, m_block}; }

// Only the sizes go back; the bytes stay until they are overwritten. The last instruction is
// forgotten because it may lie beyond the new end.
void CCodeEmitter::Rewind(uint16_t codeSize, uint16_t poolSize) {
  m_codeSize = codeSize;
  m_poolSize = poolSize;
  m_lastCount = -1;
}

// ---- Emitting ----

uint16_t CCodeEmitter::Write(uint16_t opcode, std::initializer_list<int> operands) {
  assert(opcode < kOpcodeCount && opcode != OP_PLACEHOLDER);
  assert(operands.size() + 1 == OpcodeInfo[opcode].length);
  uint8_t *at = m_codeStart + m_codeSize;
  PutU16(at, opcode);
  at += 2;
  for (int w : operands) {
    PutU16(at, static_cast<uint16_t>(w));
    at += 2;
  }
  m_codeSize = static_cast<uint16_t>(m_codeSize + 2 + 2 * operands.size());
  m_lastCount = static_cast<int>(operands.size());
  return m_codeSize;
}

// The check covers the opcode, its operands and the closing reserve: two operands with a reserve
// of 5 words ask for 16 bytes. It is repeated after an overflow that returns, since the
// instruction then goes into a fresh block.
uint16_t CCodeEmitter::EmitOp(uint16_t opcode, std::initializer_list<int> operands) {
  if (!m_emitting) return m_codeSize;
  while (!Fits(2 * (static_cast<uint32_t>(operands.size()) + m_reserve + 1))) HandleOverflow();
  return Write(opcode, operands);
}

uint16_t CCodeEmitter::EmitOpUnchecked(uint16_t opcode, std::initializer_list<int> operands) {
  if (!m_emitting) return m_codeSize;
  return Write(opcode, operands);
}

uint16_t CCodeEmitter::EmitJump() { return static_cast<uint16_t>(EmitOp(OP_JUMP, {0}) - 2); }

PendingJump CCodeEmitter::EmitPending(uint16_t opcode, int32_t line) {
  uint16_t end = EmitOp(opcode, {0, 0, line});
  // The target is the first of three operands: an instruction at offset 100 ends at 108, so its
  // target word is at 102.
  return PendingJump{m_block, static_cast<uint16_t>(end - 6)};
}

void CCodeEmitter::PatchWord(uint16_t offset, uint16_t value) {
  if (m_emitting) PutU16(m_codeStart + offset, value);
}

// Three words are rewritten from the opcode on. For a pending jump with its operand at 102, bytes
// 100 to 105 change and the line word at 106 stays. The old opcode is read back only when a near
// opcode is given, to choose between the two far forms.
void CCodeEmitter::PatchFar(int32_t block, uint16_t operand, uint16_t target, int32_t targetBlock,
                            uint16_t nearOpcode, uint16_t farOpcode, uint16_t secondFarOpcode) {
  if (!m_emitting || !m_output) return;  // without an output no earlier block remains
  uint8_t bytes[6];
  uint16_t opcode = farOpcode;
  if (nearOpcode) {
    m_output->ReadBlockCode(block, static_cast<uint16_t>(operand - 2), bytes, sizeof bytes);
    if (GetU16(bytes) != nearOpcode) opcode = secondFarOpcode;
  }
  PutU16(bytes, opcode);
  PutU16(bytes + 2, target);
  PutU16(bytes + 4, static_cast<uint16_t>(targetBlock));
  m_output->WriteBlockCode(block, static_cast<uint16_t>(operand - 2), bytes, sizeof bytes);
}

void CCodeEmitter::PatchJump(const PendingJump &jump, int32_t targetBlock, uint16_t target, uint16_t nearOpcode,
                             uint16_t farOpcode, uint16_t secondFarOpcode) {
  if (!m_emitting) return;
  // Recorded for near and far jumps alike, so that JumpTargetHere knows the code at this offset
  // can be reached by a jump.
  if (targetBlock == m_block) m_lastJumpTarget = target;
  if (jump.block != targetBlock) {
    PatchFar(jump.block, jump.operand, target, targetBlock, nearOpcode, farOpcode, secondFarOpcode);
  } else if (jump.block == m_block) {
    PatchWord(jump.operand, target);
  } else if (m_output) {
    // Both in a block already written: the operand alone changes.
    uint8_t bytes[2];
    PutU16(bytes, target);
    m_output->WriteBlockCode(jump.block, jump.operand, bytes, sizeof bytes);
  }
}

// Only the opcode word changes, so the new opcode must take as many operands as the old one.
void CCodeEmitter::ReplaceLastOpcode(uint16_t opcode) {
  if (uint16_t *last = LastInstruction()) PutU16(reinterpret_cast<uint8_t *>(last), opcode);
}

int CCodeEmitter::LastOpcode() const {
  if (m_lastCount < 0) return -1;
  // Steps back over the operands and the opcode: with three operands and a code size of 108, the
  // opcode is at 100.
  return GetU16(m_codeStart + m_codeSize - 2 * m_lastCount - 2);
}

uint16_t *CCodeEmitter::LastInstruction() {
  if (m_lastCount < 0 || !m_emitting) return nullptr;
  return reinterpret_cast<uint16_t *>(m_codeStart + m_codeSize - 2 * m_lastCount - 2);
}

void CCodeEmitter::EnsureRoom(int words) {
  if (!m_emitting || Fits(2 * static_cast<uint32_t>(words + m_reserve + 1))) return;
  // GrowMemoryBuffer does not return, so only block mode reaches the closing below.
  if (!m_blockMode) GrowMemoryBuffer();
  CloseBlock();
  // The statement began in the block just closed.
  m_mark.block = -1;
}

void CCodeEmitter::CloseBlock() {
  int32_t next = m_block + 1;
  // Written without a room check into the words that m_reserve kept free; a checked emit could
  // overflow again from here.
  EmitOpUnchecked(OP_ENTER_BLOCK, {next, CurrentCompileLine()});
  // Closing block 122 still works; closing block 123 would need number 124 and ends with the
  // error.
  if (next > kLastBlockNumber) RaiseCompileError(106);
  // The output takes the number from the emitter, so m_block may move on only after the write.
  if (m_output) m_output->WriteCodeBlock(*this);
  m_block = next;
  ResetCodeBuffer(kBlockCapacity);
}

void CCodeEmitter::HandleOverflow() {
  if (!m_blockMode) GrowMemoryBuffer();
  if (m_mark.block != m_block) {
    // Part of the statement lies in an earlier block already: go on in the
    // next block from here.
    CloseBlock();
    // This has to follow CloseBlock, whose reset marks the new block as the statement's start.
    // With -1, a further overflow in the same statement closes in place again instead of rewinding
    // to a point in the middle of it.
    m_mark.block = -1;
    return;
  }
  // The statement moves whole into the next block.
  Rewind(m_mark.code, m_mark.pool);
  // The closing instruction now follows the previous statement's code, and the reset marks the
  // start of the new block for the statement parsed again.
  CloseBlock();
  throw CEndParsingException(2);
}

void CCodeEmitter::GrowMemoryBuffer() {
  // A silent evaluation or a code block's body ends with the error for its
  // caller to take (the evaluation, or the enclosing compile) rather than
  // reporting it.
  if (CompileFlag(0, kCompileSilent) || CompileFlag(2, kCompileCodeBlockBody)) throw CRuntimeException(149);
  // The first growth goes from 750 bytes to 4080; later ones add 4084 to the capacity.
  uint32_t size = m_entry == m_startupEntry ? kBlockBufferSize : m_capacity + kMemoryBufferGrowth;
  // Code offsets and constant offsets are 16-bit words: a text whose code
  // would need a larger buffer cannot be compiled in memory.
  if (size - kLoadedCodeHeader > 0xFFFF) RaiseError(149);
  if (m_entry != m_startupEntry) ReleaseCodeBuffer();
  AllocCodeBuffer(size);
  // No code is copied over: the text is compiled again from its start, so the new buffer must be
  // empty before the throw.
  ResetCodeBuffer(size - kLoadedCodeHeader);
  throw CEndParsingException(5);
}

// ---- Constants ----

uint16_t CCodeEmitter::PlaceCell(const uint8_t stored[kStoredCellSize]) {
  // An offset names the cell's lowest byte, so the pool grows before the copy; the first cell has
  // offset 20.
  m_poolSize = static_cast<uint16_t>(m_poolSize + kStoredCellSize);
  std::memcpy(Cell(m_poolSize), stored, kStoredCellSize);
  return m_poolSize;
}

// Walks the pool from cell to cell and returns 0 for no match, which no cell can have as its
// offset. Memory mode does not search, so equal constants are placed again there.
uint16_t CCodeEmitter::FindConstant(const uint8_t stored[kStoredCellSize], bool isString, const char *text,
                                    int32_t length) {
  if (!m_blockMode) return 0;
  uint16_t offset = isString ? kFalseConstant : kFirstBlockConstant;
  while (offset <= m_poolSize) {
    const uint8_t *cell = Cell(offset);
    uint8_t tag = cell[kTagOffset];
    int32_t textLength = tag == TAG_STRING ? StoredTextLength(cell) : -1;
    if (tag == stored[kTagOffset]) {
      if (isString) {
        if (textLength == length && std::memcmp(cell - length - 1, text, static_cast<size_t>(length)) == 0)
          return offset;
      } else if (tag == TAG_FLOAT ? std::memcmp(cell, stored, 10) == 0 : GetU32(cell) == GetU32(stored)) {
        return offset;
      }
    }
    // A string's text and NUL lie between its cell and the next: after a five-character string at
    // offset 80, the next cell is at 106.
    offset = static_cast<uint16_t>(offset + kStoredCellSize + (textLength >= 0 ? textLength + 1 : 0));
  }
  return 0;
}

uint16_t CCodeEmitter::AddValueConstant(const CVar &value) {
  if (!m_emitting) return 0;
  uint8_t stored[kStoredCellSize];
  StoreOrDie(value, stored);
  // Looking first means that a repeated constant takes no room and cannot cause an overflow.
  if (uint16_t found = FindConstant(stored, false, nullptr, 0)) return found;
  while (!Fits(2 * m_reserve + 24)) HandleOverflow();
  return PlaceCell(stored);
}

uint16_t CCodeEmitter::AddIntConstant(int32_t value) {
  CVar cell{};
  CVar::SetInt(cell, value);
  return AddValueConstant(cell);
}

uint16_t CCodeEmitter::AddFloatConstant(long double value) {
  CVar cell{};
  CVar::SetFloat(cell, value);
  return AddValueConstant(cell);
}

uint16_t CCodeEmitter::AddStringConstant(const char *text, int32_t length) {
  if (!m_emitting) return 0;
  CVar cell{};
  CVar::SetStringRef(cell, text, length);
  uint8_t stored[kStoredCellSize];
  StoreOrDie(cell, stored);
  if (uint16_t found = FindConstant(stored, true, text, length)) return found;
  while (!Fits(static_cast<uint32_t>(length) + 2 * m_reserve + 25)) HandleOverflow();
  // The text and its NUL lie directly below the cell.
  uint16_t offset = PlaceCell(stored);
  uint8_t *below = Cell(offset) - length - 1;
  std::memcpy(below, text, static_cast<size_t>(length));
  below[length] = 0;
  // The text counts into the pool but not into the returned offset: from a pool of 80, a
  // five-character string gets offset 100 and leaves the pool at 106.
  m_poolSize = static_cast<uint16_t>(m_poolSize + length + 1);
  return offset;
}

uint16_t CCodeEmitter::AddEscapedStringConstant(const char *text, int32_t length, int escapes) {
  std::string decoded;
  decoded.reserve(static_cast<size_t>(length - escapes));
  for (int32_t i = 0; i < length; ++i) {
    char c = text[i];
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (c == '\\' && i + 1 < length) {
      c = text[++i];
      switch (c) {
        case 'b': c = 8; break;
        case 'f': c = 12; break;
        case 'n': c = 10; break;
        case 'r': c = 13; break;
        case 't': c = 9; break;
        default: break;
      }
    }
    decoded.push_back(c);
  }
  // The decoded text is copied into the pool during this call, so the local string may go
  // afterwards.
  return AddStringConstant(decoded.data(), static_cast<int32_t>(decoded.size()));
}

uint16_t CCodeEmitter::AddNullConstant() {
  if (!m_emitting) return 0;
  if (m_blockMode) return kNullConstant;
  CVar cell{};
  cell.tag = TAG_NULL;
  uint8_t stored[kStoredCellSize];
  StoreOrDie(cell, stored);
  while (!Fits(2 * m_reserve + 24)) HandleOverflow();
  return PlaceCell(stored);
}

uint16_t CCodeEmitter::AddLogicalConstant(bool value) {
  if (!m_emitting) return 0;
  if (m_blockMode) return value ? kTrueConstant : kFalseConstant;
  CVar cell{};
  CVar::SetLogical(cell, value ? 1 : 0);
  return AddValueConstant(cell);
}
