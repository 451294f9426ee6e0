// Loaded programs: their block and procedure tables, the reading of their
// blocks into the loaded-code table, and the linking of their procedures.
#include "script/vm/program.h"

#include "foundation/runtime_mode.h"
#include "script/compiler/name_table.h"
#include "script/compiler/opcodes.h"
#include "script/compiler/source_text_stream.h"
#include "script/compiler/preprocessor.h"
#include "script/compiler/error_mappings.h"
#include "foundation/text_file_stream.h"
#include "platform/mfc/file_exception.h"
#include "script/compiler/runtime_error.h"
#include "script/vm/loaded_code_table.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<std::unique_ptr<LoadedProgram>> &Programs() {
  static std::vector<std::unique_ptr<LoadedProgram>> programs;
  return programs;
}

ProcRecord *&ChainHead(int16_t name) { return reinterpret_cast<ProcRecord *&>(GetNameEntry(name).function); }

void Unlink(ProcRecord &record) {
  for (ProcRecord **link = &ChainHead(record.nameId); *link; link = &(*link)->next) {
    if (*link == &record) {
      *link = record.next;
      record.next = nullptr;
      return;
    }
  }
}

void EvictProgramBlock(int entry) {
  // A caller's block goes while its callee runs: string constants the caller
  // pushed still point into the block's pool.
  const LoadedCodeEntry &e = LoadedCodeEntryAt(entry);
  OwnTextsIn(e.buffer, e.buffer + e.size);
  EvictLoadedBlock(entry);
}

uint16_t Word(const uint8_t *code, uint32_t offset) {
  uint16_t word;
  std::memcpy(&word, code + offset, sizeof word);
  return word;
}

// Whether the program's main code does nothing: it only jumps over the
// bodies of its functions to its closing return.
bool MainCodeIsEmpty(const BlockRecord &block) {
  uint32_t at = 0;
  for (int jumps = 0; at + 2 <= block.codeSize && jumps < 1000; ++jumps) {
    const uint16_t opcode = Word(block.code, at);
    if (opcode == OP_RETURN_AT_END) return true;
    if (opcode != OP_JUMP_STMT) return false;
    at = Word(block.code, at + 2);
  }
  return false;
}

}  // namespace

// ---- LoadedProgram ----

LoadedProgram::LoadedProgram(std::unique_ptr<IBlockSource> source, std::string fileName, int16_t name,
                             const std::vector<PublicEntry> &publics)
    : m_source(std::move(source)), m_fileName(std::move(fileName)) {
  const int count = m_source->BlockCount();
  m_blocks.resize(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) {
    BlockRecord &block = m_blocks[static_cast<size_t>(n)];
    m_source->BlockSizes(n, &block.codeSize, &block.poolSize);
    block.blockNumber = static_cast<int8_t>(n);
    block.tracked = 1;
  }
  m_procs.resize(publics.size() + 1);
  ProcRecord &own = m_procs[0];
  own.block = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
  own.kind = kProcProgram;
  own.offset = static_cast<uint16_t>(m_procs.size());
  own.nameId = name;
  for (size_t i = 0; i < publics.size(); ++i) {
    ProcRecord &record = m_procs[i + 1];
    record.block = publics[i].block;
    record.kind = publics[i].kind;
    record.offset = publics[i].offset;
    record.nameId = publics[i].nameId;
  }
  for (ProcRecord &record : m_procs) {
    record.blockTable = m_blocks.data();
    record.fileName = m_fileName.c_str();
    record.program = this;
  }
}

LoadedProgram::~LoadedProgram() {
  UnlinkProcedures(*this);
  Unlink(m_procs[0]);
  ReleaseBlocks();
}

void LoadedProgram::LoadBlock(BlockRecord &block) {
  m_source->BlockSizes(block.blockNumber, &block.codeSize, &block.poolSize);
  const uint32_t size = kLoadedCodeHeader + block.codeSize + block.poolSize;
  const int entry = LoadedCodeAlloc(kCodeOwnerProgramBlock, size);
  if (entry < 0) {
    RaiseError(107);
    throw CEndIntExecException(kEndExecSkipStatement);
  }
  LoadedCodeEntry &e = LoadedCodeEntryAt(entry);
  uint8_t *code = e.buffer + kLoadedCodeHeader;
  m_source->ReadBlock(block.blockNumber, code, e.buffer + size);
  e.evict = EvictProgramBlock;
  e.backReference = &block;
  block.code = code;
  block.capacity = static_cast<uint16_t>(size - kLoadedCodeHeader);
  block.loaded = 1;
  block.useCount = 0;
}

void LoadedProgram::ReleaseBlocks() {
  for (BlockRecord &block : m_blocks) {
    if (block.loaded && LoadedBlockEntry(block) < LoadedCodeCount()) UnloadBlock(block);
    block.useCount = 0;
  }
}

bool LoadedProgram::Owns(const BlockRecord *block) const {
  return block >= m_blocks.data() && block < m_blocks.data() + m_blocks.size();
}

// ---- Registration and linking ----

