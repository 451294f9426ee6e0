// Loaded programs: the code blocks and procedure records of a program that
// was compiled or read, with the source its blocks are read from when they
// are entered or entered again after the loaded-code table evicted them. A
// program's functions are linked into their names' definition chains while
// it runs; its own record stays at the head of its name's chain, so that a
// call of the program's name runs it again.
#pragma once

#include "script/compiler/compile_program.h"
#include "script/compiler/object_file_reader.h"
#include "script/compiler/parser.h"
#include "script/vm/call_frames.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where a program's code blocks are read from: the blocks a compile kept in
// memory, or an object file.
class IBlockSource {
 public:
  virtual ~IBlockSource() = default;
  virtual int BlockCount() const = 0;
  // The sizes in bytes of block n's code and constant pool.
  virtual void BlockSizes(int n, uint16_t *codeSize, uint16_t *poolSize) = 0;
  // Reads block n: its code to `code`, its pool to the bytes that end at
  // `poolEnd`.
  virtual void ReadBlock(int n, uint8_t *code, uint8_t *poolEnd) = 0;
};

// A line record of a program's coverage table: the source line, how often
// it ran, and a word kept zero.
struct CoverageRecord {
  uint32_t line = 0;
  uint32_t count = 0;
  uint32_t reserved = 0;
};

// The loaded-code table's owner kind of program blocks.
constexpr int32_t kCodeOwnerProgramBlock = 1;

class LoadedProgram {
 public:
  // The program `name` of the file `fileName`, with the functions and class
  // constructors of its public-name table.
  LoadedProgram(std::unique_ptr<IBlockSource> source, std::string fileName, int16_t name,
                const std::vector<PublicEntry> &publics);
  // The program the object-file reader prepared in `area` from the object
  // file; the blocks it loaded already become the program's, the others are
  // read from the file as they are entered.
  // A program loaded from its object file: it keeps the code the load
  // checked, so that the file may be replaced (by this process or another)
  // while the program is loaded.
  LoadedProgram(std::string fileName, int16_t name, ProgramLoadArea &&area);
  ~LoadedProgram();
  LoadedProgram(const LoadedProgram &) = delete;
  LoadedProgram &operator=(const LoadedProgram &) = delete;

  BlockRecord *Blocks() { return m_blocks.data(); }
  int16_t BlockCount() const { return static_cast<int16_t>(m_blocks.size()); }
  // The program's own record first, then one per function and class.
  ProcRecord *Procs() { return m_procs.data(); }
  uint32_t ProcCount() const { return static_cast<uint32_t>(m_procs.size()); }
  ProcRecord &OwnRecord() { return m_procs[0]; }
  const char *FileName() const { return m_fileName.c_str(); }
  int16_t Name() const { return m_procs[0].nameId; }

  // The coverage table: a record per counted line and the closing one that
  // the end of the main code counts; empty for a program compiled without
  // coverage.
  const std::vector<CoverageRecord> &Coverage() const { return m_coverage; }
  // A table for `lineRecords` counted lines (none for 0).
  void SetCoverageRecords(int lineRecords);
  // OP_COVERAGE: one more run of `line`, counted in record `record`.
  void CountLine(uint16_t record, uint16_t line);

  // Reads the block into a new buffer of the loaded-code table; error 107
  // when the table has none.
  void LoadBlock(BlockRecord &block);
  // Gives every loaded block's buffer back to the table.
  void ReleaseBlocks();
  // Whether the record is one of the program's blocks.
  bool Owns(const BlockRecord *block) const;

  // Frames that run the program's code.
  int32_t activations = 0;
  // The functions are linked because the program runs (they leave their
  // chains when its last activation returns).
  bool linkedByRun = false;
  // Holds of the procedure-file list (and of the compile driver): the
  // functions stay bound while any is left.
  int32_t procedureUses = 0;
  // The program is to be freed once nothing uses it any more.
  bool releasePending = false;
  // Whether anything still uses the program: a frame runs it or the
  // procedure-file list holds it.
  bool InUse() const { return activations > 0 || procedureUses > 0; }

 private:
  void SetUpProcs(int16_t name, const std::vector<PublicEntry> &publics);

  std::unique_ptr<IBlockSource> m_source;
  std::string m_fileName;
  std::vector<BlockRecord> m_blocks;
  std::vector<ProcRecord> m_procs;
  std::vector<CoverageRecord> m_coverage;
};

// Registers a program that was just compiled or read: its record goes to the
// head of its name's chain in front of the functions of that name, in place
// of an earlier load that nothing uses any more (one still in use stays
// behind it until its use ends). The run time owns it.
LoadedProgram *RegisterProgram(std::unique_ptr<LoadedProgram> program);
// Links every function and class record of the program into its name's
// chain: at the head, or with `append` at the end.
void LinkProcedures(LoadedProgram &program, bool append);
// Takes the program's function and class records out of their chains.
void UnlinkProcedures(LoadedProgram &program);
// The function a call of a program's name runs instead of the program (a
// function of the same name behind the program's record); null for none.
ProcRecord *FunctionOfProgramName(ProcRecord *programRecord);
// Starts the program from a call: a frame with the call's arguments, its own
// scope, the program's block 0 current; with `link` its functions are
// linked. A program whose main code is empty starts at its function of the
// program's own name, when it has one.
void EnterLoadedProgram(LoadedProgram &program, int argc, bool link);
// The last frame running the program returned: the functions its run linked
// leave their chains (a procedure file's go back to the end of theirs).
void ProgramRunEnded(LoadedProgram &program);
// Frees the program: its records leave their chains and its blocks go. The
// caller makes sure nothing uses it.
void FreeProgram(LoadedProgram *program);
// Frees every program that nothing uses any more and that a later load
// replaced (its record no longer heads its name's chain) or that was marked
// for release.
void FreeReplacedPrograms();
// The loaded programs, oldest first.
std::vector<LoadedProgram *> LoadedPrograms();
// The method ("Class::name") that the newest loaded program declares, when
// none is bound: the program that declared an object's class has ended, and
// its methods left the name chains with its run, but the object and its
// methods outlive that run. Null when no loaded program declares it.
ProcRecord *FindLoadedMethod(int16_t name);
// Compiles a program's preprocessed source in block mode into blocks kept
// in memory and registers it under the base name of its file.
LoadedProgram *CompileProgramStream(ITextFileStream &source, const std::string &fileName);
// The same for a text that needs no preprocessing.
LoadedProgram *CompileProgramText(const std::string &source, const std::string &fileName);
// Frees every loaded program (the run time's final clean-up).
void FreeLoadedPrograms();
// The loaded program a block record belongs to; null for in-memory code.
LoadedProgram *ProgramOfBlock(const BlockRecord *block);
// OP_COVERAGE: counts a run of the line in the running program's coverage
// table (code outside a program, or a program without a table, counts
// nothing).
void CountCoverageLine(uint16_t record, uint16_t line);

// The blocks a compile in block mode kept in memory, as a program's source.
class CCompiledBlockSource : public IBlockSource {
 public:
  explicit CCompiledBlockSource(CCompiledBlocks blocks) : m_blocks(std::move(blocks)) {}
  int BlockCount() const override { return static_cast<int>(m_blocks.Blocks().size()); }
  void BlockSizes(int n, uint16_t *codeSize, uint16_t *poolSize) override;
  void ReadBlock(int n, uint8_t *code, uint8_t *poolEnd) override;

 private:
  CCompiledBlocks m_blocks;
};

