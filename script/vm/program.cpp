// Loaded programs: their block and procedure tables, the reading of their
// blocks into the loaded-code table, and the linking of their procedures.
#include "script/vm/program.h"

#include "foundation/runtime_mode.h"
#include "foundation/name_table.h"
#include "script/compiler/opcodes.h"
#include "script/compiler/compile_driver.h"
#include "foundation/file_name.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/window_helpers.h"
#include "script/compiler/source_text_stream.h"
#include "script/compiler/loaded_code_table.h"
#include "script/vm/fused_instructions.h"
#include "script/vm/registers.h"
#include "script/vm/value_stack.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// Owns every registered program, oldest load first; FindLoadedMethod relies on that order to
// prefer the newest.
std::vector<std::unique_ptr<LoadedProgram>> &Programs() {
  static std::vector<std::unique_ptr<LoadedProgram>> programs;
  return programs;
}

// The head of a name's chain is kept in the name entry's function pointer. The reference points
// into the name table, whose entries can move when a new name is interned, so fetch it anew
// instead of holding it across such a call.
ProcRecord *&ProgramChainHead(int16_t name) { return reinterpret_cast<ProcRecord *&>(GetNameEntry(name).function); }

// Walks the links instead of the records, so the head needs no case of its own. A record that is
// not in its chain is left as it is, which lets callers unlink without asking first.
void Unlink(ProcRecord &record) {
  for (ProcRecord **link = &ProgramChainHead(record.nameId); *link; link = &(*link)->next) {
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
  // This has to run before the eviction, while the buffer's range still belongs to this block.
  OwnTextsIn(e.buffer, e.buffer + e.size);
  EvictLoadedBlock(entry);
}

// Copied bytewise because an operand may stand at an offset that is not aligned for a 16-bit read.
uint16_t Word(const uint8_t *code, uint32_t offset) {
  uint16_t word;
  std::memcpy(&word, code + offset, sizeof word);
  return word;
}

// Whether the program's main code does nothing: it only jumps over the
// bodies of its functions to its closing return.
bool MainCodeIsEmpty(const BlockRecord &block) {
  uint32_t at = 0;
  // The limit of 1000 steps ends the walk when jumps lead back to each other; such code counts as
  // not empty.
  for (int jumps = 0; at + 2 <= block.codeSize && jumps < 1000; ++jumps) {
    // The block has already been through FuseBlock, so the word in memory may be a fused form and
    // is mapped back before it is compared.
    const unsigned opcode = OriginalOpcode(Word(block.code, at));
    if (opcode == OP_RETURN_AT_END) return true;
    // The line counts of a compile with coverage on are no code of the
    // program's own.
    if (opcode == OP_COVERAGE) {
      at += 6;
      continue;
    }
    if (opcode != OP_JUMP_STMT) return false;
    // The jump's operand is an offset from the start of the block, not a distance: a jump at 0
    // whose operand is 40 goes on at 40.
    at = Word(block.code, at + 2);
  }
  return false;
}

// The blocks the load checked, as the program's own copy of its code.
CCompiledBlocks KeptBlocksOf(ProgramLoadArea &area) {
  CCompiledBlocks blocks;
  for (ProgramLoadArea::CheckedBlock &checked : area.checked)
    blocks.AddBlock(CCompiledBlocks::Block{std::move(checked.code), std::move(checked.pool)});
  area.checked.clear();
  return blocks;
}

// Every block a program runs is loaded through here (its first load with
// the program, and again after an eviction), checked or compiled by our
// compiler: the dispatch loop's in-memory forms are put in.
void FuseBlock(BlockRecord &block) { FuseInstructions(block.code, block.codeSize, block.code + block.capacity); }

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
  // This comes last because the records take the address of the block table, which must have its
  // final size by then.
  SetUpProcs(name, publics);
}