LoadedProgram *RegisterProgram(std::unique_ptr<LoadedProgram> program) {
  ProcRecord &own = program->OwnRecord();
  ProcRecord *&head = ChainHead(own.nameId);
  // An earlier load of the program that no longer runs gives way.
  if (head && head->kind == kProcProgram && head->program && head->program->activations == 0 &&
      !head->program->linkedByRun) {
    LoadedProgram *earlier = head->program;
    auto &programs = Programs();
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [earlier](const std::unique_ptr<LoadedProgram> &p) { return p.get() == earlier; }),
                   programs.end());
  }
  own.next = head;
  head = &own;
  Programs().push_back(std::move(program));
  return Programs().back().get();
}

void LinkProcedures(LoadedProgram &program, bool append) {
  for (uint32_t i = 1; i < program.ProcCount(); ++i) {
    ProcRecord &record = program.Procs()[i];
    Unlink(record);
    ProcRecord *&head = ChainHead(record.nameId);
    if (!append) {
      record.next = head;
      head = &record;
      continue;
    }
    ProcRecord **link = &head;
    while (*link) link = &(*link)->next;
    *link = &record;
  }
}

void UnlinkProcedures(LoadedProgram &program) {
  for (uint32_t i = program.ProcCount(); i-- > 1;) Unlink(program.Procs()[i]);
}

void EnterLoadedProgram(LoadedProgram &program, int argc, bool link) {
  InterpreterRegisters &r = Registers();
  // A program runs as a called procedure does: no longer at the command
  // level.
  CurrentRuntimeMode().flags[0] &= static_cast<uint8_t>(~kModeCommandLevel);
  r.procName = program.Name();
  r.programFile = program.FileName();
  PushCallFrame(argc, true, true, nullptr);
  r.fp->program = &program;
  ++program.activations;
  r.blockTable = program.Blocks();
  r.blockCount = program.BlockCount();
  r.procTable = program.Procs();
  r.procCount = program.ProcCount();
  r.coverage = nullptr;
  r.currentBlock = nullptr;
  SwitchCodeBlock(0, 0);
  if (link) {
    LinkProcedures(program, false);
    program.linkedByRun = true;
  }
  if (!MainCodeIsEmpty(*r.currentBlock)) return;
  for (ProcRecord *record = ChainHead(program.Name()); record; record = record->next) {
    if (record->kind == kProcFunction && record->program == &program) {
      SwitchCodeBlock(record->block, record->offset);
      return;
    }
  }
}

LoadedProgram *CompileProgramStream(ITextFileStream &source, const std::string &fileName) {
  // The base name: the file part without its extension.
  std::string base = fileName.substr(fileName.find_last_of("\\/:") + 1);
  base = base.substr(0, base.find('.'));
  CCompiledBlocks blocks;
  const std::vector<PublicEntry> publics = CompileProgramSource(source, base, &blocks);
  auto program = std::make_unique<LoadedProgram>(std::make_unique<CCompiledBlockSource>(std::move(blocks)), fileName,
                                                 InternCString(base), publics);
  return RegisterProgram(std::move(program));
}

LoadedProgram *CompileProgramText(const std::string &source, const std::string &fileName) {
  CSourceTextStream stream(source);
  return CompileProgramStream(stream, fileName);
}

LoadedProgram *CompileProgramFile(const std::string &fileName) {
  CPreProcessor preprocessor;
  const char *preprocessed = preprocessor.PreprocessFile(fileName.c_str(), nullptr);
  std::unique_ptr<ITextFileStream> stream = NewSourceTextFileStream();
  CFileException error;
  if (!stream->Open(preprocessed, CFile::modeRead | CFile::shareDenyWrite, &error)) {
    RaiseErrorText(FileErrorToRuntimeError(error.m_cause, 0), preprocessed);
    throw CEndIntExecException(kEndExecSkipStatement);
  }
  LoadedProgram *program = CompileProgramStream(*stream, fileName);
  stream->Close();
  return program;
}

void FreeLoadedPrograms() { Programs().clear(); }

LoadedProgram *ProgramOfBlock(const BlockRecord *block) {
  for (const std::unique_ptr<LoadedProgram> &program : Programs())
    if (program->Owns(block)) return program.get();
  return nullptr;
}

// ---- CCompiledBlockSource ----

void CCompiledBlockSource::BlockSizes(int n, uint16_t *codeSize, uint16_t *poolSize) {
  const CCompiledBlocks::Block &block = m_blocks.Blocks().at(static_cast<size_t>(n));
  *codeSize = static_cast<uint16_t>(block.code.size());
  *poolSize = static_cast<uint16_t>(block.pool.size());
}

void CCompiledBlockSource::ReadBlock(int n, uint8_t *code, uint8_t *poolEnd) {
  const CCompiledBlocks::Block &block = m_blocks.Blocks().at(static_cast<size_t>(n));
  std::memcpy(code, block.code.data(), block.code.size());
  std::memcpy(poolEnd - block.pool.size(), block.pool.data(), block.pool.size());
}