LoadedProgram::LoadedProgram(std::string fileName, int16_t name, ProgramLoadArea &&area)
    : m_source(std::make_unique<CCompiledBlockSource>(KeptBlocksOf(area))),
      m_fileName(std::move(fileName)),
      m_blocks(std::move(area.blocks)) {
  for (BlockRecord &block : m_blocks) {
    block.tracked = 1;
    block.useCount = 0;
    if (!block.loaded) continue;
    // The reader's buffer becomes one of the program's.
    LoadedCodeEntry &e = LoadedCodeEntryAt(LoadedBlockEntry(block));
    // From here on an eviction goes through EvictProgramBlock and finds the record in this
    // program's own table. Blocks that are not loaded were skipped above; LoadBlock can read them
    // from the kept copy.
    e.owner = kCodeOwnerProgramBlock;
    e.evict = EvictProgramBlock;
    e.backReference = &block;
    FuseBlock(block);
  }
  SetUpProcs(name, area.publics);
  SetCoverageRecords(area.coverageCount);
}

void LoadedProgram::SetCoverageRecords(int lineRecords) {
  // One record more than the count, so that the number `lineRecords` itself is a valid index: 10
  // gives the records 0 to 10. Zero or less leaves the table empty, and CountLine then counts
  // nothing.
  m_coverage.assign(lineRecords > 0 ? static_cast<size_t>(lineRecords) + 1 : 0, CoverageRecord{});
}

void LoadedProgram::CountLine(uint16_t record, uint16_t line) {
  // A record beyond the table (an object file whose header undercounts)
  // is not counted rather than written past the table.
  if (record >= m_coverage.size()) return;
  CoverageRecord &counted = m_coverage[record];
  counted.line = line;
  ++counted.count;
}

// Record 0 stands for the program itself and public entry i becomes record i + 1, which is why the
// loops over procedures elsewhere start at 1.
void LoadedProgram::SetUpProcs(int16_t name, const std::vector<PublicEntry> &publics) {
  const size_t count = m_blocks.size();
  m_procs.resize(publics.size() + 1);
  ProcRecord &own = m_procs[0];
  // The program's own record names the last block: 2 of three blocks, and 0 when there are none.
  own.block = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
  own.kind = kProcProgram;
  // In record 0 this field holds the number of records, not a code offset: two public entries give
  // 3.
  own.offset = static_cast<uint16_t>(m_procs.size());
  own.nameId = name;
  for (size_t i = 0; i < publics.size(); ++i) {
    ProcRecord &record = m_procs[i + 1];
    record.block = publics[i].block;
    record.kind = publics[i].kind;
    record.offset = publics[i].offset;
    record.nameId = publics[i].nameId;
  }
  // Each record points into this object's block table and file name, so neither may be reallocated
  // or changed while the program lives.
  for (ProcRecord &record : m_procs) {
    record.blockTable = m_blocks.data();
    record.fileName = m_fileName.c_str();
    record.program = this;
  }
}

LoadedProgram::~LoadedProgram() {
  UnlinkProcedures(*this);
  // UnlinkProcedures leaves record 0 alone, so it is taken out here; otherwise the name's chain
  // would keep a pointer to freed memory.
  Unlink(m_procs[0]);
  ReleaseBlocks();
}

void LoadedProgram::LoadBlock(BlockRecord &block) {
  m_source->BlockSizes(block.blockNumber, &block.codeSize, &block.poolSize);
  // The buffer holds the header, then the code, then the pool. With 100 bytes of code and 20 of
  // pool, the capacity set below is 120, without the header.
  const uint32_t size = kLoadedCodeHeader + block.codeSize + block.poolSize;
  const int entry = LoadedCodeAlloc(kCodeOwnerProgramBlock, size);
  if (entry < 0) {
    RaiseError(107);
    // Should RaiseError return, the throw keeps the negative entry from being used as an index.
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
  FuseBlock(block);
}

void LoadedProgram::ReleaseBlocks() {
  for (BlockRecord &block : m_blocks) {
    // An entry number at or beyond the table's current count no longer names a loaded block, so
    // there is nothing to unload.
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
  ProcRecord *&head = ProgramChainHead(own.nameId);
  // The new program goes to the front of its name's chain, so it is found before earlier loads.
  // Moving the unique_ptr below does not move the program, so the chain's pointer stays good.
  own.next = head;
  head = &own;
  Programs().push_back(std::move(program));
  LoadedProgram *registered = Programs().back().get();
  // An earlier load that nothing uses gives way now; one still in use goes
  // when its use ends.
  FreeReplacedPrograms();
  return registered;
}

// Erasing the owner runs the destructor, which unlinks the records and releases the blocks; the
// caller's pointer is dangling afterwards. A program that is not in the list changes nothing.
void FreeProgram(LoadedProgram *program) {
  auto &programs = Programs();
  programs.erase(std::remove_if(programs.begin(), programs.end(),
                                [program](const std::unique_ptr<LoadedProgram> &p) { return p.get() == program; }),
                 programs.end());
}

void FreeReplacedPrograms() {
  // The programs are collected first and freed after the loop, because FreeProgram erases from the
  // vector being walked.
  std::vector<LoadedProgram *> replaced;
  for (const std::unique_ptr<LoadedProgram> &program : Programs()) {
    if (program->InUse() || program->linkedByRun) continue;
    const ProcRecord *head = ProgramChainHead(program->Name());
    bool heads = false;
    for (const ProcRecord *record = head; record; record = record->next) {
      // Functions and classes can share the chain, so only the first program record decides. After
      // "orders" is loaded twice, the second load is that record, and the first is freed unless it
      // is in use or linked by a run.
      if (record->kind != kProcProgram) continue;
      heads = record == &program->OwnRecord();
      break;
    }
    if (!heads || program->releasePending) replaced.push_back(program.get());
  }
  for (LoadedProgram *program : replaced) FreeProgram(program);
}

// A copy of the pointers, so the list may change while a caller walks it; the programs remain
// owned by the list.
std::vector<LoadedProgram *> LoadedPrograms() {
  std::vector<LoadedProgram *> programs;
  for (const std::unique_ptr<LoadedProgram> &program : Programs()) programs.push_back(program.get());
  return programs;
}

// Searches the newest program first and matches plain functions only, not classes or the programs'
// own records. Null when no program has one.
ProcRecord *FindLoadedMethod(int16_t name) {
  auto &programs = Programs();
  for (auto at = programs.rbegin(); at != programs.rend(); ++at) {
    LoadedProgram &program = **at;
    for (uint32_t i = 1; i < program.ProcCount(); ++i) {
      ProcRecord &record = program.Procs()[i];
      if (record.nameId == name && record.kind == kProcFunction) return &record;
    }
  }
  return nullptr;
}

void LinkProcedures(LoadedProgram &program, bool append) {
  for (uint32_t i = 1; i < program.ProcCount(); ++i) {
    ProcRecord &record = program.Procs()[i];
    // A record has a single `next` and can stand in one place only, so linking it again moves it.
    Unlink(record);
    ProcRecord *&head = ProgramChainHead(record.nameId);
    if (!append) {
      // Linking in front makes this program's functions win over those bound before; when two of
      // its records share a name, the later one in the table ends up first.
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
  // Counts down and stops before record 0: with three records it unlinks 2, then 1.
  for (uint32_t i = program.ProcCount(); i-- > 1;) Unlink(program.Procs()[i]);
}

ProcRecord *FunctionOfProgramName(ProcRecord *programRecord) {
  for (ProcRecord *next = programRecord->next; next; next = next->next)
    if (next->kind == kProcFunction || next->kind == kProcClass) return next;
  return nullptr;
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
  // The frame and this count go together: whoever takes the frame away has to count the activation
  // down.
  ++program.activations;
  // The tables must be in place before SwitchCodeBlock, which is given only a block number and an
  // offset.
  r.blockTable = program.Blocks();
  r.blockCount = program.BlockCount();
  r.procTable = program.Procs();
  r.procCount = program.ProcCount();
  r.coverage = nullptr;
  r.currentBlock = nullptr;
  SwitchCodeBlock(0, 0);
  if (link) {
    LinkProcedures(program, false);
    // Tells ProgramRunEnded to undo the linking, and keeps FreeReplacedPrograms from freeing the
    // program meanwhile.
    program.linkedByRun = true;
  }
  if (r.topLevel) {
    const std::string application = LoadResourceText(31283, 256);
    RuntimeHost().CollapseCommandWindowForRun(
        FormatDocumentTitle(application.c_str(), GetFileNamePart(program.FileName())));
  }
  if (!MainCodeIsEmpty(*r.currentBlock)) return;
  // A file of functions only runs its function named like the file, in
  // whatever case either is spelt: the program's name, else its name
  // without the extension a form or report file keeps in it ("orders" of
  // "orders.jfm").
  const std::string programName = NameText(program.Name());
  const size_t dot = programName.find_last_of('.');
  // Without a dot, substr gives the whole name again, so the break below ends the loop after one
  // pass. It does the same for a dot in first place, which would leave an empty name to look for.
  for (const std::string &name : {programName, programName.substr(0, dot)}) {
    for (uint32_t i = 1; i < program.ProcCount(); ++i) {
      const ProcRecord &record = program.Procs()[i];
      if (record.kind == kProcFunction && strcasecmp(NameText(record.nameId), name.c_str()) == 0) {
        SwitchCodeBlock(record.block, record.offset);
        return;
      }
    }
    if (dot == std::string::npos || dot == 0) break;
  }
}

void ProgramRunEnded(LoadedProgram &program) {
  if (program.linkedByRun) {
    // The run linked the functions in front. They are taken out, and for a procedure file put back
    // at the end of their chains, so its functions stop winning once the run is over.
    UnlinkProcedures(program);
    program.linkedByRun = false;
    // A procedure file's functions stay callable, behind those bound before.
    if (program.procedureUses > 0) LinkProcedures(program, true);
  }
}

LoadedProgram *CompileProgramStream(ITextFileStream &source, const std::string &fileName) {
  const std::string base = ProgramNameOfFile(fileName);
  CCompiledBlocks blocks;
  int coverageRecords = 0;
  // Nothing is registered until the compile has returned, so an exception from it leaves the list
  // and the name chains as they were.
  const std::vector<PublicEntry> publics =
      CompileProgramSource(source, base, &blocks, kDefaultMaxNameLength, &coverageRecords);
  auto program = std::make_unique<LoadedProgram>(std::make_unique<CCompiledBlockSource>(std::move(blocks)), fileName,
                                                 InternCString(base), publics);
  program->SetCoverageRecords(coverageRecords);
  return RegisterProgram(std::move(program));
}

LoadedProgram *CompileProgramText(const std::string &source, const std::string &fileName) {
  CSourceTextStream stream(source);
  return CompileProgramStream(stream, fileName);
}

// Destroys every program, whether in use or not, so no pointer from LoadedPrograms or
// ProgramOfBlock may be used afterwards.
void FreeLoadedPrograms() { Programs().clear(); }

LoadedProgram *ProgramOfBlock(const BlockRecord *block) {
  for (const std::unique_ptr<LoadedProgram> &program : Programs())
    if (program->Owns(block)) return program.get();
  return nullptr;
}

void CountCoverageLine(uint16_t record, uint16_t line) {
  // Code that runs from a block of no registered program has no coverage table, and its lines are
  // not counted.
  if (LoadedProgram *program = ProgramOfBlock(Registers().currentBlock)) program->CountLine(record, line);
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
  // The pool is placed backwards from its end: 20 bytes start at poolEnd - 20. In the buffer
  // LoadBlock makes, that is right behind the code.
  std::memcpy(poolEnd - block.pool.size(), block.pool.data(), block.pool.size());
}

